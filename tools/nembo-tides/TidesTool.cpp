/*
 * Prints predicted high and low waters for a tide station, lists the stations, or finds the one
 * nearest to a place. The arguments are parsed and checked first, then the shared TideCatalogue is
 * fetched, and a station key or a location is resolved to an index in it. TidePredictor yields the
 * events for that index, and WriteLine prints them as CSV or aligned columns. The data folder must
 * be set before the catalogue is fetched, since station files and locations are looked for there.
 * Input errors travel as BadInput to RunTides, which returns 2; output errors are picked up at the
 * end by Finish.
 */
#include "TidesTool.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>
#include <optional>

#include "common/Paths.h"
#include "store/Values.h"
#include "store/cSQL.h"
#include "tides/TideCatalogue.h"
#include "tides/TideChoice.h"
#include "tides/TidePredict.h"

using namespace tides;

namespace {

// The help text and the --days messages spell this limit out as 3660, so they have to change with
// it.
constexpr int kMaxDays = 3660;

const char kHelp[] =
    "Usage:\n"
    "  nembo-tides --station NAME_OR_NUMBER [--from YYYY-MM-DD] [--days N] [--format csv|table]\n"
    "  nembo-tides --location NAME_OR_NUMBER [--from YYYY-MM-DD] [--days N] [--format csv|table]\n"
    "  nembo-tides --list\n"
    "  nembo-tides --nearest LAT LON\n"
    "\n"
    "Prints the high and low waters of N days at a tide station, one line each, predicted\n"
    "from the harmonic constants of the TCD files in /usr/share/xtide and in the tides\n"
    "folder of the data folder.\n"
    "\n"
    "Options:\n"
    "  --station S      the station of that number (as --list shows it), of that station id,\n"
    "                   or of that name; part of a name will do when it names one station only\n"
    "  --location L     the tide station of the location of that number, or else of that\n"
    "                   name: the one chosen in its editor, or the nearest within 30 km\n"
    "  --from DATE      first day, as yyyy-mm-dd, in the station's own time zone (default today)\n"
    "  --days N         number of days, 1 to 3660 (default 1)\n"
    "  --format F       csv (default): a header line, then date,time,kind,height lines;\n"
    "                   table: the same values in aligned columns\n"
    "  --list           every station: number, name, latitude, longitude, kind, time zone\n"
    "  --nearest LAT LON  the station nearest to a place: number, name, distance in km\n"
    "  --data-dir DIR   the data folder (default $NEMBO_DATA_DIR, else ~/.local/share/Nembo)\n"
    "  --help           show this text\n"
    "\n"
    "Times are hh:mm in the station's time zone, with daylight saving where it applies;\n"
    "kind is high or low; heights are above the station's chart datum, with their unit.\n"
    "\n"
    "Exit status: 0 done, 2 bad input (a one-line message on standard error),\n"
    "1 the output could not be written.\n";

struct BadInput {
  QString message;
};

QString Quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// Presence is kept apart from content: an option given as an empty string still counts as given,
// both for the duplicate check and when RunTides counts the modes.
struct Options {
  std::optional<QString> station, location, from, days, format, dataDir;
  std::optional<std::pair<QString, QString>> nearest;
  bool list = false, help = false;
};

Options ParseArgs(const QStringList& args) {
  Options o;
  for (qsizetype i = 0; i < args.size(); ++i) {
    QString name = args[i];
    std::optional<QString> inlineValue;
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    if (name.startsWith(QLatin1String("--")) && eq > 0) {
      inlineValue = name.mid(eq + 1);
      name = name.left(eq);
    }
    // Taking a separate value moves i on, so this must run just once per option, after the
    // duplicate check. An inline value may be empty: --from= yields an empty string, not the next
    // argument.
    auto value = [&]() -> QString {
      if (inlineValue) return *inlineValue;
      // Values may start with "-" (a western longitude), so the next argument is always the value.
      if (i + 1 >= args.size()) throw BadInput{name + QStringLiteral(" has no value")};
      return args[++i];
    };
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
      o.help = true;
      continue;
    }
    if (name == QLatin1String("--list")) {
      o.list = true;
      continue;
    }
    // The pair is read straight from the list, so a negative longitude works, as in --nearest 54.3
    // -5.7. The form with an equals sign is refused because it could carry one value only.
    if (name == QLatin1String("--nearest")) {
      if (o.nearest) throw BadInput{QStringLiteral("--nearest is given twice; expected it once")};
      // The last index read is i + 2, so it must be below args.size(): with the option at 0, three
      // arguments are enough and two are not.
      if (inlineValue || i + 2 >= args.size())
        throw BadInput{QStringLiteral("--nearest needs two values; expected --nearest LAT LON")};
      o.nearest = std::pair{args[i + 1], args[i + 2]};
      i += 2;
      continue;
    }
    // Options with one value share the code below. Anything else, a bare word included, ends as an
    // unknown option.
    std::optional<QString>* slot = nullptr;
    if (name == QLatin1String("--station")) slot = &o.station;
    else if (name == QLatin1String("--location")) slot = &o.location;
    else if (name == QLatin1String("--from")) slot = &o.from;
    else if (name == QLatin1String("--days")) slot = &o.days;
    else if (name == QLatin1String("--format")) slot = &o.format;
    else if (name == QLatin1String("--data-dir")) slot = &o.dataDir;
    else
      throw BadInput{QStringLiteral("unknown option ") + Quoted(args[i]) +
                     QStringLiteral("; expected one of --station, --location, --from, --days, --format, --list, "
                                    "--nearest, --data-dir, --help")};
    if (slot->has_value()) throw BadInput{name + QStringLiteral(" is given twice; expected it once")};
    *slot = value();
  }
  return o;
}

double Coordinate(const QString& what, const QString& text, double limit) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok) throw BadInput{what + QStringLiteral(": ") + Quoted(text) + QStringLiteral(" is not a number")};
  if (std::fabs(v) > limit)
    throw BadInput{what + QStringLiteral(": ") + Quoted(text) + QStringLiteral(" is out of range; expected -") +
                   QString::number(limit) + QStringLiteral(" to ") + QString::number(limit)};
  return v;
}

// Tries the readings of a key from the most exact to the loosest: list number, c.find, station id,
// then search. The result is an index from 0, while list numbers start at 1, so key 12 gives index
// 11. Zero and negative numbers throw here; a number above the list size, or too big for an int,
// goes on to the later readings.
int StationByKey(const TideCatalogue& c, const QString& key) {
  bool isNumber = false;
  const int n = key.trimmed().toInt(&isNumber);
  // Station ids such as 8423745 are numbers too, but far beyond the list's numbers.
  if (isNumber && n <= c.size()) {
    if (n < 1 || n > c.size())
      throw BadInput{QStringLiteral("--station: there is no station number ") + key.trimmed() +
                     QStringLiteral("; expected 1 to ") + QString::number(c.size())};
    return n - 1;
  }
  if (const int i = c.find(key); i >= 0) return i;
  // Two passes over the ids let a reference station win over a subordinate one with the same id,
  // whatever their order in the catalogue.
  for (int i = 0; i < c.size(); ++i)
    if (c.station(i).stationId == key.trimmed() && !c.station(i).subordinate) return i;
  for (int i = 0; i < c.size(); ++i)
    if (c.station(i).stationId == key.trimmed()) return i;
  // A loose match is accepted when it is the sole one. The last message may read hits[0] and
  // hits[1] because sizes 0 and 1 have already left the function.
  const std::vector<int> hits = c.search(key);
  if (hits.size() == 1) return hits.front();
  if (hits.empty()) throw BadInput{QStringLiteral("--station: no station is named ") + Quoted(key)};
  throw BadInput{QStringLiteral("--station: ") + Quoted(key) + QStringLiteral(" names ") + QString::number(hits.size()) +
                 QStringLiteral(" stations, among them ") + Quoted(c.station(hits[0]).name) + QStringLiteral(" and ") +
                 Quoted(c.station(hits[1]).name) + QStringLiteral("; give more of the name or the number from --list")};
}

// Resolves a location to a station index, with a separate message for each way it can fail.
int StationOfLocation(const TideCatalogue& c, const QString& key) {
  const QString file = GetDataPath() + QStringLiteral("/location.xml");
  if (!QFileInfo::exists(file)) throw BadInput{QStringLiteral("--location: there is no location file ") + file};
  if (gSQL.Init() != 0)
    throw BadInput{QStringLiteral("--location: the location file ") + file + QStringLiteral(" cannot be read")};
  const QVector<Location> all = LoadLocations();
  // This points into all, which therefore must stay alive and unchanged until the function ends.
  const Location* found = nullptr;
  // The first match wins, and numbers come before names. A blank key skips this pass, so it cannot
  // pick a location whose number is empty.
  for (const Location& l : all)
    if (!found && !key.trimmed().isEmpty() && l.LocNo == key.trimmed()) found = &l;
  for (const Location& l : all)
    if (!found && l.LocName == key) found = &l;
  if (!found)
    throw BadInput{QStringLiteral("--location: no location named or numbered ") + Quoted(key) + QStringLiteral(" in ") + file};
  // The checks below go in order: a usable station, a location deliberately set to none, missing
  // coordinates, and last a station too far away. Testing chosen before hasCoordinates keeps a
  // location set to none from being reported as lacking coordinates.
  const LocationStation s = StationFor(c, *found, ReadChoices());
  if (s.station >= 0) return s.station;
  if (s.chosen) throw BadInput{QStringLiteral("--location: location ") + Quoted(found->LocName) + QStringLiteral(" is set to no tide station")};
  if (!s.hasCoordinates)
    throw BadInput{QStringLiteral("--location: location ") + Quoted(found->LocName) +
                   QStringLiteral(" has no latitude and longitude; a tide station is found from them")};
  throw BadInput{QStringLiteral("--location: there is no tide station within 30 km of location ") + Quoted(found->LocName)};
}

// The result of fwrite is not looked at here; a failure leaves the stream's error flag set, and
// Finish reads that flag for out.
void Write(std::FILE* out, const QString& s) {
  const QByteArray b = s.toUtf8();
  std::fwrite(b.constData(), 1, size_t(b.size()), out);
}

// In table form the last cell is not padded, so lines have no trailing blanks, and widths may be
// one shorter than cells. Padding does not cut, so a name longer than its width pushes the rest of
// its line to the right. In CSV form a cell with a comma or quote is quoted and its quotes
// doubled: Bay "A" becomes "Bay ""A""".
void WriteLine(std::FILE* out, const QStringList& cells, bool table, const std::vector<int>& widths) {
  QString line;
  for (qsizetype i = 0; i < cells.size(); ++i) {
    if (table) {
      if (i > 0) line += QStringLiteral("  ");
      line += i + 1 < cells.size() && size_t(i) < widths.size() ? cells[i].leftJustified(widths[size_t(i)]) : cells[i];
    } else {
      if (i > 0) line += QLatin1Char(',');
      QString cell = cells[i];
      if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')))
        cell = QLatin1Char('"') + cell.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"');
      line += cell;
    }
  }
  Write(out, line + QLatin1Char('\n'));
}

// Flushing comes first so that a failure in the last buffered bytes is seen too; ferror then
// reports failures of earlier writes.
int Finish(std::FILE* out) { return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1; }

}  // namespace

int RunTides(const QStringList& args, std::FILE* out, std::FILE* err) {
  auto complain = [err](const QString& message) {
    Write(err, QStringLiteral("nembo-tides: ") + message + QLatin1Char('\n'));
    std::fflush(err);
    return 2;
  };
  try {
    const Options o = ParseArgs(args);
    // Help is answered before the modes are counted, so --help works without a station.
    if (o.help) {
      std::fputs(kHelp, out);
      return Finish(out);
    }
    // Exactly one mode may be given. The code after the --list and --nearest branches depends on
    // this: if station is absent there, location is present.
    const int modes = int(o.station.has_value()) + int(o.location.has_value()) + int(o.list) + int(o.nearest.has_value());
    if (modes == 0) throw BadInput{QStringLiteral("nothing to do; expected --station, --location, --list or --nearest")};
    if (modes > 1) throw BadInput{QStringLiteral("--station, --location, --list and --nearest go one at a time")};
    bool table = false;
    if (o.format) {
      if (*o.format == QLatin1String("table")) table = true;
      else if (*o.format != QLatin1String("csv"))
        throw BadInput{QStringLiteral("--format: ") + Quoted(*o.format) + QStringLiteral(" is not a format; expected csv or table")};
    }
    if (o.dataDir) {
      if (o.dataDir->isEmpty() || !QFileInfo(*o.dataDir).isDir())
        throw BadInput{QStringLiteral("--data-dir: ") + Quoted(*o.dataDir) + QStringLiteral(" is not a folder")};
      SetDataPathOverride(*o.dataDir);
    } else if (const QString env = qEnvironmentVariable("NEMBO_DATA_DIR"); !env.isEmpty()) {
      SetDataPathOverride(env);
    }
    int days = 1;
    if (o.days) {
      bool ok = false;
      const QString d = o.days->trimmed();
      // Reading as a 64-bit number lets a value such as 99999999999 reach the range message
      // instead of being called no whole number. The plus sign is refused separately because
      // toLongLong accepts it.
      const qlonglong n = d.toLongLong(&ok);
      if (!ok || d.startsWith(QLatin1Char('+')))
        throw BadInput{QStringLiteral("--days: ") + Quoted(*o.days) + QStringLiteral(" is not a whole number; expected 1 to 3660")};
      if (n < 1 || n > kMaxDays)
        throw BadInput{QStringLiteral("--days: ") + Quoted(*o.days) + QStringLiteral(" is out of range; expected 1 to 3660")};
      days = int(n);
    }
    // The default is today by the computer's own time zone; the date is later taken as a day in
    // the station's zone.
    QDate from = QDate::currentDate();
    if (o.from) {
      from = QDate::fromString(*o.from, QStringLiteral("yyyy-MM-dd"));
      if (!from.isValid())
        throw BadInput{QStringLiteral("--from: ") + Quoted(*o.from) + QStringLiteral(" is not a date; expected yyyy-mm-dd")};
    }
    std::optional<double> lat, lon;
    // Coordinates are read before the catalogue is fetched, so a bad one is reported without that
    // work. Both are set whenever nearest is, which the dereferences below need.
    if (o.nearest) {
      lat = Coordinate(QStringLiteral("--nearest: latitude"), o.nearest->first, 90);
      lon = Coordinate(QStringLiteral("--nearest: longitude"), o.nearest->second, 180);
    }

    const TideCatalogue& c = TideCatalogue::shared();
    // Catalogue problems are passed on as messages and do not change the exit status by
    // themselves.
    for (const QString& p : c.problems()) Write(err, QStringLiteral("nembo-tides: ") + p + QLatin1Char('\n'));
    if (c.size() == 0)
      throw BadInput{QStringLiteral("there are no tide stations: no readable .tcd file in /usr/share/xtide or ") +
                     GetDataPath() + QStringLiteral("/tides")};

    if (o.list) {
      const std::vector<int> widths = {5, 60, 10, 11, 11};
      WriteLine(out, {"number", "name", "latitude", "longitude", "kind", "time_zone"}, table, widths);
      for (int i = 0; i < c.size(); ++i) {
        const Station& s = c.station(i);
        // The printed number is the index plus 1, the same numbering that StationByKey turns back
        // into an index.
        WriteLine(out,
                  {QString::number(i + 1), s.name, QString::number(s.latitude, 'f', 4), QString::number(s.longitude, 'f', 4),
                   s.subordinate ? QStringLiteral("subordinate") : QStringLiteral("reference"), s.timeZone},
                  table, widths);
      }
      return Finish(out);
    }
    if (o.nearest) {
      const auto n = c.nearest(*lat, *lon);
      const std::vector<int> widths = {6, 60};
      WriteLine(out, {"number", "name", "distance_km"}, table, widths);
      WriteLine(out, {QString::number(n->index + 1), c.station(n->index).name, QString::number(n->km, 'f', 1)}, table, widths);
      return Finish(out);
    }

    const int index = o.station ? StationByKey(c, *o.station) : StationOfLocation(c, *o.location);
    std::vector<TideEvent> events;
    // Declared outside the try block because the event times are also shown in this zone
    // afterwards.
    QTimeZone tz;
    try {
      TidePredictor p(c, index);
      tz = QTimeZone(p.station().timeZone.toLatin1());
      // A zone name that Qt does not know falls back to UTC, for the day limits as well as the
      // printed times.
      if (!tz.isValid()) tz = QTimeZone::utc();
      // The span runs from local midnight to local midnight, with days added to the date and not
      // as 86400 seconds each. One day from 2024-03-31 in Europe/London is therefore 23 hours, as
      // the clocks go forward that day.
      events = p.events(from.startOfDay(tz).toSecsSinceEpoch(), from.addDays(days).startOfDay(tz).toSecsSinceEpoch());
    } catch (const TideError& e) {
      throw BadInput{e.message};
    }
    const Station& s = c.station(index);
    const std::vector<int> widths = {10, 5, 4};
    WriteLine(out, {"date", "time", "kind", "height"}, table, widths);
    for (const TideEvent& e : events) {
      // Rounding comes before the conversion, so date and time are taken from the same instant; if
      // rounding carries an event past midnight, its date moves as well.
      const QDateTime local = QDateTime::fromSecsSinceEpoch(RoundToMinute(e.utc), tz);
      WriteLine(out,
                {local.date().toString(QStringLiteral("yyyy-MM-dd")), local.time().toString(QStringLiteral("hh:mm")),
                 e.high ? QStringLiteral("high") : QStringLiteral("low"),
                 FormatHeight(e.height, s.units) + QLatin1Char(' ') + s.unitShort()},
                table, widths);
    }
    return Finish(out);
  } catch (const BadInput& b) {
    return complain(b.message);
  }
}
