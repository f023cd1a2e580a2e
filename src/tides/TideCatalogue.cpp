/*
 * Loads tide stations from TCD files into plain vectors and answers name and distance queries on
 * them. Each file is first read through in a child process, then opened here, where its
 * constituent tables and stations are copied out before libtcd is closed. A second pass links
 * subordinate stations to their references once every record of the file has an index. Stations
 * are only ever appended, so an index stays valid for the life of a catalogue. One shared
 * catalogue is built on first use under a mutex.
 */
#include "TideCatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <sys/wait.h>
#include <unistd.h>

#include <tcd.h>

#include "common/mMain.h"

namespace tides {

namespace {

// libtcd asserts (and so aborts) on a truncated or damaged file, and prints to stderr.
// Read the whole file once in a child process first: only a file the child read to the end
// is opened here.
bool ReadsWhole(const QByteArray& path) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      // Stdout and stderr go to /dev/null in the child only, so libtcd's messages do not reach the
      // terminal.
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    if (!open_tide_db(const_cast<char*>(path.constData()))) _exit(3);
    DB_HEADER_PUBLIC h = get_tide_db_header();
    // loadFile sizes its tables and indexes the record arrays with these two counts, so absurd
    // values are rejected before anything is allocated from them.
    if (h.constituents > MAX_CONSTITUENTS || h.number_of_years > 10000) _exit(4);
    static TIDE_RECORD rec;
    for (NV_U_INT32 i = 0; i < h.number_of_records; ++i)
      if (read_tide_record(NV_INT32(i), &rec) < 0) _exit(5);
    for (NV_U_INT32 c = 0; c < h.constituents; ++c) {
      get_equilibriums(NV_INT32(c));
      get_node_factors(NV_INT32(c));
    }
    // _exit rather than exit: the child shares copies of the parent's stdio buffers and exit
    // handlers, which must not run twice.
    close_tide_db();
    _exit(0);
  }
  int status = 0;
  // A signal arriving in the parent interrupts waitpid with EINTR; the wait is then repeated so
  // that the child is still reaped.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A failed assert ends the child by SIGABRT, which makes WIFEXITED false, so it counts as
  // unreadable just like a non-zero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Division and remainder both truncate toward zero, so the sign carries through: -330 gives -180 -
// 30 = -210 minutes.
int OffsetMinutes(NV_INT32 hhmm) { return (hhmm / 100) * 60 + hhmm % 100; }

// hh*100+mm east of UTC, in hours.
double ZoneHours(NV_INT32 hhmm) { return OffsetMinutes(hhmm) / 60.0; }

double UnitFactor(const QString& from, const QString& to) {
  if (from == to) return 1.0;
  if (from == QLatin1String("feet") && to == QLatin1String("meters")) return 0.3048;
  if (from == QLatin1String("meters") && to == QLatin1String("feet")) return 1 / 0.3048;
  return 1.0;
}

// Guards both variables below.
std::mutex gSharedMutex;
std::unique_ptr<TideCatalogue> gShared;
int gGeneration = 0;

}  // namespace

double DistanceKm(double lat1, double lon1, double lat2, double lon2) {
  const double r = 6371.0088;
  double p1 = qDegreesToRadians(lat1), p2 = qDegreesToRadians(lat2);
  double dp = p2 - p1, dl = qDegreesToRadians(lon2 - lon1);
  double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  // Haversine formula. Rounding can push the root just above 1 for opposite points, where asin
  // would return NaN, hence the min.
  return 2 * r * std::asin(std::min(1.0, std::sqrt(a)));
}

void TideCatalogue::load(const QStringList& paths) {
  for (const QString& p : paths) {
    if (!loadFile(p))
      problems_ << QStringLiteral("The tide data file %1 is damaged or incomplete and was skipped.")
                       .arg(QDir::toNativeSeparators(p));
  }
}

// Returns false only before files_ or stations_ is touched, so a skipped file leaves no partial
// data behind.
bool TideCatalogue::loadFile(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  if (!ReadsWhole(native)) return false;
  if (!open_tide_db(const_cast<char*>(native.constData()))) return false;
  const DB_HEADER_PUBLIC h = get_tide_db_header();

  TideFile f;
  f.path = path;
  f.startYear = h.start_year;
  f.years = int(h.number_of_years);
  const int nc = int(h.constituents);
  f.names.reserve(size_t(nc));
  f.speed.resize(size_t(nc));
  f.equilibrium.resize(size_t(nc) * size_t(f.years));
  f.nodeFactor.resize(size_t(nc) * size_t(f.years));
  for (int c = 0; c < nc; ++c) {
    f.names.push_back(QString::fromLatin1(get_constituent(c)));
    f.speed[size_t(c)] = get_speed(c);
    const NV_FLOAT32* eq = get_equilibriums(c);
    const NV_FLOAT32* nf = get_node_factors(c);
    for (int y = 0; y < f.years; ++y) {
      // One flat row of years per constituent: with 70 years, constituent 2 in the sixth year (y =
      // 5) is at 2 * 70 + 5 = 145.
      f.equilibrium[size_t(c * f.years + y)] = eq ? eq[y] : 0.0f;
      f.nodeFactor[size_t(c * f.years + y)] = nf ? nf[y] : 0.0f;
    }
  }
  // The index this file gets when it is pushed at the end; base marks its first station, since
  // earlier files may have filled the vector already.
  const int fileIndex = int(files_.size());
  const int base = int(stations_.size());

  // Record number -> catalogue index, for the references (currents are left out).
  std::vector<int> indexOf(h.number_of_records, -1);
  // Runs parallel to the stations added from base on: entry k belongs to stations_[base + k] and
  // holds the record number of its reference, or -1 for a reference station.
  std::vector<NV_INT32> refRecord;
  static TIDE_RECORD rec;
  for (NV_U_INT32 i = 0; i < h.number_of_records; ++i) {
    if (read_tide_record(NV_INT32(i), &rec) < 0) continue;
    const QString units = QString::fromLatin1(get_level_units(rec.level_units));
    if (units != QLatin1String("feet") && units != QLatin1String("meters")) continue;  // currents
    Station s;
    s.name = QString::fromLatin1(rec.header.name).trimmed();
    s.stationId = QString::fromLatin1(rec.station_id);
    s.latitude = rec.header.latitude;
    s.longitude = rec.header.longitude;
    s.timeZone = QString::fromLatin1(get_tzfile(rec.header.tzfile));
    if (s.timeZone.startsWith(':')) s.timeZone.remove(0, 1);
    s.units = units;
    s.file = fileIndex;
    if (rec.header.record_type == REFERENCE_STATION) {
      s.datum = rec.datum_offset;
      // Epochs are referred to the zone_offset meridian; turn them into Greenwich epochs.
      const double zone = ZoneHours(rec.zone_offset);
      for (int c = 0; c < nc; ++c) {
        if (rec.amplitude[c] <= 0.0f) continue;
        // With a speed of 30 degrees per hour and a zone of -5 hours, an epoch of 100 becomes 100
        // + 150 = 250. The result is not reduced to 0..360.
        double epoch = rec.epoch[c] - f.speed[size_t(c)] * zone;
        s.harmonics.push_back({c, double(rec.amplitude[c]), epoch});
      }
      refRecord.push_back(-1);
    } else {
      s.subordinate = true;
      s.highTimeAdd = OffsetMinutes(rec.max_time_add);
      s.lowTimeAdd = OffsetMinutes(rec.min_time_add);
      // A multiplier that is zero or negative is taken as not given and leaves the height
      // unscaled.
      s.highMultiply = rec.max_level_multiply > 0 ? rec.max_level_multiply : 1.0;
      s.lowMultiply = rec.min_level_multiply > 0 ? rec.min_level_multiply : 1.0;
      s.highAdd = rec.max_level_add;
      s.lowAdd = rec.min_level_add;
      refRecord.push_back(rec.header.reference_station);
    }
    // Must come before the push, while the size still equals the index the station is about to
    // get.
    indexOf[i] = int(stations_.size());
    stations_.push_back(std::move(s));
  }
  close_tide_db();

  // Done after all records are read because a subordinate may precede its reference in the file. A
  // reference that is out of range, left out or itself subordinate leaves s.reference at -1.
  for (size_t k = 0; k < refRecord.size(); ++k) {
    Station& s = stations_[size_t(base) + k];
    if (!s.subordinate) continue;
    const NV_INT32 r = refRecord[k];
    if (r >= 0 && NV_U_INT32(r) < h.number_of_records && indexOf[size_t(r)] >= 0 &&
        !stations_[size_t(indexOf[size_t(r)])].subordinate) {
      s.reference = indexOf[size_t(r)];
      // Level adds are in the subordinate's units; the reference's heights may be in others.
      const Station& ref = stations_[size_t(s.reference)];
      const double k2 = UnitFactor(s.units, ref.units);
      // A 0.5 feet add on a reference in meters becomes 0.1524. The multipliers are ratios and
      // need no conversion.
      s.highAdd *= k2;
      s.lowAdd *= k2;
      s.units = ref.units;
    }
  }
  files_.push_back(std::move(f));
  return true;
}

int TideFile::constituent(const QString& name) const {
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : int(it - names.begin());
}

// Checks the indexes that later lookups in the file's tables depend on. The push may reallocate,
// so references into stations() do not survive this call.
int TideCatalogue::addStation(Station s) {
  if (s.subordinate || s.file < 0 || size_t(s.file) >= files_.size()) return -1;
  const TideFile& f = files_[size_t(s.file)];
  for (const Harmonic& h : s.harmonics)
    if (h.constituent < 0 || size_t(h.constituent) >= f.names.size()) return -1;
  stations_.push_back(std::move(s));
  return int(stations_.size()) - 1;
}

// When several stations share a name, the one loaded first wins.
int TideCatalogue::find(const QString& name) const {
  const QString n = name.trimmed();
  for (size_t i = 0; i < stations_.size(); ++i)
    if (stations_[i].name.compare(n, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

// The words may occur in any order and inside longer words; blank text matches every station.
std::vector<int> TideCatalogue::search(const QString& text) const {
  const QStringList words = text.split(' ', Qt::SkipEmptyParts);
  std::vector<int> out;
  for (size_t i = 0; i < stations_.size(); ++i) {
    bool all = true;
    for (const QString& w : words)
      if (!stations_[i].name.contains(w, Qt::CaseInsensitive)) {
        all = false;
        break;
      }
    if (all) out.push_back(int(i));
  }
  return out;
}

std::optional<NearStation> TideCatalogue::nearest(double lat, double lon) const {
  std::optional<NearStation> best;
  for (size_t i = 0; i < stations_.size(); ++i) {
    const Station& s = stations_[i];
    // A cheap lower bound on the distance from the latitude alone skips most stations.
    if (best && std::fabs(s.latitude - lat) * 111.19 > best->km) continue;
    double d = DistanceKm(lat, lon, s.latitude, s.longitude);
    // Strict comparison: of two stations equally far away, the earlier one is kept.
    if (!best || d < best->km) best = NearStation{int(i), d};
  }
  return best;
}

std::vector<NearStation> TideCatalogue::within(double lat, double lon, double km) const {
  std::vector<NearStation> out;
  for (size_t i = 0; i < stations_.size(); ++i) {
    const Station& s = stations_[i];
    // One degree of latitude is about 111.19 km; the extra kilometre keeps rounding from dropping
    // a station right at the limit.
    if (std::fabs(s.latitude - lat) * 111.19 > km + 1) continue;
    double d = DistanceKm(lat, lon, s.latitude, s.longitude);
    if (d <= km) out.push_back({int(i), d});
  }
  std::stable_sort(out.begin(), out.end(), [](const NearStation& a, const NearStation& b) { return a.km < b.km; });
  return out;
}

QStringList TideCatalogue::defaultFiles() {
  QStringList out;
  QString sys = qEnvironmentVariable("NEMBO_TIDE_SYSTEM_DIR", QStringLiteral("/usr/share/xtide"));
  // The system folder comes first, so find() prefers its stations over same-named ones from the
  // data folder. A folder that does not exist adds nothing.
  for (const QString& dir : {sys, GetDataPath() + QStringLiteral("/tides")}) {
    QDir d(dir);
    const QStringList names = d.entryList({QStringLiteral("*.tcd"), QStringLiteral("*.TCD")}, QDir::Files, QDir::Name);
    for (const QString& n : names) out << d.filePath(n);
  }
  return out;
}

const TideCatalogue& TideCatalogue::shared() {
  // Held during the whole load, so threads arriving meanwhile wait for the one catalogue instead
  // of loading their own.
  std::lock_guard<std::mutex> lock(gSharedMutex);
  if (!gShared) {
    auto c = std::make_unique<TideCatalogue>();
    c->load(defaultFiles());
    gShared = std::move(c);
    ++gGeneration;
  }
  return *gShared;
}

int TideCatalogue::sharedGeneration() {
  std::lock_guard<std::mutex> lock(gSharedMutex);
  return gGeneration;
}

// Destroys the catalogue, so references obtained from shared() must no longer be in use. The
// generation changes only at the next load.
void TideCatalogue::resetShared() {
  std::lock_guard<std::mutex> lock(gSharedMutex);
  gShared.reset();
}

}  // namespace tides
