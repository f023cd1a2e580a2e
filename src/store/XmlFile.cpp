#include "XmlFile.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/mErrors.h"

namespace {

qint64 gFaultAfter = -1;

// The stored text must read back exactly, so line ends inside text are kept as they are,
// and so is text of spaces only, while indentation between elements is dropped.
// Field text is kept inside its element node: half the nodes, and the same reading and writing.
constexpr unsigned kParseOptions =
    (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_embed_pcdata | pugi::parse_ws_pcdata_single;
constexpr unsigned kSaveOptions = pugi::format_raw | pugi::format_no_declaration;

QString SystemReason(int err) {
  if (err == EACCES || err == EPERM) return QStringLiteral("permission denied");
  if (err == EISDIR) return QStringLiteral("is a folder");
  return QString::fromLocal8Bit(std::strerror(err));
}

[[noreturn]] void WriteFailed(const QString& path, const QString& reason) {
  throw RunError(ErrNo::FileWrite, QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason);
}

qint64 MtimeNs(const struct stat& st) { return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

}  // namespace

void SetSaveFaultAfterBytes(qint64 n) { gFaultAfter = n; }

namespace {

// A fast 64-bit hash in four lanes of 8 bytes. Not for secrets: it tells an edited file
// from the one we wrote. Fed in pieces of any size, it gives what one piece would.
class Hasher {
 public:
  void Add(const char* p, size_t n) {
    total_ += n;
    if (pending_ > 0) {
      const size_t take = std::min(n, sizeof block_ - pending_);
      std::memcpy(block_ + pending_, p, take);
      pending_ += take, p += take, n -= take;
      if (pending_ < sizeof block_) return;
      Block(block_);
      pending_ = 0;
    }
    for (; n >= 32; p += 32, n -= 32) Block(p);
    std::memcpy(block_, p, n);
    pending_ = n;
  }
  quint64 Result() const {
    uint64_t h = total_;
    for (uint64_t l : lane_) h = Mix(h ^ l);
    for (size_t i = 0; i < pending_; ++i) h = Mix(h ^ static_cast<unsigned char>(block_[i]));
    return h;
  }

 private:
  static uint64_t Mix(uint64_t x) {
    x *= 0x9E3779B97F4A7C15ull;
    return x ^ (x >> 29);
  }
  void Block(const char* p) {
    for (int i = 0; i < 4; ++i) {
      uint64_t v;
      std::memcpy(&v, p + 8 * i, 8);
      lane_[i] = Mix(lane_[i] ^ v);
    }
  }
  uint64_t lane_[4] = {1, 2, 3, 4};
  uint64_t total_ = 0;
  char block_[32];
  size_t pending_ = 0;
};

}  // namespace

quint64 ContentHash(const char* data, size_t size) {
  Hasher h;
  h.Add(data, size);
  return h.Result();
}

FileStamp StampOf(const QString& path, QByteArray* contents) {
  FileStamp s;
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    struct stat st;
    // Something is there but cannot be read: not the file we wrote.
    if (errno != ENOENT && ::stat(name.constData(), &st) == 0) {
      s.exists = true;
      s.size = -1;
    }
    return s;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    s.exists = true;
    s.size = -1;
    return s;
  }
  s.exists = true;
  s.size = st.st_size;
  s.mtimeNs = MtimeNs(st);
  s.inode = st.st_ino;
  // Without a caller for the bytes, a small reused buffer: no large allocation per save.
  static thread_local std::vector<char> block(1 << 18);
  QByteArray bytes;
  if (contents) bytes.resize(static_cast<qsizetype>(st.st_size));
  Hasher h;
  qint64 got = 0;
  for (;;) {
    char* at = contents ? bytes.data() + got : block.data();
    const size_t room = contents ? static_cast<size_t>(st.st_size - got) : block.size();
    if (room == 0) break;
    const ssize_t n = ::read(fd, at, room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    h.Add(at, static_cast<size_t>(n));
    got += n;
  }
  ::close(fd);
  if (got != st.st_size) s.size = -1;
  s.hash = h.Result();
  if (contents) {
    bytes.truncate(static_cast<qsizetype>(got));
    *contents = std::move(bytes);
  }
  return s;
}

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

struct TextCheck {
  qint64 badAt = -1;     // first byte that is not UTF-8 text, or a zero byte
  bool unwanted = false;  // a control character XML does not allow, or a character reference that may be one
};

// One pass over the bytes: valid UTF-8 without zero bytes, and whether any text may
// need control characters removed after parsing.
TextCheck CheckText(const unsigned char* p, size_t n) {
  TextCheck c;
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b >= 0x20 && b < 0x80) {
      if (b == '&' && i + 1 < n && p[i + 1] == '#') c.unwanted = true;
      ++i;
      continue;
    }
    if (b < 0x20) {
      if (b == 0) return c.badAt = static_cast<qint64>(i), c;
      if (b != '\t' && b != '\n' && b != '\r') c.unwanted = true;
      ++i;
      continue;
    }
    size_t len = 0;
    unsigned min = 0, cp = 0;
    if ((b & 0xE0) == 0xC0) len = 2, cp = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) len = 3, cp = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) len = 4, cp = b & 0x07, min = 0x10000;
    else return c.badAt = static_cast<qint64>(i), c;
    if (i + len > n) return c.badAt = static_cast<qint64>(i), c;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return c.badAt = static_cast<qint64>(i), c;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return c.badAt = static_cast<qint64>(i), c;
    i += len;
  }
  return c;
}

QString Position(const QByteArray& bytes, qint64 offset) {
  const qint64 end = std::min<qint64>(offset, bytes.size());
  qint64 line = 1, lineStart = 0;
  for (qint64 i = 0; i < end; ++i)
    if (bytes[i] == '\n') ++line, lineStart = i + 1;
  return QStringLiteral("line %1, column %2").arg(line).arg(end - lineStart + 1);
}

bool IsUnwanted(unsigned char b) { return b < 0x20 && b != '\t' && b != '\n' && b != '\r'; }

// Drops the control characters an XML file may not hold; false when there were none.
bool DropControls(std::string& s) {
  const auto it = std::remove_if(s.begin(), s.end(), [](char ch) { return IsUnwanted(static_cast<unsigned char>(ch)); });
  if (it == s.end()) return false;
  s.erase(it, s.end());
  return true;
}

void CleanTexts(pugi::xml_node node) {
  for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) {
      std::string t = n.text().get();
      if (DropControls(t)) n.text().set(t.c_str());
      CleanTexts(n);
    } else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
      std::string t = n.value();
      if (DropControls(t)) n.set_value(t.c_str());
    }
  }
}

LoadResult Damaged(const QString& reason, const FileStamp& stamp = {}) {
  LoadResult r;
  r.state = LoadState::Damaged;
  r.reason = reason;
  r.stamp = stamp;
  return r;
}

}  // namespace

LoadResult LoadDocumentFrom(pugi::xml_document& doc, const QString& path) {
  doc.reset();
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return Damaged(SystemReason(errno));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return Damaged(SystemReason(err));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Damaged(QStringLiteral("is a folder"));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Damaged(QStringLiteral("is not an ordinary file"));
  }
  FileStamp stamp;
  stamp.exists = true;
  stamp.size = st.st_size;
  stamp.mtimeNs = MtimeNs(st);
  stamp.inode = st.st_ino;
  if (st.st_size == 0) {
    ::close(fd);
    return Damaged(QStringLiteral("is empty"), stamp);
  }
  // Read straight into a buffer the document then owns, so the text is not copied again.
  const size_t size = static_cast<size_t>(st.st_size);
  char* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(size));
  if (!buffer) {
    ::close(fd);
    return Damaged(QStringLiteral("is too large to load"), stamp);
  }
  size_t got = 0;
  int readError = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError = errno;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got != size) {
    pugi::get_memory_deallocation_function()(buffer);
    return Damaged(readError ? SystemReason(readError) : QStringLiteral("changed while it was read"), stamp);
  }
  stamp.hash = ContentHash(buffer, size);
  const QByteArray raw = QByteArray::fromRawData(buffer, static_cast<qsizetype>(size));
  const TextCheck text = CheckText(reinterpret_cast<const unsigned char*>(buffer), size);
  if (text.badAt >= 0) {
    const QString what = QStringLiteral("is not UTF-8 text: byte 0x%1 at %2")
                             .arg(static_cast<unsigned char>(buffer[text.badAt]), 2, 16, QLatin1Char('0'))
                             .arg(Position(raw, text.badAt));
    pugi::get_memory_deallocation_function()(buffer);
    return Damaged(what, stamp);
  }
  const bool markupOutside = OnlyMarkupOutside(raw);
  // The parse works in the buffer; keep what is needed to place an error first.
  QByteArray original;
  const pugi::xml_parse_result r = [&] {
    if (markupOutside) return doc.load_buffer_inplace_own(buffer, size, kParseOptions, pugi::encoding_utf8);
    original = QByteArray(buffer, static_cast<qsizetype>(size));
    return doc.load_buffer_inplace_own(buffer, size, kParseOptions, pugi::encoding_utf8);
  }();
  if (!r) {
    QFile again(path);
    if (original.isEmpty() && again.open(QIODevice::ReadOnly)) original = again.readAll();
    doc.reset();
    return Damaged(QStringLiteral("%1 at %2").arg(QString::fromLatin1(r.description()).toLower(),
                                                   Position(original, r.offset)),
                   stamp);
  }
  const pugi::xml_node first = doc.first_child();
  if (!first || first.type() != pugi::node_element) {
    doc.reset();
    return Damaged(QStringLiteral("has no root element"), stamp);
  }
  if (std::strcmp(first.name(), "data") != 0) {
    const QString root = QString::fromUtf8(first.name());
    doc.reset();
    return Damaged(QStringLiteral("its root element is <%1>, not <data>").arg(root), stamp);
  }
  if (first.next_sibling() || !markupOutside) {
    doc.reset();
    return Damaged(QStringLiteral("has something other than the <data> element at its top level"), stamp);
  }
  if (text.unwanted) CleanTexts(doc);
  LoadResult ok;
  ok.state = LoadState::Loaded;
  ok.stamp = stamp;
  return ok;
}

namespace {
class BufferWriter final : public pugi::xml_writer {
 public:
  std::string bytes;
  void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
};
}  // namespace

std::string SerialiseDocument(const pugi::xml_document& doc, qint64 sizeHint) {
  // Serialised first and written in one go: far fewer calls than streaming small chunks.
  BufferWriter w;
  if (sizeHint > 0) w.bytes.reserve(static_cast<size_t>(sizeHint + sizeHint / 8 + 4096));
  doc.save(w, "", kSaveOptions, pugi::encoding_utf8);
  return std::move(w.bytes);
}

void WriteDocument(const pugi::xml_document& doc, QIODevice& device, qint64 sizeHint) {
  const std::string bytes = SerialiseDocument(doc, sizeHint);
  auto* file = qobject_cast<QFileDevice*>(&device);
  const QString name = file ? file->fileName() : QStringLiteral("the output");
  const qint64 n = static_cast<qint64>(bytes.size());
  for (qint64 done = 0; done < n;) {
    const qint64 w = device.write(bytes.data() + done, n - done);
    if (w < 0) WriteFailed(name, device.errorString());
    if (w == 0) WriteFailed(name, QStringLiteral("the device takes no more bytes"));
    done += w;
  }
  // A buffered file has only filled its buffer so far.
  if (file && !file->flush()) WriteFailed(name, file->errorString());
}

namespace {

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Closes and removes the temporary file on every way out but a completed rename.
struct TempFile {
  QByteArray name;
  int fd = -1;
  bool renamed = false;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!renamed && !name.isEmpty()) ::unlink(name.constData());
  }
};

}  // namespace

void WriteFileAtomically(const QString& path, const char* data, size_t size, FileStamp* result) {
  const QByteArray target = QFile::encodeName(path);
  struct stat old;
  mode_t mode = NewFileMode();
  if (::stat(target.constData(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) WriteFailed(path, QStringLiteral("is not an ordinary file"));
    // A read-only file stays read-only (also for root): the rename would otherwise replace it.
    if (!(old.st_mode & S_IWUSR) || ::access(target.constData(), W_OK) != 0)
      WriteFailed(path, QStringLiteral("the file is read-only"));
    mode = old.st_mode & 07777;
  }
  TempFile tmp;
  QByteArray pattern = target + ".XXXXXX";
  tmp.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (tmp.fd < 0) WriteFailed(path, SystemReason(errno));
  tmp.name = pattern;
  if (::fchmod(tmp.fd, mode) != 0) WriteFailed(path, SystemReason(errno));

  size_t limit = size;
  if (gFaultAfter >= 0 && static_cast<qint64>(size) > gFaultAfter) limit = static_cast<size_t>(gFaultAfter);
  size_t done = 0;
  while (done < limit) {
    const ssize_t n = ::write(tmp.fd, data + done, limit - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) WriteFailed(path, SystemReason(errno));
    if (n == 0) WriteFailed(path, SystemReason(ENOSPC));
    done += static_cast<size_t>(n);
  }
  if (done != size) WriteFailed(path, QStringLiteral("write interrupted"));
  if (::fsync(tmp.fd) != 0) WriteFailed(path, SystemReason(errno));
  struct stat written;
  if (::fstat(tmp.fd, &written) != 0) WriteFailed(path, SystemReason(errno));
  const int fd = tmp.fd;
  tmp.fd = -1;
  if (::close(fd) != 0) WriteFailed(path, SystemReason(errno));
  if (::rename(tmp.name.constData(), target.constData()) != 0) WriteFailed(path, SystemReason(errno));
  tmp.renamed = true;

  if (result) {
    result->exists = true;
    result->size = static_cast<qint64>(size);
    result->mtimeNs = MtimeNs(written);
    result->inode = written.st_ino;
    result->hash = ContentHash(data, size);
  }

  // Without this the rename itself may not survive a power cut.
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) WriteFailed(path, SystemReason(errno));
  const bool synced = ::fsync(dir) == 0;
  const int err = errno;
  ::close(dir);
  if (!synced) WriteFailed(path, SystemReason(err));
}

void SaveDocument(const pugi::xml_document& doc, const QString& path, FileStamp* result) {
  const QFileInfo fi(path);
  const std::string bytes = SerialiseDocument(doc, fi.exists() ? fi.size() : 0);
  WriteFileAtomically(path, bytes.data(), bytes.size(), result);
}

bool IsLeftoverTemporary(const QString& name, const QString& target) {
  static const QRegularExpression suffix(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
  return name.size() == target.size() + 7 && name.startsWith(target) && suffix.match(name.mid(target.size())).hasMatch();
}
