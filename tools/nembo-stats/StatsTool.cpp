/*
 * Turns command-line arguments into one statistics table on the output stream. The arguments
 * become optional strings, which are checked and gathered into an insight::Query; the log is then
 * loaded through gSQL, narrowed by insight::Select and tabulated by insight::Compute, or by
 * insight::CrossTables when the factor is check. The data folder has to be settled before
 * gSQL.Init runs, because the store is read from there. Bad input is thrown as BadInput where it
 * is found and becomes a complaint with status 2 at the entry point.
 */
#include "StatsTool.h"

#include <QFileInfo>
#include <optional>

#include "common/Paths.h"
#include "common/mErrors.h"
#include "insight/Insight.h"
#include "store/cSQL.h"

namespace {

// The message holds neither the program name nor a line end, since Complain adds both.
struct BadInput {
  QString message;
};

QString Quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

int Complain(std::FILE* err, const QString& message) {
  const QByteArray m = (QStringLiteral("nembo-stats: ") + message + QLatin1Char('\n')).toUtf8();
  std::fwrite(m.constData(), 1, size_t(m.size()), err);
  return 2;
}

QString Help() {
  QString h = QStringLiteral(
      "Usage: nembo-stats --by FACTOR [--from DATE] [--to DATE] [--location NAME|N]\n"
      "                   [--find TEXT] [--format csv|table] [--data-dir DIR]\n"
      "For each value of FACTOR: the number of trips, the mean fishing action (0 Slow to 3 Hot!)\n"
      "and the share of trips rated Good or Hot!. DATE is yyyy-mm-dd. The data folder is DIR,\n"
      "else $NEMBO_DATA_DIR, else ~/.local/share/Nembo.\n"
      "Factors:\n");
  // The id is padded to 16 characters so that the titles line up. The two-string form of arg fills
  // both places at once, so a percent sign inside an id is not taken for a place.
  for (const insight::FactorDef& f : insight::Factors())
    h += QStringLiteral("  %1%2\n").arg(QString::fromLatin1(f.id).leftJustified(16), QString::fromLatin1(f.title));
  // The check line is added by hand because Run handles it apart from the factors.
  return h + QStringLiteral("  check           whether the prediction, the moon and the major periods went with the fishing\n") +
         QStringLiteral("\n") + insight::MoonPhaseHelp() + QLatin1Char('\n');
}

// An empty optional means the option was absent, which differs from one given with an empty value,
// as in --find=.
struct Options {
  std::optional<QString> by, from, to, location, find, format, dataDir;
  bool help = false;
};

Options ParseArgs(const QStringList& args) {
  Options o;
  for (qsizetype i = 0; i < args.size(); ++i) {
    QString name = args[i];
    std::optional<QString> inlineValue;
    // The split is at the first equals sign, so --find=a=b gives the name --find and the value
    // a=b.
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    if (name.startsWith(QLatin1String("--")) && eq > 0) {
      inlineValue = name.mid(eq + 1);
      name = name.left(eq);
    }
    // Parsing goes on after --help, so a bad argument later in the line still throws before the
    // help is shown.
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
      o.help = true;
      continue;
    }
    std::optional<QString>* slot = nullptr;
    if (name == QLatin1String("--by")) slot = &o.by;
    else if (name == QLatin1String("--from")) slot = &o.from;
    else if (name == QLatin1String("--to")) slot = &o.to;
    else if (name == QLatin1String("--location")) slot = &o.location;
    else if (name == QLatin1String("--find")) slot = &o.find;
    else if (name == QLatin1String("--format")) slot = &o.format;
    else if (name == QLatin1String("--data-dir")) slot = &o.dataDir;
    else if (name.startsWith(QLatin1Char('-')))
      throw BadInput{QStringLiteral("unknown option ") + Quoted(args[i]) +
                     QStringLiteral("; expected --by, --from, --to, --location, --find, --format, --data-dir or --help")};
    else
      throw BadInput{QStringLiteral("unexpected argument ") + Quoted(args[i])};
    // Here slot is set, since the branches that leave it null have thrown. A repeated option is an
    // error, so the last one does not quietly win.
    if (slot->has_value()) throw BadInput{name + QStringLiteral(" is given twice; expected it once")};
    // A separate value is taken as it stands, even with a leading dash, and ++i keeps the loop
    // from reading it again as an option.
    if (inlineValue) *slot = *inlineValue;
    else if (i + 1 >= args.size()) throw BadInput{name + QStringLiteral(" has no value")};
    else *slot = args[++i];
  }
  return o;
}

QDate ReadDate(const QString& option, const QString& text) {
  // A day that does not exist, such as 2023-02-30, gives an invalid date and is refused like any
  // other bad text.
  const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
  if (!d.isValid()) throw BadInput{option + QStringLiteral(": ") + Quoted(text) + QStringLiteral(" is not a date; expected yyyy-mm-dd")};
  return d;
}

// Expects t.counts to have a row for each row label and, in the table form, a column label for
// each count in a row.
QString CheckText(const QVector<insight::CrossTable>& tables, bool csv) {
  QString out;
  for (const insight::CrossTable& t : tables) {
    if (csv) {
      out += t.title + QStringLiteral(",") + t.columnLabels.join(QLatin1Char(',')) + QLatin1Char('\n');
      for (int r = 0; r < t.rowLabels.size(); ++r) {
        out += t.rowLabels[r];
        for (int c : t.counts[r]) out += QLatin1Char(',') + QString::number(c);
        out += QLatin1Char('\n');
      }
      // An undefined correlation leaves its cell empty, so 3 trips without one give
      // "Spearman,,Trips,3".
      out += QStringLiteral("Spearman,%1,Trips,%2\n\n")
                 .arg(t.correlation.defined ? QString::number(t.correlation.rho, 'f', 2) : QString())
                 .arg(t.correlation.trips);
    } else {
      // The first column is as wide as the longest of the title and the row labels.
      int w = int(t.title.size());
      for (const QString& l : t.rowLabels) w = std::max(w, int(l.size()));
      out += t.title.leftJustified(w);
      for (const QString& c : t.columnLabels) out += QStringLiteral("  ") + c.rightJustified(5);
      out += QLatin1Char('\n');
      for (int r = 0; r < t.rowLabels.size(); ++r) {
        out += t.rowLabels[r].leftJustified(w);
        // Padding never shortens a label, so a heading of 9 characters stays 9 wide; its counts
        // are padded to 9 as well, and to 5 under shorter headings.
        for (int c = 0; c < t.counts[r].size(); ++c)
          out += QStringLiteral("  ") + QString::number(t.counts[r][c]).rightJustified(std::max<qsizetype>(5, t.columnLabels[c].size()));
        out += QLatin1Char('\n');
      }
      out += t.sentence + QStringLiteral("\n\n");
    }
  }
  return out;
}

int Run(const QStringList& args, std::FILE* out, std::FILE* err) {
  const Options o = ParseArgs(args);
  if (o.help) {
    const QByteArray h = Help().toUtf8();
    std::fwrite(h.constData(), 1, size_t(h.size()), out);
    return 0;
  }
  if (!o.by) throw BadInput{QStringLiteral("--by is missing; expected one of the factors in --help")};
  const bool check = *o.by == QLatin1String("check");
  const std::optional<insight::Factor> factor = insight::FactorById(*o.by);
  // Past this check, factor holds a value whenever check is false, which the dereference further
  // down relies on.
  if (!factor && !check) throw BadInput{QStringLiteral("--by: ") + Quoted(*o.by) + QStringLiteral(" is not a factor; see --help")};
  bool csv = false;
  if (o.format) {
    if (*o.format == QLatin1String("csv")) csv = true;
    else if (*o.format != QLatin1String("table"))
      throw BadInput{QStringLiteral("--format: ") + Quoted(*o.format) + QStringLiteral(" is not a format; expected csv or table")};
  }
  insight::Query q;
  if (o.from) q.from = ReadDate(QStringLiteral("--from"), *o.from);
  if (o.to) q.to = ReadDate(QStringLiteral("--to"), *o.to);
  // The order is tested just when both dates are valid, so one bound alone is accepted, and so are
  // equal dates.
  if (q.from.isValid() && q.to.isValid() && q.from > q.to) throw BadInput{QStringLiteral("--from is after --to")};
  if (o.find) q.text = *o.find;
  if (o.dataDir) {
    if (o.dataDir->isEmpty() || !QFileInfo(*o.dataDir).isDir())
      throw BadInput{QStringLiteral("--data-dir: ") + Quoted(*o.dataDir) + QStringLiteral(" is not a folder")};
    SetDataPathOverride(*o.dataDir);
  } else if (const QString env = qEnvironmentVariable("NEMBO_DATA_DIR"); !env.isEmpty()) {
    if (!QFileInfo(env).isDir()) throw BadInput{QStringLiteral("NEMBO_DATA_DIR: ") + Quoted(env) + QStringLiteral(" is not a folder")};
    SetDataPathOverride(env);
  }
  const QString dir = GetDataPath();
  if (gSQL.Init() != 0) throw BadInput{QStringLiteral("the data folder ") + dir + QStringLiteral(" cannot be read")};
  // The probe records are not used; the two status codes let a missing entry file and a missing
  // location file each have their own message.
  RecordList probe;
  if (gSQL.EntryList(probe) != 0)
    throw BadInput{QStringLiteral("the log file ") + gSQL.FilePath(cSQL::kEntries) + QStringLiteral(" is missing or cannot be read")};
  if (gSQL.LocationList(probe) != 0)
    throw BadInput{QStringLiteral("the location file ") + gSQL.FilePath(cSQL::kLocations) + QStringLiteral(" is missing or cannot be read")};
  QVector<LogEntry> entries;
  QVector<Location> locations;
  if (!Ignore([&] {
        entries = LoadEntries();
        locations = LoadLocations();
      }))
    throw BadInput{QStringLiteral("a record of the log cannot be read")};
  const insight::Places places = insight::PlacesOf(locations);
  if (o.location) {
    // Numbers are tried before names, so a location named "7" cannot hide the one numbered 7.
    // Names are compared after insight::Fold.
    const QString want = o.location->trimmed();
    for (const Location& l : locations)
      if (l.LocNo == want) q.locNo = l.LocNo;
    if (q.locNo.isEmpty())
      for (const Location& l : locations)
        if (insight::Fold(l.LocName.trimmed()) == insight::Fold(want)) q.locNo = l.LocNo;
    if (q.locNo.isEmpty()) throw BadInput{QStringLiteral("--location: no location is named or numbered ") + Quoted(*o.location)};
  }
  const QVector<LogEntry> inView = insight::Select(entries, places, q);
  QString text;
  if (check) text = CheckText(insight::CrossTables(inView), csv);
  else {
    const insight::FactorTable t = insight::Compute(*factor, inView, places);
    text = csv ? insight::ToCsv(t) : insight::ToText(t);
  }
  const QByteArray bytes = text.toUtf8();
  // Buffered output may fail as late as the flush, so both the byte count and fflush are checked
  // before success is returned.
  if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) != size_t(bytes.size()) || std::fflush(out) != 0)
    return Complain(err, QStringLiteral("the table could not be written to standard output"));
  return 0;
}

}  // namespace

int RunStatsTool(const QStringList& args, std::FILE* out, std::FILE* err) {
  try {
    return Run(args, out, err);
  } catch (const BadInput& b) {
    return Complain(err, b.message);
  }
}
