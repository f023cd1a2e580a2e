/*
 * Turns command-line arguments into a table of sun, moon and solunar values, one line a day, as
 * CSV or aligned text. RunAlmanac checks the input first and writes the header only when all of it
 * has passed, so a complaint about bad input leaves no half table behind. The place comes either
 * from the options or from a record of location.xml, and both ways end as a Place of four texts
 * that ReadPlace converts. WriteAlmanacTable then shares the day range among threads, each filling
 * strings through TableLines, while the calling thread alone writes to the output. Bad input
 * travels as a thrown BadInput and becomes one line and exit status 2.
 */
#include "Almanac.h"

#include <QDate>
#include <QThread>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "astro/mAlmanac.h"
#include "common/DataFolder.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "store/LocationLayout.h"
#include "store/XmlFile.h"
#include "store/cSQL.h"

namespace {

// The same limits stand as plain text in kHelp and in the messages of RunAlmanac, so a change here
// has to be made there too.
constexpr int kMaxDays = 36600;
constexpr int kMaxJobs = 256;

const char kHelp[] =
    "Usage:\n"
    "  nembo-almanac --lat LAT --lon LON --gmt GMT [--dst FLAG] --from YYYY-MM-DD [--days N] [--format csv|table]\n"
    "                [--jobs N]\n"
    "  nembo-almanac --location NAME_OR_NUMBER --from YYYY-MM-DD [--days N] [--format csv|table]\n"
    "                [--jobs N]\n"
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
    "                   of the data folder; not together with --lat, --lon, --gmt, --dst\n"
    "  --from DATE      first day, as yyyy-mm-dd\n"
    "  --days N         number of days, 1 to 36600 (default 1)\n"
    "  --format F       csv (default): a header line, then one comma-separated line a day;\n"
    "                   table: the same values in aligned columns\n"
    "  --jobs N         work on N parts of the day range at once, 1 to 256 (default: one\n"
    "                   for each processor); the table is the same for every N\n"
    "%DATADIR%"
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

// The order is shared by three places: these headings, kWidths and the cells built in TableLines.
// A column added or moved in one must be changed in all three.
const char* const kColumns[] = {"date",   "sunrise", "sunset", "moonrise", "moonset", "moon_phase",
                                "prediction", "major1", "major2", "minor1", "minor2"};

// Thrown for input the user can correct; the message is one line without the program name, which
// Complain puts in front.
struct BadInput {
  QString message;
};

// The values stay texts, as typed or as stored, until ReadPlace takes them; CheckPlace only proves
// that the three numbers are readable and in range.
struct Place {
  QString lat, lon, gmt, dst;
};

QString Quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

// A coordinate or GMT difference as a location record holds it, checked against its range.
void CheckNumber(const QString& what, const QString& text, double limit, const QString& expected) {
  // ToNumber reports unreadable text by throwing, which Ignore turns into false. Blank text is
  // refused separately on the next line, whatever ToNumber makes of it.
  double v = 0;
  bool ok = Ignore([&] { v = ToNumber(text); });
  if (text.trimmed().isEmpty()) ok = false;
  if (!ok)
    throw BadInput{what + QStringLiteral(": ") + Quoted(text) + QStringLiteral(" is not a number; expected ") + expected};
  // The limits themselves are accepted: latitude 90 or -90 passes, 90.1 does not.
  if (std::fabs(v) > limit)
    throw BadInput{what + QStringLiteral(": ") + Quoted(text) + QStringLiteral(" is out of range; expected ") + expected};
}

// names: how the message calls the latitude, longitude and GMT difference.
void CheckPlace(const Place& p, const QStringList& names) {
  // names must hold three texts in the order latitude, longitude, GMT difference. The daylight
  // saving flag is not looked at here; RunAlmanac checks --dst itself.
  CheckNumber(names[0], p.lat, 90, QStringLiteral("a latitude in degrees from -90 to 90"));
  CheckNumber(names[1], p.lon, 180, QStringLiteral("a longitude in degrees from -180 to 180"));
  CheckNumber(names[2], p.gmt, 14, QStringLiteral("a GMT difference in hours from -14 to 14"));
}

// Looks up a location record and copies its four fields out as a Place, with range messages that
// name the record instead of an option. Throws BadInput when the file, the record or one of the
// needed fields is missing.
Place PlaceFromLocation(const QString& key) {
  const QString file = GetDataPath() + QStringLiteral("/location.xml");
  if (!FileExist(file)) throw BadInput{QStringLiteral("--location: there is no location file ") + file};
  {
    // The file is parsed once on its own just to get a reason for the message, because the gSQL
    // calls below report only a status number.
    pugi::xml_document probe;
    const LoadResult loaded = LoadDocumentFrom(probe, file);
    if (loaded.state != LoadState::Loaded)
      throw BadInput{QStringLiteral("--location: the location file ") + file + QStringLiteral(" cannot be read: ") + loaded.reason};
  }
  RecordList list;
  if (gSQL.Init() != 0 || gSQL.LocationList(list) != 0)
    throw BadInput{QStringLiteral("--location: the location file ") + file + QStringLiteral(" cannot be read")};
  // Two passes over the list let a number win over a name: with key 12, a location numbered 12 is
  // taken even if an earlier one is named "12". Within a pass the first match is kept.
  std::optional<pugi::xml_node> found;
  // A number picks the location of that number; otherwise, or when there is none, the name decides.
  for (const pugi::xml_node& r : list)
    if (!found && Field(r, loc::kLocNo) == key.trimmed() && !key.trimmed().isEmpty()) found = r;
  // The name must match exactly, letter case and outer blanks included, while the number above is
  // compared with the key trimmed.
  for (const pugi::xml_node& r : list)
    if (!found && Field(r, loc::kLocName) == key) found = r;
  if (!found)
    throw BadInput{QStringLiteral("--location: no location named or numbered ") + Quoted(key) +
                   QStringLiteral(" in ") + file};
  Place p;
  const pugi::xml_node r = *found;
  // Taken from the record and not from the key, so the messages show the name even when the
  // location was picked by number.
  const QString name = Quoted(Field(r, loc::kLocName));
  p.lat = Field(r, loc::kLocLatt);
  p.lon = Field(r, loc::kLocLong);
  p.gmt = Field(r, loc::kLocGMT);
  p.dst = Field(r, loc::kLocDST);
  // Gathers every absent field before complaining, so one run tells the user all of them, for
  // example "has no latitude or GMT difference".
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

// An empty optional means the option was not given, which differs from an option given with an
// empty value.
struct Options {
  std::optional<QString> lat, lon, gmt, dst, location, from, days, format, jobs;
  bool help = false;
};

// Splits the arguments into option texts without judging the values. Both "--lon=-71.5" and "--lon
// -71.5" are accepted. An unknown option is an error even next to --help, because parsing goes on
// to the end.
Options ParseArgs(const QStringList& args) {
  Options o;
  for (qsizetype i = 0; i < args.size(); ++i) {
    QString name = args[i];
    std::optional<QString> inlineValue;
    const qsizetype eq = name.indexOf(QLatin1Char('='));
    // Only the first "=" splits, so a value may contain further ones: "--location=A=B" gives the
    // value "A=B".
    if (name.startsWith(QLatin1String("--")) && eq > 0) {
      inlineValue = name.mid(eq + 1);
      name = name.left(eq);
    }
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
      o.help = true;
      continue;
    }
    // Points at the member that receives the value, so the check for repeats and the taking of the
    // value are written once for all options.
    std::optional<QString>* slot = nullptr;
    if (name == QLatin1String("--lat")) slot = &o.lat;
    else if (name == QLatin1String("--lon")) slot = &o.lon;
    else if (name == QLatin1String("--gmt")) slot = &o.gmt;
    else if (name == QLatin1String("--dst")) slot = &o.dst;
    else if (name == QLatin1String("--location")) slot = &o.location;
    else if (name == QLatin1String("--from")) slot = &o.from;
    else if (name == QLatin1String("--days")) slot = &o.days;
    else if (name == QLatin1String("--format")) slot = &o.format;
    else if (name == QLatin1String("--jobs")) slot = &o.jobs;
    else
      throw BadInput{QStringLiteral("unknown option ") + Quoted(args[i]) + QStringLiteral("; expected one of --lat, --lon, "
                                                                                        "--gmt, --dst, --location, --from, --days, --format, --jobs, --data-dir, --help")};
    // Tested before the value is stored, so a repeated option is refused instead of the last one
    // quietly winning.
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

// Returns 2, the status for bad input, so that a caller can complain and return in one statement.
int Complain(std::FILE* err, const QString& message) {
  const QByteArray m = (QStringLiteral("nembo-almanac: ") + message + QLatin1Char('\n')).toUtf8();
  std::fwrite(m.constData(), 1, static_cast<size_t>(m.size()), err);
  std::fflush(err);
  return 2;
}

// Minimum widths for table output, one for each entry of kColumns; each is at least as long as its
// heading, and 10 also fits a date such as 2024-03-31.
const int kWidths[] = {10, 7, 6, 8, 7, 10, 10, 6, 6, 6, 6};

// Used for the header and the day lines alike, which is what keeps them aligned. A cell wider than
// its column is written whole and pushes the rest of the line to the right. CSV cells are written
// as they are, without quoting.
void AppendLine(std::string& line, const std::string_view* cells, size_t count, bool table) {
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) line += table ? "  " : ",";
    line += cells[i];
    // The last cell gets no padding, so lines do not end in blanks. As kWidths is indexed by i,
    // table output allows no more cells than it has entries.
    if (table && i + 1 < count)
      for (size_t w = cells[i].size(); w < static_cast<size_t>(kWidths[i]); ++w) line += ' ';
  }
  line += '\n';
}

// Builds the ten characters by hand for years 1 to 9999, padding with zeros: year 2024 gives the
// digits 2, 0, 2, 4 and month 3 gives "03". Other years are left to Qt's own formatting.
void AppendDate(std::string& line, const QDate& d) {
  int y, m, day;
  d.getDate(&y, &m, &day);
  if (y < 1 || y > 9999) {
    line += d.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    return;
  }
  const char t[] = {char('0' + y / 1000),    char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10), '-',
                    char('0' + m / 10),      char('0' + m % 10),       '-',                     char('0' + day / 10),
                    char('0' + day % 10)};
  // The array has no closing zero, so its size is passed along.
  line.append(t, sizeof t);
}

// count days from first, one line each.
std::string TableLines(const AlmanacPlace& place, const QDate& first, int count, bool table) {
  std::string text;
  // An estimate of the bytes in a line, to spare repeated growth; longer lines still fit because
  // the string grows when needed.
  text.reserve(static_cast<size_t>(count) * (table ? 100 : 64));
  // The run is stateful: each Next fills v with the following day, beginning at first. The date d
  // is counted separately and must advance exactly once for each Next, or lines would carry the
  // wrong date.
  AlmanacRun run(place, first);
  AlmanacDay v;
  std::string date;
  QDate d = first;
  for (int i = 0; i < count; ++i, d = d.addDays(1)) {
    run.Next(v);
    date.clear();
    AppendDate(date, d);
    // One digit is enough for the values 0 to 3 that the help text lists; a value above 9 would
    // not come out as a number.
    const char prediction = static_cast<char>('0' + v.prediction);
    // The cells are views, not copies, so date and prediction must stay unchanged until AppendLine
    // has copied them into text.
    const std::string_view cells[] = {date,        v.sunRise.View(), v.sunSet.View(), v.moonRise.View(),
                                      v.moonSet.View(), v.moonPhase.View(), {&prediction, 1}, v.major1.View(),
                                      v.major2.View(),  v.minor1.View(),    v.minor2.View()};
    AppendLine(text, cells, std::size(cells), table);
  }
  return text;
}

}  // namespace

// The day range cut into parts worked on by jobs threads; the parts are written in order
// as soon as each is ready, so the table is the same for every number of jobs.
void WriteAlmanacTable(std::FILE* out, const AlmanacPlace& place, const QDate& from, int days, int jobs, bool table) {
  // A few parts per thread keep the threads busy to the end; each part repeats only the
  // Moon searches of the days either side of it.
  const int parts = std::min(days, jobs == 1 ? 1 : jobs * 4);
  // First day of a part, counted from 0. For 10 days in 4 parts the starts are 0, 2, 5 and 7, and
  // firstOf(4) is 10, so neighbouring parts meet without gap or overlap and differ by at most one
  // day. The product is formed in 64 bits to keep it from overflowing.
  auto firstOf = [&](int part) { return static_cast<int>(static_cast<int64_t>(days) * part / parts); };
  // The result is not tested here; a failed write sets the stream's error flag, which RunAlmanac
  // reads at the end.
  auto write = [&](const std::string& s) { std::fwrite(s.data(), 1, s.size(), out); };
  if (parts == 1) {
    write(TableLines(place, from, days, table));
    return;
  }
  // Slot p belongs to part p. A worker fills it and the writer empties it, both while holding m,
  // as is ready; failure is set under m too.
  std::vector<std::string> done(static_cast<size_t>(parts));
  std::vector<char> ready(static_cast<size_t>(parts), 0);
  std::exception_ptr failure;
  std::mutex m;
  std::condition_variable cv;
  // The increment is atomic and yields the old value, so each part goes to exactly one thread, and
  // a quick thread simply takes more parts.
  std::atomic<int> nextPart{0};
  auto work = [&] {
    for (int p; (p = nextPart++) < parts;) {
      std::string s;
      std::exception_ptr e;
      // An exception leaving a thread function would end the process, so it is caught here and
      // carried to the calling thread.
      try {
        s = TableLines(place, from.addDays(firstOf(p)), firstOf(p + 1) - firstOf(p), table);
      } catch (...) {
        e = std::current_exception();
      }
      std::lock_guard lock(m);
      done[static_cast<size_t>(p)] = std::move(s);
      // Set even when the part failed, since the writer would otherwise wait for it forever.
      ready[static_cast<size_t>(p)] = 1;
      // The first failure is kept; later ones are dropped.
      if (e && !failure) failure = e;
      cv.notify_all();
    }
  };
  std::vector<std::thread> threads;
  // More threads than parts would find nothing to do: 8 jobs for 3 days start 3 threads.
  for (int i = 0; i < std::min(jobs, parts); ++i) threads.emplace_back(work);
  for (int p = 0; p < parts; ++p) {
    std::string s;
    {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return ready[static_cast<size_t>(p)] != 0; });
      // A failure in any part, even a later one, stops the writing; parts already written stay in
      // the output.
      if (failure) break;
      s = std::move(done[static_cast<size_t>(p)]);
    }
    // Done after the lock is released, so a slow output does not hold up workers that want to
    // deliver.
    write(s);
  }
  // Makes the workers stop after the part they are on instead of computing the rest for nothing.
  if (failure) nextPart = parts;
  // All threads must be joined before the exception goes on: they use the local variables of this
  // function, and destroying a joinable std::thread ends the process.
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

int RunAlmanac(const QStringList& arguments, std::FILE* out, std::FILE* err) {
  QStringList args = arguments;
  // Runs on a copy and before ParseArgs, which has no case for --data-dir and would refuse it as
  // unknown.
  if (const auto bad = TakeDataDirOption(args)) return Complain(err, *bad);
  Place place;
  QDate from;
  int days = 1;
  // The processor count is held between 1 and kMaxJobs, so the default obeys the same range as
  // --jobs.
  int jobs = std::max(1, std::min(QThread::idealThreadCount(), kMaxJobs));
  bool table = false;
  try {
    const Options o = ParseArgs(args);
    if (o.help) {
      std::fputs(QString::fromLatin1(kHelp).replace(QStringLiteral("%DATADIR%"), QString::fromLatin1(kDataDirHelp)).toUtf8().constData(), out);
      return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
    }
    if (o.format) {
      if (*o.format == QLatin1String("table")) table = true;
      else if (*o.format != QLatin1String("csv"))
        throw BadInput{QStringLiteral("--format: ") + Quoted(*o.format) + QStringLiteral(" is not a format; expected csv or table")};
    }
    if (!o.from) throw BadInput{QStringLiteral("--from is missing; expected the first day as yyyy-mm-dd")};
    // A day that does not exist, such as 2023-02-30, comes back invalid and is refused below.
    from = QDate::fromString(*o.from, QStringLiteral("yyyy-MM-dd"));
    if (!from.isValid())
      throw BadInput{QStringLiteral("--from: ") + Quoted(*o.from) + QStringLiteral(" is not a date; expected yyyy-mm-dd")};
    if (o.days) {
      bool ok = false;
      const QString d = o.days->trimmed();
      const qlonglong n = d.toLongLong(&ok);
      // toLongLong would accept a leading plus, so it is ruled out by hand. Blank text, fractions
      // and numbers too large for 64 bits all leave ok false.
      if (!ok || d.startsWith(QLatin1Char('+')))
        throw BadInput{QStringLiteral("--days: ") + Quoted(*o.days) + QStringLiteral(" is not a whole number; expected 1 to 36600")};
      // Compared as a 64-bit number before the cast, so a huge value cannot wrap into the accepted
      // range.
      if (n < 1 || n > kMaxDays)
        throw BadInput{QStringLiteral("--days: ") + Quoted(*o.days) + QStringLiteral(" is out of range; expected 1 to 36600")};
      days = static_cast<int>(n);
    }
    if (o.jobs) {
      bool ok = false;
      const QString j = o.jobs->trimmed();
      const qlonglong n = j.toLongLong(&ok);
      if (!ok || j.startsWith(QLatin1Char('+')))
        throw BadInput{QStringLiteral("--jobs: ") + Quoted(*o.jobs) + QStringLiteral(" is not a whole number; expected 1 to 256")};
      if (n < 1 || n > kMaxJobs)
        throw BadInput{QStringLiteral("--jobs: ") + Quoted(*o.jobs) + QStringLiteral(" is out of range; expected 1 to 256")};
      jobs = static_cast<int>(n);
    }
    // The last day is days - 1 after the first: 9999-12-31 passes with one day and fails with two.
    // It stands after the --days check because it needs the final count.
    if (from.addDays(days - 1).year() > 9999)
      throw BadInput{QStringLiteral("--from: ") + Quoted(*o.from) + QStringLiteral(" with --days ") + QString::number(days) +
                     QStringLiteral(" runs past the year 9999; expected days up to 9999-12-31")};
    if (o.location) {
      if (o.lat || o.lon || o.gmt || o.dst)
        throw BadInput{QStringLiteral("--location is given with --lat, --lon, --gmt or --dst; expected one or the other")};
      try {
        place = PlaceFromLocation(*o.location);
      } catch (const RunError&) {
        throw BadInput{QStringLiteral("--location: the location file ") + GetDataPath() +
                       QStringLiteral("/location.xml holds a location record with fields missing")};
      }
    } else {
      if (!o.lat) throw BadInput{QStringLiteral("--lat is missing; expected a latitude, or --location")};
      if (!o.lon) throw BadInput{QStringLiteral("--lon is missing; expected a longitude, or --location")};
      if (!o.gmt) throw BadInput{QStringLiteral("--gmt is missing; expected a GMT difference in hours, or --location")};
      // A missing --dst counts as 0. The flag is compared as text, so only "1" and "0" pass, not
      // "01" or "yes".
      place = {*o.lat, *o.lon, *o.gmt, o.dst.value_or(QStringLiteral("0"))};
      if (place.dst != QLatin1String("1") && place.dst != QLatin1String("0"))
        throw BadInput{QStringLiteral("--dst: ") + Quoted(place.dst) + QStringLiteral(" is not a flag; expected 1 or 0")};
      CheckPlace(place, {QStringLiteral("--lat"), QStringLiteral("--lon"), QStringLiteral("--gmt")});
    }
  } catch (const BadInput& b) {
    return Complain(err, b.message);
  }

  std::string header;
  std::string_view names[std::size(kColumns)];
  for (size_t i = 0; i < std::size(kColumns); ++i) names[i] = kColumns[i];
  AppendLine(header, names, std::size(names), table);
  std::fwrite(header.data(), 1, header.size(), out);
  WriteAlmanacTable(out, ReadPlace(place.lat, place.lon, place.gmt, place.dst), from, days, jobs, table);
  // The flush brings out errors still hidden in the buffer, and ferror remembers any earlier
  // failed write, so this one test covers the whole table. The status is 1 here, so the 2 from
  // Complain is ignored.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    Complain(err, QStringLiteral("the table could not be written"));
    return 1;
  }
  return 0;
}
