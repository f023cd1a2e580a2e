#pragma once
// Loading and the safe save of the record documents.
#include <QIODevice>
#include <QString>
#include <pugixml.hpp>

// Loads path into doc. A file that is missing, does not parse or is not rooted at a
// "data" element leaves doc empty (never partly filled) and gives false.
bool LoadDocument(pugi::xml_document& doc, const QString& path);

// Writes doc as stored: no declaration, no indentation. Throws RunError FileWrite when
// the device refuses any byte. sizeHint: the expected size, to write from one buffer.
void WriteDocument(const pugi::xml_document& doc, QIODevice& device, qint64 sizeHint = 0);

// Replaces path atomically (temporary file, flush, fsync, rename). A file that exists
// but may not be written, or any write failure, throws RunError FileWrite and leaves
// the old file as it was.
void SaveDocument(const pugi::xml_document& doc, const QString& path);

// Test hook: makes the next saves fail after n bytes have been written (negative: off).
void SetSaveFaultAfterBytes(qint64 n);
