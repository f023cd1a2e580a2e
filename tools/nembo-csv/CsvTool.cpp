/*
 * Moves log entries or locations between the data folder and CSV files. RunCsvTool parses the
 * arguments, sets the data folder and calls Export or ImportFile, and both of these go through
 * OpenStore before touching any record. An import runs in fixed steps: load the raw bytes, apply
 * the settings, map columns, preview, list the rows, and commit unless it is a dry run. Bad input
 * is thrown as BadInput from any depth and becomes one line on standard error with status 2.
 */
#include "CsvTool.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

#include "common/mErrors.h"
#include "common/Paths.h"
#include "common/mMain.h"
#include "exchange/CsvExport.h"
#include "exchange/CsvImport.h"
#include "store/DataLock.h"
#include "store/cSQL.h"

namespace {

const char kHelp[] =
    "Usage:\n"
    "  nembo-csv export entries|locations [--out FILE] [--data-dir DIR]\n"
    "  nembo-csv import entries|locations FILE [--dry-run] [--map FIELD=COLUMN ...]\n"
    "            [--separator comma|semicolon|tab] [--encoding utf-8|latin-1|utf-16]\n"
    "            [--dates regional|ymd|dmy|mdy] [--data-dir DIR]\n"
    "\n"
    "export writes every log entry, or every location, as CSV (UTF-8 with a byte-order\n"
    "mark, a header row of field names, coded values as their texts) to FILE or to\n"
    "standard output.\n"
    "\n"
    "import reads such a file, or a foreign one, and adds its rows to the log. Columns\n"
    "are matched to fields by their headings; --map FIELD=COLUMN chooses the column\n"
    "(a heading or a number from 1) of a field, or none with FIELD=none. Rows with\n"
    "problems and likely duplicates (same start date, start time and location; for\n"
    "locations, the same name) are listed and skipped. Locations the entries name that\n"
    "the log does not have are created. Empty sun, moon and solunar fields are\n"
    "calculated as for a new entry. --dry-run lists the rows and writes nothing.\n"
    "\n"
    "The data folder is DIR, else $NEMBO_DATA_DIR, else ~/.local/share/Nembo.\n"
    "\n"
    "Exit status: 0 done, 2 bad input or a failure (a one-line message on standard\n"
    "error).\n";

struct BadInput {
  QString message;
};

QString Quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Returns 2 for every failure of this tool, write errors included, so callers can return its
// result directly.
int Complain(std::FILE* err, const QString& message) {
  const QByteArray m = (QStringLiteral("nembo-csv: ") + message + QLatin1Char('\n')).toUtf8();
  std::fwrite(m.constData(), 1, static_cast<size_t>(m.size()), err);
  std::fflush(err);
  return 2;
}

void Print(std::FILE* out, const QString& line) {
  const QByteArray b = (line + QLatin1Char('\n')).toUtf8();
  std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), out);
}

// command, kind and file come from the arguments without dashes; an empty optional means that the
// option was not given.
struct Options {
  QString command, kind, file;
  std::optional<QString> out, separator, encoding, dates, dataDir;
  QStringList maps;
  bool dryRun = false, help = false;
};

// Options and plain arguments may be mixed in any order: the plain ones are collected first and
// given their meaning after the loop. The result holds a known command and kind unless help is
// set.
Options ParseArgs(const QStringList& args) {
  Options o;
  QStringList positional;
  for (qsizetype i = 0; i < args.size(); ++i) {
    QString name = args[i];
    std::optional<QString> inlineValue;
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    // Only arguments starting with "--" are split, so a file name such as a=b.csv stays whole.
    if (name.startsWith(QLatin1String("--")) && eq > 0) {
      inlineValue = name.mid(eq + 1);
      name = name.left(eq);
    }
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
      o.help = true;
      continue;
    }
    if (name == QLatin1String("--dry-run")) {
      o.dryRun = true;
      continue;
    }
    // May be repeated, unlike the other options with values. "--map=Date=1" splits at the first
    // "=", leaving "Date=1" as the value.
    if (name == QLatin1String("--map")) {
      if (inlineValue) o.maps << *inlineValue;
      // Every following FIELD=COLUMN belongs to --map.
      while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")) && args[i + 1].contains(QLatin1Char('=')))
        o.maps << args[++i];
      if (!inlineValue && o.maps.isEmpty()) throw BadInput{QStringLiteral("--map has no FIELD=COLUMN")};
      continue;
    }
    std::optional<QString>* slot = nullptr;
    if (name == QLatin1String("--out")) slot = &o.out;
    else if (name == QLatin1String("--separator")) slot = &o.separator;
    else if (name == QLatin1String("--encoding")) slot = &o.encoding;
    else if (name == QLatin1String("--dates")) slot = &o.dates;
    else if (name == QLatin1String("--data-dir")) slot = &o.dataDir;
    else if (name.startsWith(QLatin1String("--")))
      throw BadInput{QStringLiteral("unknown option ") + Quoted(args[i]) +
                     QStringLiteral("; expected --out, --dry-run, --map, --separator, --encoding, --dates, --data-dir or --help")};
    // Whatever is not a known option and does not start with "--" counts as a plain argument.
    if (!slot) {
      positional << args[i];
      continue;
    }
    if (slot->has_value()) throw BadInput{name + QStringLiteral(" is given twice; expected it once")};
    if (inlineValue) *slot = *inlineValue;
    else if (i + 1 >= args.size()) throw BadInput{name + QStringLiteral(" has no value")};
    else *slot = args[++i];
  }
  // Returned before the checks below, so that --help works without a command.
  if (o.help) return o;
  if (positional.isEmpty()) throw BadInput{QStringLiteral("no command; expected export or import (see --help)")};
  // The order is command, kind, then file for an import; each is removed as it is used, so
  // anything left over is reported at the end.
  o.command = positional.takeFirst();
  if (o.command != QLatin1String("export") && o.command != QLatin1String("import"))
    throw BadInput{Quoted(o.command) + QStringLiteral(" is not a command; expected export or import")};
  if (positional.isEmpty()) throw BadInput{o.command + QStringLiteral(": expected entries or locations")};
  o.kind = positional.takeFirst();
  if (o.kind != QLatin1String("entries") && o.kind != QLatin1String("locations"))
    throw BadInput{Quoted(o.kind) + QStringLiteral(" is not entries or locations")};
  if (o.command == QLatin1String("import")) {
    if (positional.isEmpty()) throw BadInput{QStringLiteral("import: the CSV file to read is missing")};
    o.file = positional.takeFirst();
    if (o.out) throw BadInput{QStringLiteral("--out belongs to export; import writes to the log")};
  } else if (o.dryRun || !o.maps.isEmpty() || o.separator || o.encoding || o.dates) {
    throw BadInput{QStringLiteral("--dry-run, --map, --separator, --encoding and --dates belong to import")};
  }
  if (!positional.isEmpty()) throw BadInput{QStringLiteral("unexpected argument ") + Quoted(positional.first())};
  return o;
}

// Opens the store on the data folder and checks that the file of this kind was read.
void OpenStore(csv::Kind kind) {
  const QString dir = GetDataPath();
  if (!QFileInfo(dir).isDir()) throw BadInput{QStringLiteral("the data folder ") + dir + QStringLiteral(" does not exist")};
  if (gSQL.Init() != 0) throw BadInput{QStringLiteral("the data folder ") + dir + QStringLiteral(" cannot be read")};
  RecordList list;
  // The lists are read for their status alone; the records themselves are not used here.
  const bool ok = (kind == csv::Kind::Entries ? gSQL.EntryList(list) : gSQL.LocationList(list)) == 0;
  const QString file = gSQL.FilePath(kind == csv::Kind::Entries ? cSQL::kEntries : cSQL::kLocations);
  if (!ok) throw BadInput{QStringLiteral("the log file ") + file + QStringLiteral(" is missing or cannot be read")};
  // Entries refer to locations, so work on entries needs both files, while work on locations needs
  // just the one.
  if (kind == csv::Kind::Entries && gSQL.LocationList(list) != 0)
    throw BadInput{QStringLiteral("the location file ") + gSQL.FilePath(cSQL::kLocations) +
                   QStringLiteral(" is missing or cannot be read")};
}

int Export(const Options& o, csv::Kind kind, std::FILE* out, std::FILE* err) {
  OpenStore(kind);
  QByteArray content;
  // The whole CSV is built in memory before anything is written, so a record that cannot be read
  // leaves no partial output.
  bool read = Ignore([&] {
    content = kind == csv::Kind::Entries ? csv::ExportEntries(LoadEntries(), LoadLocations())
                                         : csv::ExportLocations(LoadLocations());
  });
  if (!read) throw BadInput{QStringLiteral("a record of the log cannot be read")};
  if (o.out) {
    QString why;
    // WriteFile signals failure by throwing, which Ignore turns into false.
    if (!Ignore([&] { csv::WriteFile(*o.out, content); }))
      return Complain(err, QStringLiteral("--out: ") + *o.out + QStringLiteral(" cannot be written"));
    return 0;
  }
  // A short write or a failing flush both count; the flush is needed because a full disk or closed
  // pipe may show only then.
  if (std::fwrite(content.constData(), 1, size_t(content.size()), out) != size_t(content.size()) || std::fflush(out) != 0)
    return Complain(err, QStringLiteral("the CSV could not be written to standard output"));
  return 0;
}

// Prints its findings to out row by row, then adds the ready rows. Rows that are skipped do not
// make the import fail: the status is still 0.
int ImportFile(const Options& o, csv::Kind kind, std::FILE* out, std::FILE* err) {
  QFile f(o.file);
  if (!f.open(QIODevice::ReadOnly)) throw BadInput{o.file + QStringLiteral(" cannot be read: ") + f.errorString()};
  const QByteArray raw = f.readAll();
  f.close();
  // Writing needs the log to itself: the program or another import may have it open.
  DataLock lock(GetDataPath());
  // Taken before OpenStore, so the log is read only once the lock is held. The lock object lives
  // until the function returns and thus covers Commit. A dry run writes nothing and goes without
  // it.
  if (!o.dryRun && !lock.Acquire()) throw BadInput{lock.RefusalText()};
  OpenStore(kind);

  csv::Import imp(kind);
  imp.Load(raw);
  // Without an option no setter is called, here and in the two blocks below, and Import keeps its
  // own setting. Letter case does not matter, so "UTF-8" works too.
  if (o.encoding) {
    const QString e = o.encoding->toLower();
    if (e == QLatin1String("utf-8") || e == QLatin1String("utf8")) imp.SetEncoding(csv::Encoding::Utf8);
    else if (e == QLatin1String("latin-1") || e == QLatin1String("latin1")) imp.SetEncoding(csv::Encoding::Latin1);
    else if (e == QLatin1String("utf-16") || e == QLatin1String("utf16")) imp.SetEncoding(csv::Encoding::Utf16);
    else throw BadInput{QStringLiteral("--encoding: ") + Quoted(*o.encoding) + QStringLiteral(" is not utf-8, latin-1 or utf-16")};
  }
  if (o.separator) {
    const QString s = o.separator->toLower();
    if (s == QLatin1String("comma") || s == QLatin1String(",")) imp.SetSeparator(csv::Separator::Comma);
    else if (s == QLatin1String("semicolon") || s == QLatin1String(";")) imp.SetSeparator(csv::Separator::Semicolon);
    else if (s == QLatin1String("tab")) imp.SetSeparator(csv::Separator::Tab);
    else throw BadInput{QStringLiteral("--separator: ") + Quoted(*o.separator) + QStringLiteral(" is not comma, semicolon or tab")};
  }
  if (o.dates) {
    const QString d = o.dates->toLower();
    if (d == QLatin1String("regional")) imp.SetDateOrder(csv::DateOrder::Regional);
    else if (d == QLatin1String("ymd")) imp.SetDateOrder(csv::DateOrder::YearMonthDay);
    else if (d == QLatin1String("dmy")) imp.SetDateOrder(csv::DateOrder::DayMonthYear);
    else if (d == QLatin1String("mdy")) imp.SetDateOrder(csv::DateOrder::MonthDayYear);
    else throw BadInput{QStringLiteral("--dates: ") + Quoted(*o.dates) + QStringLiteral(" is not regional, ymd, dmy or mdy")};
  }
  // Looked at before the first Map, so a file that cannot be used is reported as such and not as a
  // bad --map.
  if (!imp.Error().isEmpty()) throw BadInput{o.file + QStringLiteral(": ") + imp.Error()};
  for (const QString& m : o.maps) {
    const qsizetype eq = m.indexOf(QLatin1Char('='));
    // The first "=" divides the pair: "Notes=a=b" asks for column "a=b". A pair without "=" or
    // with nothing before it is refused.
    if (eq <= 0) throw BadInput{QStringLiteral("--map: ") + Quoted(m) + QStringLiteral(" is not FIELD=COLUMN")};
    QString why;
    if (!imp.Map(m.left(eq), m.mid(eq + 1), why)) throw BadInput{QStringLiteral("--map ") + m + QStringLiteral(": ") + why};
  }
  // Must follow all settings and mappings, since the rows, counts and new locations shown below
  // are read after it. The error is tested again because this step can fail as well.
  imp.Preview();
  if (!imp.Error().isEmpty()) throw BadInput{o.file + QStringLiteral(": ") + imp.Error()};

  for (const QString& n : imp.Notes()) Print(out, QStringLiteral("note: ") + n);
  const QVector<csv::Import::Row>& rows = imp.Rows();
  const QString what = kind == csv::Kind::Entries ? QStringLiteral("entry") : QStringLiteral("location");
  // The index is needed besides the row because Problems is asked by row number. Ready rows print
  // nothing; a row with several problems prints a line for each.
  for (int i = 0; i < rows.size(); ++i) {
    const csv::Import::Row& r = rows[i];
    if (r.status == csv::Import::Status::Problem) {
      for (const csv::Import::Problem& p : imp.Problems(i))
        Print(out, QStringLiteral("line %1: %2").arg(r.line).arg(imp.ProblemText(p)));
    } else if (r.status == csv::Import::Status::Duplicate) {
      // A duplicateOf above 0 is the line of the earlier row in the same file; otherwise the match
      // is a record already in the log.
      Print(out, r.duplicateOf > 0
                     ? QStringLiteral("line %1: skipped, the same %2 as line %3").arg(r.line).arg(what).arg(r.duplicateOf)
                     : QStringLiteral("line %1: skipped, the log has this %2 already").arg(r.line).arg(what));
    }
  }
  int newLocations = 0;
  for (const csv::Import::NewLocation& n : imp.NewLocations())
    if (n.mapTo == 0) {
      ++newLocations;
      Print(out, QStringLiteral("new location: %1").arg(n.name));
    }
  const int ready = imp.CountOf(csv::Import::Status::Ready);
  const int dups = imp.CountOf(csv::Import::Status::Duplicate);
  const int bad = imp.CountOf(csv::Import::Status::Problem);
  // With 10 rows, of which 7 are ready, 2 duplicates and 1 faulty, this reads "10 rows: 7 to
  // import, 2 likely duplicates and 1 with problems skipped".
  const QString counts = QStringLiteral("%1 rows: %2 to import, %3 likely duplicates and %4 with problems skipped")
                             .arg(rows.size())
                             .arg(ready)
                             .arg(dups)
                             .arg(bad);
  // Leaves before Commit, after the same listing a real import prints, so the preview shows what
  // would happen.
  if (o.dryRun) {
    Print(out, counts + QStringLiteral("; nothing written (--dry-run)"));
    std::fflush(out);
    return 0;
  }
  const csv::Import::Result res = imp.Commit();
  if (!res.ok) return Complain(err, res.error);
  // The number comes from the result of Commit, not from the count of ready rows, so it tells what
  // was really added.
  QString done = counts + QStringLiteral("; imported %1").arg(res.added);
  if (res.locationsCreated > 0)
    done += QStringLiteral(", created %1 location%2").arg(res.locationsCreated).arg(res.locationsCreated == 1 ? "" : "s");
  Q_UNUSED(newLocations);
  Print(out, done);
  std::fflush(out);
  return 0;
}

}  // namespace

int RunCsvTool(const QStringList& args, std::FILE* out, std::FILE* err) {
  try {
    const Options o = ParseArgs(args);
    if (o.help) {
      std::fputs(kHelp, out);
      return std::fflush(out) == 0 ? 0 : 2;
    }
    // The option wins over the environment variable. When both are absent or the variable is
    // empty, no override is set and the default folder applies; an empty --data-dir is an error
    // instead.
    QString dir = o.dataDir.value_or(qEnvironmentVariable("NEMBO_DATA_DIR"));
    if (o.dataDir && dir.isEmpty()) throw BadInput{QStringLiteral("--data-dir has an empty value")};
    // Has to happen before Export or ImportFile, which ask GetDataPath. A relative folder is made
    // absolute against the current directory.
    if (!dir.isEmpty()) SetDataPathOverride(QFileInfo(dir).absoluteFilePath());
    // ParseArgs lets only "entries" and "locations" through, so everything else here is locations;
    // the choice of command below relies on the same check.
    const csv::Kind kind = o.kind == QLatin1String("entries") ? csv::Kind::Entries : csv::Kind::Locations;
    return o.command == QLatin1String("export") ? Export(o, kind, out, err) : ImportFile(o, kind, out, err);
  } catch (const BadInput& b) {
    return Complain(err, b.message);
  }
}
