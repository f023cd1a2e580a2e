#include "XmlFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

bool LoadDocument(pugi::xml_document& doc, const QString& path) {
  doc.reset();
  const QFileInfo fi(path);
  if (!fi.isFile()) return false;
  const pugi::xml_parse_result r = doc.load_file(QFile::encodeName(path).constData(), kParseOptions);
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
