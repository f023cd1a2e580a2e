/*
 * Chooses the data folder, makes it usable and fills it with files. TakeDataDirOption settles the
 * path that GetDataPath then returns, so it runs first; PrepareDataFolder creates that folder and
 * proves it writable before the copying functions use it. MigrateOldLayout and CopyShippedFiles
 * both go through CopyIfAbsent, so whichever runs first decides which version of a file stays.
 * Errors come back as optional text, where no value means success.
 */
#include "DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "Paths.h"

const char kDataDirHelp[] =
    "  --data-dir DIR   the folder of the log and the other data files (default:\n"
    "                   $NEMBO_DATA_DIR, else ~/.local/share/Nembo)\n";

QString DefaultDataPath() {
  // GenericDataLocation rather than AppDataLocation: every tool has its own
  // application name, yet all of them share the program's folder.
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
  return QDir::cleanPath(base + QStringLiteral("/Nembo"));
}

std::optional<QString> TakeDataDirOption(QStringList& args) {
  static const QString kName = QStringLiteral("--data-dir");
  std::optional<QString> given;
  QStringList rest;
  // With "--data-dir /a x --data-dir=/b" only x is left in rest and /b is used, since each later
  // option overwrites given.
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == kName) {
      // A following option is not taken for a folder; "--data-dir=-x" names such a folder.
      if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1Char('-')))
        return kName + QStringLiteral(" has no value; expected a folder");
      given = args[++i];
    } else if (a.startsWith(kName + QLatin1Char('='))) {
      given = a.mid(kName.size() + 1);
    } else {
      rest << a;
    }
  }
  if (given && given->isEmpty()) return kName + QStringLiteral(" has an empty value; expected a folder");
  QString folder;
  if (given) {
    folder = *given;
  } else {
    folder = qEnvironmentVariable("NEMBO_DATA_DIR");
    if (folder.isEmpty()) folder = DefaultDataPath();
  }
  // Both error checks are behind us here, so a failed call leaves args untouched as well.
  args = rest;
  // The path is made absolute now, so a later change of the working directory cannot move the data
  // folder.
  SetDataPathOverride(QDir::cleanPath(QDir(folder).absolutePath()));
  return std::nullopt;
}

namespace {
QString Reason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }
}  // namespace

std::optional<QString> PrepareDataFolder(const QString& folder) {
  const QString prefix = QStringLiteral("cannot use the data folder ") + folder + QStringLiteral(": ");
  const QFileInfo fi(folder);
  if (fi.exists() && !fi.isDir()) return prefix + QStringLiteral("it is a file, not a folder");
  const std::filesystem::path p(folder.toStdString());
  std::error_code ec;
  std::filesystem::create_directories(p, ec);
  if (ec) return prefix + QString::fromLocal8Bit(ec.message().c_str());
  // Permissions alone do not show a read-only file system: create a file to be sure.
  const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.nembo-write-check-") +
                                             QString::number(::getpid()));
  // O_EXCL keeps the probe from opening a file that already exists. The process id in its name
  // keeps tools running at the same time apart.
  const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    const int err = errno;
    // EEXIST means a probe of the same name was left behind; that is not taken as a failure, and
    // the unlink below clears it.
    if (err != EEXIST) return prefix + Reason(err);
  } else {
    ::close(fd);
  }
  ::unlink(probe.constData());
  return std::nullopt;
}

std::optional<QString> PrepareDataFolder() { return PrepareDataFolder(GetDataPath()); }

QString ShippedDataPath() {
  const QString app = GetAppPath();
  const QString share = QDir::cleanPath(app + QStringLiteral("/../share/nembo"));
  return QFileInfo(share).isDir() ? share : app;
}

QStringList ShippedFileNames() {
  // The order matters: MigrateOldLayout inserts the log just before the last name and relies on
  // that last file as its mark of completion. Add new names ahead of it.
  return {QStringLiteral("nemboblank.xml"), QStringLiteral("locationblank.xml"), QStringLiteral("RptBlank.xml"),
          QStringLiteral("field.xml"),      QStringLiteral("location.xml"),      QStringLiteral("Rpt.xml"),
          QStringLiteral("Bait.txt"),       QStringLiteral("Species.txt"),       QStringLiteral("Methods.txt"),
          QStringLiteral("nembo.xml")};
}

namespace {
bool SameFolder(const QString& a, const QString& b) {
  const QFileInfo fa(a), fb(b);
  // canonicalFilePath resolves symbolic links but is empty for a missing path; without the exists
  // tests two missing folders would count as the same.
  return fa.exists() && fb.exists() && fa.canonicalFilePath() == fb.canonicalFilePath();
}

// Copies into a temporary name and renames, so a failed copy leaves no half file.
std::optional<QString> CopyIfAbsent(const QString& from, const QString& to) {
  // A missing source is no error either, so callers can pass names that a folder may lack.
  if (QFileInfo::exists(to) || !QFileInfo(from).isFile()) return std::nullopt;
  const QString part = to + QStringLiteral(".part");
  // QFile::copy refuses to overwrite, so a .part left by an interrupted run would make every later
  // copy fail.
  QFile::remove(part);
  QFile src(from);
  if (!src.copy(part)) {
    const QString why = src.errorString();
    QFile::remove(part);
    return QStringLiteral("cannot copy ") + from + QStringLiteral(" to ") + to + QStringLiteral(": ") + why;
  }
  // The copy inherits the source's permissions, and a read-only shipped file would otherwise give
  // the user a file that cannot be edited.
  QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                  QFileDevice::ReadOther);
  // Both names are in the same folder, so the rename is a single step on one file system and the
  // final name never shows partial content.
  if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(to).constData()) != 0) {
    const QString why = Reason(errno);
    QFile::remove(part);
    return QStringLiteral("cannot copy ") + from + QStringLiteral(" to ") + to + QStringLiteral(": ") + why;
  }
  return std::nullopt;
}
}  // namespace

std::optional<QString> CopyShippedFiles(const QString& shipped, const QString& data) {
  if (SameFolder(shipped, data)) return std::nullopt;
  // Stops at the first failure and keeps what was copied; another call skips those files and goes
  // on with the rest.
  for (const QString& name : ShippedFileNames())
    if (auto bad = CopyIfAbsent(shipped + QLatin1Char('/') + name, data + QLatin1Char('/') + name)) return bad;
  return std::nullopt;
}

Migration MigrateOldLayout(const QString& data) {
  Migration m;
  if (QFileInfo::exists(data + QStringLiteral("/nembo.xml"))) return m;
  const QString app = GetAppPath();
  const QString shipped = ShippedDataPath();
  for (const QString& old : {app, QDir::cleanPath(app + QStringLiteral("/../lib/nembo"))}) {
    // The shipped folder is passed over because its files are the program's own. When
    // ShippedDataPath falls back to the program folder, that folder is skipped too.
    if (SameFolder(old, data) || SameFolder(old, shipped)) continue;
    if (!QFileInfo(old + QStringLiteral("/nembo.xml")).isFile()) continue;
    m.from = old;
    QStringList names = ShippedFileNames();  // nembo.xml is last
    names.insert(names.size() - 1, QStringLiteral("Nembo.log"));
    for (const QString& name : names) {
      m.error = CopyIfAbsent(old + QLatin1Char('/') + name, data + QLatin1Char('/') + name);
      // Stopping here leaves the last file uncopied, so the test at the top lets the next call
      // resume. from stays set, so the caller can name the source along with the error.
      if (m.error) break;
    }
    break;
  }
  return m;
}
