#include "Almanac.h"

#include <QDate>
#include <cmath>
#include <optional>
#include <string>

#include "astro/mDay.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "store/LocationLayout.h"
#include "store/cSQL.h"

namespace {

constexpr int kMaxDays = 36600;

const char kHelp[] =
    "Usage:\n"
    "  nembo-almanac --lat LAT --lon LON --gmt GMT [--dst FLAG] --from YYYY-MM-DD [--days N] [--format csv|table]\n"
    "  nembo-almanac --location NAME_OR_NUMBER --from YYYY-MM-DD [--days N] [--format csv|table]\n"
    "\n"
    "Prints the sun and moon times, moon phase, fishing prediction and solunar periods\n"
    "of N days, one line a day, as the log entries of the program show them.\n"
    "\n"
    "Options:\n"
    "  --lat LAT        latitude in decimal degrees, north positive, -90 to 90\n"
    "  --lon LON        longitude in decimal degrees, east positive, -180 to 180\n"
    "  --gmt GMT        hours added to Universal Time for the local clock, -14 to 14\n"
    "                   (fractions allowed, e.g. 5.5)\n"
    "  --dst FLAG       1 when the place keeps daylight saving, 0 when not (default 0):\n"
    "                   last Sunday of March to last Sunday of October north of the\n"
    "                   equator, last Sunday of October to last Sunday of March elsewhere\n"
    "  --location L     take latitude, longitude, GMT difference and daylight saving from\n"
    "                   the location of that number, or else of that name, in location.xml\n"
    "                   of the program directory; not together with --lat, --lon, --gmt, --dst\n"
    "  --from DATE      first day, as yyyy-mm-dd\n"
    "  --days N         number of days, 1 to 36600 (default 1)\n"
    "  --format F       csv (default): a header line, then one comma-separated line a day;\n"
    "                   table: the same values in aligned columns\n"
    "  --help           show this text\n"
    "\n"
    "Columns: date, sunrise, sunset, moonrise, moonset, moon_phase, prediction,\n"
    "major1, major2, minor1, minor2. Times are hh:mm local clock time; \":\" is no time\n"
    "that day; \"never\" with \"sets\" means up all day, \"never\" with \"rises\" down all day.\n"
    "moon_phase is the percentage lit, negative while waning; prediction is\n"
    "0 Poor, 1 Fair, 2 Good, 3 Best.\n"
    "\n"
    "Exit status: 0 done, 2 bad input (a one-line message on standard error),\n"
    "1 the output could not be written.\n";

const char* const kColumns[] = {"date",   "sunrise", "sunset", "moonrise", "moonset", "moon_phase",
                                "prediction", "major1", "major2", "minor1", "minor2"};

struct BadInput {
  QString message;
};

struct Place {
  QString lat, lon, gmt, dst;
};

QString Quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// A coordinate or GMT difference as a location record holds it, checked against its range.
void CheckNumber(const QString& what, const QString& text, double limit, const QString& expected) {
  double v = 0;
  bool ok = Ignore([&] { v = ToNumber(text); });
  if (text.trimmed().isEmpty()) ok = false;
  if (!ok)
    throw BadInput{what + QStringLiteral(": ") + Quoted(text) + QStringLiteral(" is not a number; expected ") + expected};
  if (std::fabs(v) > limit)
    throw BadInput{what + QStringLiteral(": ") + Quoted(text) + QStringLiteral(" is out of range; expected ") + expected};
}

// names: how the message calls the latitude, longitude and GMT difference.
void CheckPlace(const Place& p, const QStringList& names) {
  CheckNumber(names[0], p.lat, 90, QStringLiteral("a latitude in degrees from -90 to 90"));
  CheckNumber(names[1], p.lon, 180, QStringLiteral("a longitude in degrees from -180 to 180"));
  CheckNumber(names[2], p.gmt, 14, QStringLiteral("a GMT difference in hours from -14 to 14"));
}

Place PlaceFromLocation(const QString& key) {
  const QString file = GetDataPath() + QStringLiteral("/location.xml");
  if (!FileExist(file)) throw BadInput{QStringLiteral("--location: there is no location file ") + file};
  RecordList list;
  if (gSQL.Init() != 0 || gSQL.LocationList(list) != 0)
    throw BadInput{QStringLiteral("--location: the location file ") + file + QStringLiteral(" cannot be read")};
  std::optional<pugi::xml_node> found;
  // A number picks the location of that number; otherwise, or when there is none, the name decides.
  for (const pugi::xml_node& r : list)
    if (!found && Field(r, loc::kLocNo) == key.trimmed() && !key.trimmed().isEmpty()) found = r;
  for (const pugi::xml_node& r : list)
    if (!found && Field(r, loc::kLocName) == key) found = r;
  if (!found)
    throw BadInput{QStringLiteral("--location: no location named or numbered ") + Quoted(key) +
                   QStringLiteral(" in ") + file};
  Place p;
  const pugi::xml_node r = *found;
  const QString name = Quoted(Field(r, loc::kLocName));
  p.lat = Field(r, loc::kLocLatt);
  p.lon = Field(r, loc::kLocLong);
  p.gmt = Field(r, loc::kLocGMT);
  p.dst = Field(r, loc::kLocDST);
  QStringList missing;
  if (p.lat.isEmpty()) missing << QStringLiteral("latitude");
  if (p.lon.isEmpty()) missing << QStringLiteral("longitude");
  if (p.gmt.isEmpty()) missing << QStringLiteral("GMT difference");
  if (!missing.isEmpty())
    throw BadInput{QStringLiteral("--location: location ") + name + QStringLiteral(" has no ") +
                   missing.join(QStringLiteral(" or ")) +
                   QStringLiteral("; expected a latitude, longitude and GMT difference")};
  const QString prefix = QStringLiteral("--location: location ") + name + QStringLiteral(" ");
  CheckPlace(p, {prefix + QStringLiteral("latitude"), prefix + QStringLiteral("longitude"),
                 prefix + QStringLiteral("GMT difference")});
  return p;
}

struct Options {
  std::optional<QString> lat, lon, gmt, dst, location, from, days, format;
  bool help = false;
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
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
      o.help = true;
      continue;
    }
    std::optional<QString>* slot = nullptr;
    if (name == QLatin1String("--lat")) slot = &o.lat;
    else if (name == QLatin1String("--lon")) slot = &o.lon;
    else if (name == QLatin1String("--gmt")) slot = &o.gmt;
    else if (name == QLatin1String("--dst")) slot = &o.dst;
    else if (name == QLatin1String("--location")) slot = &o.location;
    else if (name == QLatin1String("--from")) slot = &o.from;
    else if (name == QLatin1String("--days")) slot = &o.days;
    else if (name == QLatin1String("--format")) slot = &o.format;
    else
      throw BadInput{QStringLiteral("unknown option ") + Quoted(args[i]) + QStringLiteral("; expected one of --lat, --lon, "
                                                                                        "--gmt, --dst, --location, --from, --days, --format, --help")};
    if (slot->has_value()) throw BadInput{name + QStringLiteral(" is given twice; expected it once")};
    if (inlineValue) {
      *slot = *inlineValue;
    } else {
      // Values may start with "-" (a western longitude), so the next argument is always the value.
      if (i + 1 >= args.size()) throw BadInput{name + QStringLiteral(" has no value")};
      *slot = args[++i];
    }
  }
  return o;
}

int Complain(std::FILE* err, const QString& message) {
  const QByteArray m = (QStringLiteral("nembo-almanac: ") + message + QLatin1Char('\n')).toUtf8();
  std::fwrite(m.constData(), 1, static_cast<size_t>(m.size()), err);
  std::fflush(err);
  return 2;
}

void WriteLine(std::FILE* out, const QStringList& cells, bool table) {
  static const int widths[] = {10, 7, 6, 8, 7, 10, 10, 6, 6, 6, 6};
  QString line;
  for (qsizetype i = 0; i < cells.size(); ++i) {
    if (table) {
      if (i > 0) line += QStringLiteral("  ");
      line += i + 1 < cells.size() ? cells[i].leftJustified(widths[i]) : cells[i];
    } else {
      if (i > 0) line += QLatin1Char(',');
      line += cells[i];
    }
  }
  line += QLatin1Char('\n');
  const QByteArray b = line.toUtf8();
  std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), out);
}

}  // namespace

int RunAlmanac(const QStringList& args, std::FILE* out, std::FILE* err) {
  Place place;
  QDate from;
  int days = 1;
  bool table = false;
  try {
    const Options o = ParseArgs(args);
    if (o.help) {
      std::fputs(kHelp, out);
      return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
    }
    if (o.format) {
      if (*o.format == QLatin1String("table")) table = true;
      else if (*o.format != QLatin1String("csv"))
        throw BadInput{QStringLiteral("--format: ") + Quoted(*o.format) + QStringLiteral(" is not a format; expected csv or table")};
    }
    if (!o.from) throw BadInput{QStringLiteral("--from is missing; expected the first day as yyyy-mm-dd")};
    from = QDate::fromString(*o.from, QStringLiteral("yyyy-MM-dd"));
    if (!from.isValid())
      throw BadInput{QStringLiteral("--from: ") + Quoted(*o.from) + QStringLiteral(" is not a date; expected yyyy-mm-dd")};
    if (o.days) {
      bool ok = false;
      const QString d = o.days->trimmed();
      const qlonglong n = d.toLongLong(&ok);
      if (!ok || d.startsWith(QLatin1Char('+')))
        throw BadInput{QStringLiteral("--days: ") + Quoted(*o.days) + QStringLiteral(" is not a whole number; expected 1 to 36600")};
      if (n < 1 || n > kMaxDays)
        throw BadInput{QStringLiteral("--days: ") + Quoted(*o.days) + QStringLiteral(" is out of range; expected 1 to 36600")};
      days = static_cast<int>(n);
    }
    if (from.addDays(days - 1).year() > 9999)
      throw BadInput{QStringLiteral("--from: ") + Quoted(*o.from) + QStringLiteral(" with --days ") + QString::number(days) +
                     QStringLiteral(" runs past the year 9999; expected days up to 9999-12-31")};
    if (o.location) {
      if (o.lat || o.lon || o.gmt || o.dst)
        throw BadInput{QStringLiteral("--location is given with --lat, --lon, --gmt or --dst; expected one or the other")};
      place = PlaceFromLocation(*o.location);
    } else {
      if (!o.lat) throw BadInput{QStringLiteral("--lat is missing; expected a latitude, or --location")};
      if (!o.lon) throw BadInput{QStringLiteral("--lon is missing; expected a longitude, or --location")};
      if (!o.gmt) throw BadInput{QStringLiteral("--gmt is missing; expected a GMT difference in hours, or --location")};
      place = {*o.lat, *o.lon, *o.gmt, o.dst.value_or(QStringLiteral("0"))};
      if (place.dst != QLatin1String("1") && place.dst != QLatin1String("0"))
        throw BadInput{QStringLiteral("--dst: ") + Quoted(place.dst) + QStringLiteral(" is not a flag; expected 1 or 0")};
      CheckPlace(place, {QStringLiteral("--lat"), QStringLiteral("--lon"), QStringLiteral("--gmt")});
    }
  } catch (const BadInput& b) {
    return Complain(err, b.message);
  }

  QStringList header;
  for (const char* c : kColumns) header << QString::fromLatin1(c);
  WriteLine(out, header, table);
  for (int i = 0; i < days; ++i) {
    const QDate d = from.addDays(i);
    const DayValues v = DayAlmanac(place.lat, place.lon, place.gmt, place.dst, d);
    WriteLine(out,
              {d.toString(QStringLiteral("yyyy-MM-dd")), v.sunRise, v.sunSet, v.moonRise, v.moonSet, v.moonPhase,
               v.prediction, v.major1, v.major2, v.minor1, v.minor2},
              table);
  }
  if (std::fflush(out) != 0 || std::ferror(out)) {
    Complain(err, QStringLiteral("the table could not be written"));
    return 1;
  }
  return 0;
}
