#pragma once
// Loading and the safe save of the record documents.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <pugixml.hpp>
#include <string>

// What a file on disk was when we last read or wrote it, to notice a change by anyone else.
struct FileStamp {
  bool exists = false;
  qint64 size = 0;
  qint64 mtimeNs = 0;
  quint64 inode = 0;
  quint64 hash = 0;
  bool operator==(const FileStamp&) const = default;
};

quint64 ContentHash(const char* data, size_t size);
// The stamp of the file as it is now; its bytes in *contents when asked for.
FileStamp StampOf(const QString& path, QByteArray* contents = nullptr);

enum class LoadState { Loaded, Missing, Damaged };

struct LoadResult {
  LoadState state = LoadState::Missing;
  // For a damaged file, what is wrong, in the user's words: "permission denied",
  // "is a folder", or the parser's description with line and column.
  QString reason;
  FileStamp stamp;  // of the bytes that were loaded
};

// Loads path into doc. A file that is missing, does not parse or is not rooted at a
// "data" element leaves doc empty (never partly filled). Control characters that XML
// does not allow are dropped from the text; whitespace-only field text is kept.
LoadResult LoadDocumentFrom(pugi::xml_document& doc, const QString& path);
inline bool LoadDocument(pugi::xml_document& doc, const QString& path) {
  return LoadDocumentFrom(doc, path).state == LoadState::Loaded;
}

// The document's bytes as stored: no declaration, no indentation.
std::string SerialiseDocument(const pugi::xml_document& doc, qint64 sizeHint = 0);

// Writes doc to device and, for a file, flushes it. Throws RunError FileWrite, naming
// the file and the device's reason, when any byte is refused.
void WriteDocument(const pugi::xml_document& doc, QIODevice& device, qint64 sizeHint = 0);

// Replaces path with data all or nothing: a temporary file beside it, written
// unbuffered, synced, renamed over path, then the folder synced. Any failure throws
// RunError FileWrite naming path and the system's reason ("No space left on device"),
// removes the temporary file and leaves the old file byte-identical. A file that
// exists but may not be written is refused the same way. The new file keeps the old
// one's permissions. *result gets the stamp of the new file once it has replaced the old
// one, also when only the folder's sync then fails.
void WriteFileAtomically(const QString& path, const char* data, size_t size, FileStamp* result = nullptr);

// SerialiseDocument, then WriteFileAtomically.
void SaveDocument(const pugi::xml_document& doc, const QString& path, FileStamp* result = nullptr);

// Whether name is a temporary file that WriteFileAtomically leaves behind when it is
// killed between creating and renaming it, for the file target.
bool IsLeftoverTemporary(const QString& name, const QString& target);

// Test hook: makes the next saves fail after n bytes have been written (negative: off).
void SetSaveFaultAfterBytes(qint64 n);
