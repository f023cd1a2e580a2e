#include "XmlFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cctype>
#include <cstring>

#include "common/mErrors.h"

namespace {

qint64 gFaultAfter = -1;

// The stored text must read back exactly, so line ends inside text are kept as they are.
constexpr unsigned kParseOptions = pugi::parse_default & ~pugi::parse_eol;
constexpr unsigned kSaveOptions = pugi::format_raw | pugi::format_no_declaration;

class DeviceWriter final : public pugi::xml_writer {
 public:
  explicit DeviceWriter(QIODevice& d) : device_(d) {}
  void write(const void* data, size_t size) override {
    if (failed_) return;
    qint64 n = static_cast<qint64>(size);
    if (gFaultAfter >= 0 && written_ + n > gFaultAfter) {
      n = gFaultAfter - written_;
      if (n > 0) device_.write(static_cast<const char*>(data), n);
      failed_ = true;
      return;
    }
    if (device_.write(static_cast<const char*>(data), n) != n) failed_ = true;
    written_ += n;
  }
  bool failed() const { return failed_; }

 private:
  QIODevice& device_;
  qint64 written_ = 0;
  bool failed_ = false;
};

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
  return first <= last && b[first] == '<' && b[last] == '>';
}
}  // namespace

bool LoadDocument(pugi::xml_document& doc, const QString& path) {
  doc.reset();
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError || !OnlyMarkupOutside(bytes)) return false;
  const pugi::xml_parse_result r = doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), kParseOptions);
  const pugi::xml_node first = doc.first_child();
  if (!r || !first || first.type() != pugi::node_element || std::strcmp(first.name(), "data") != 0) {
    doc.reset();
    return false;
  }
  return true;
}

void WriteDocument(const pugi::xml_document& doc, QIODevice& device) {
  DeviceWriter w(device);
  doc.save(w, "", kSaveOptions, pugi::encoding_utf8);
  if (w.failed()) throw RunError(ErrNo::FileWrite, device.errorString());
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
    WriteDocument(doc, file);
  } catch (...) {
    file.cancelWriting();
    throw;
  }
  if (!file.commit()) throw RunError(ErrNo::FileWrite, path);
}
