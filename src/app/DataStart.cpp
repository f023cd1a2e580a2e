/*
 * Turns the command line and the state of the data folder into an exit status, or nullopt to go
 * on. AnswerInfoOptions only prints; SetUpDataFolder runs its steps in a fixed order and stops at
 * the first that returns an error text, which goes through Refuse to the error stream and, for
 * status 1 on a desktop, also into a message box.
 */
#include "DataStart.h"

#include <QGuiApplication>

#include "common/DataFolder.h"
#include "common/Host.h"
#include "common/mMain.h"

const char kNemboUsage[] =
    "Usage: nembo [--data-dir DIR]\n"
    "       nembo --help | --version\n"
    "\n"
    "Nembo keeps a fishing log: trips, places, tides, sun and moon times and catches.\n"
    "\n"
    "Options:\n"
    "%DATADIR%"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "The data folder is created when missing. Files of a log kept beside the program\n"
    "by an earlier version are copied into it at the first start and left in place.\n";

namespace {
void Say(std::FILE* err, const QString& line) {
  const QByteArray m = (QStringLiteral("nembo: ") + line + QLatin1Char('\n')).toLocal8Bit();
  std::fwrite(m.constData(), 1, static_cast<size_t>(m.size()), err);
  std::fflush(err);
}

// Headless runs (tests, scripts) have no one to close a box: they get standard error only.
bool HasDesktop() {
  // Without a QGuiApplication the name is empty, which counts as no desktop.
  const QString p = QGuiApplication::platformName();
  return !p.isEmpty() && p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

// Hands the status back so that callers can return the call itself. The line comes without capital
// or full stop: "folder missing" goes out as "nembo: folder missing" and into the box as "Folder
// missing.".
int Refuse(std::FILE* err, const QString& line, int status) {
  Say(err, line);
  if (status == 1 && HasDesktop()) {
    QString text = line + QLatin1Char('.');
    text[0] = text[0].toUpper();
    Host().MessageBox(text, QStringLiteral("Nembo"), MsgIcon::Critical,
                      MsgButtons::OK, MsgResult::OK);
  }
  return status;
}
}  // namespace

// The first match decides: --version --help prints the version. A failed flush, as on a full disk,
// gives status 1.
std::optional<int> AnswerInfoOptions(const QStringList& args, std::FILE* out) {
  for (const QString& a : args) {
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      const QByteArray t =
          QString::fromLatin1(kNemboUsage).replace(QStringLiteral("%DATADIR%"), QString::fromLatin1(kDataDirHelp)).toUtf8();
      std::fputs(t.constData(), out);
      return std::fflush(out) == 0 ? 0 : 1;
    }
    if (a == QLatin1String("--version")) {
      std::fprintf(out, "nembo %d.%d.%d\n", NEMBO_VERSION_MAJOR, NEMBO_VERSION_MINOR, NEMBO_VERSION_PATCH);
      return std::fflush(out) == 0 ? 0 : 1;
    }
  }
  return std::nullopt;
}

// args is a copy, from which TakeDataDirOption removes what it uses; whatever is left is refused.
// The path is asked for only after that.
std::optional<int> SetUpDataFolder(QStringList args, std::FILE* err) {
  if (const auto bad = TakeDataDirOption(args)) return Refuse(err, *bad, 2);
  if (!args.isEmpty()) {
    const QString what = args.first().startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option ")
                                                                    : QStringLiteral("unexpected argument ");
    return Refuse(err, what + QLatin1Char('"') + args.first() + QStringLiteral("\"; see nembo --help"), 2);
  }
  const QString data = GetDataPath();
  if (const auto bad = PrepareDataFolder(data)) return Refuse(err, *bad, 1);
  // The old log goes in before the shipped files, which fill in only what is still absent.
  const Migration moved = MigrateOldLayout(data);
  if (moved.error) return Refuse(err, *moved.error, 1);
  if (const auto bad = CopyShippedFiles(ShippedDataPath(), data)) return Refuse(err, *bad, 1);
  if (!moved.from.isEmpty()) {
    // Said once: the next start finds nembo.xml in the data folder.
    Host().MessageBox(QStringLiteral("Your fishing log is now kept in ") + data +
                          QStringLiteral(".\r\nIt was copied from ") + moved.from +
                          QStringLiteral(", where the old files were left as they were; Nembo no longer uses them."),
                      QStringLiteral("Nembo"), MsgIcon::Information, MsgButtons::OK, MsgResult::OK);
  }
  return std::nullopt;
}
