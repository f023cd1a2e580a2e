#include "XmlFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cctype>
#include <string>
#include <cstring>

#include "common/mErrors.h"

namespace {

qint64 gFaultAfter = -1;

// The stored text must read back exactly, so line ends inside text are kept as they are.
// Field text is kept inside its element node: half the nodes, and the same reading and writing.
constexpr unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_embed_pcdata;
constexpr unsigned kSaveOptions = pugi::format_raw | pugi::format_no_declaration;

}  // namespace

void SetSaveFaultAfterBytes(qint64 n) { gFaultAfter = n; }

namespace {
// Text outside the root element is not something we wrote: such a file is not ours to read.
bool OnlyMarkupOutside(const QByteArray& b) {
  qsizetype first = 0;
  if (b.startsWith("\xEF\xBB\xBF")) first = 3;
  while (first < b.size() && std::isspace(static_cast<unsigned char>(b[first]))) ++first;
  qsizetype last = b.size() - 1;
  while (last >= first && std::isspace(static_cast<unsigned char>(b[last]))) --last;
  if (first > last || b[first] != '<' || b[last] != '>') return false;
  // The file must end with the end of its root element: "</data>", or "<data/>" alone.
  qsizetype j = last - 1;
  while (j >= first && std::isspace(static_cast<unsigned char>(b[j]))) --j;
  if (j >= first && b[j] == '/') return b.indexOf('<', first + 1) < 0 || b.indexOf('<', first + 1) > last;
  while (j >= first && b[j] != '<') --j;
  return j >= first && b.mid(j, 6) == "</data" && (j + 6 > last - 1 || b.mid(j + 6, last - j - 6).trimmed().isEmpty());
}
}  // namespace

bool LoadDocument(pugi::xml_document& doc, const QString& path) {
  doc.reset();
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  // Read straight into a buffer the document then owns, so the text is not copied again.
  const qint64 size = file.size();
  if (size <= 0) return false;
  char* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(static_cast<size_t>(size)));
  if (!buffer) return false;
  const qint64 got = file.read(buffer, size);
  if (got != size || !OnlyMarkupOutside(QByteArray::fromRawData(buffer, static_cast<qsizetype>(size)))) {
    pugi::get_memory_deallocation_function()(buffer);
    return false;
  }
  const pugi::xml_parse_result r = doc.load_buffer_inplace_own(buffer, static_cast<size_t>(size), kParseOptions);
  const pugi::xml_node first = doc.first_child();
  if (!r || !first || first.type() != pugi::node_element || std::strcmp(first.name(), "data") != 0 ||
      first.next_sibling()) {
    doc.reset();
    return false;
  }
  return true;
}

namespace {
class BufferWriter final : public pugi::xml_writer {
 public:
  std::string bytes;
  void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
};

void WriteBytes(const std::string& bytes, QIODevice& device) {
  const qint64 n = static_cast<qint64>(bytes.size());
  if (gFaultAfter >= 0 && n > gFaultAfter) {
    device.write(bytes.data(), gFaultAfter);
    throw RunError(ErrNo::FileWrite, QStringLiteral("write interrupted"));
  }
  if (device.write(bytes.data(), n) != n) throw RunError(ErrNo::FileWrite, device.errorString());
}
}  // namespace

void WriteDocument(const pugi::xml_document& doc, QIODevice& device, qint64 sizeHint) {
  // Serialised first and written in one go: far fewer calls than streaming small chunks.
  BufferWriter w;
  if (sizeHint > 0) w.bytes.reserve(static_cast<size_t>(sizeHint + sizeHint / 8 + 4096));
  doc.save(w, "", kSaveOptions, pugi::encoding_utf8);
  WriteBytes(w.bytes, device);
}

void SaveDocument(const pugi::xml_document& doc, const QString& path) {
  const QFileInfo fi(path);
  if (fi.exists()) {
    // A read-only file stays read-only: the rename would otherwise replace it.
    if (!fi.isFile() || !(fi.permissions() & QFileDevice::WriteOwner) || !fi.isWritable())
      throw RunError(ErrNo::FileWrite, path);
  }
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) throw RunError(ErrNo::FileWrite, path);
  try {
    WriteDocument(doc, file, fi.exists() ? fi.size() : 0);
  } catch (...) {
    file.cancelWriting();
    throw;
  }
  if (!file.commit()) throw RunError(ErrNo::FileWrite, path);
}
