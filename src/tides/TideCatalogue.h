#pragma once
// Tide stations read from TCD harmonic data files. Everything a prediction needs is copied
// out of libtcd at load time, so several files can be open at once and nothing touches
// libtcd's global state afterwards.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace tides {

// Constituent tables of one file: speeds and, per year, equilibrium arguments and node factors.
struct TideFile {
  QString path;
  int startYear = 0;
  int years = 0;
  std::vector<QString> names;
  std::vector<double> speed;           // degrees per hour
  std::vector<float> equilibrium;      // [constituent * years + (year - startYear)], degrees
  std::vector<float> nodeFactor;       // same layout
  bool hasYear(int year) const { return year >= startYear && year < startYear + years; }
  // Index of the constituent called name (exact, as the file spells it), else -1.
  int constituent(const QString& name) const;
};

struct Harmonic {
  int constituent;   // index into its file's tables
  double amplitude;  // station units
  double epoch;      // degrees, already referred to UTC
};

struct Station {
  QString name;
  QString stationId;
  double latitude = 0, longitude = 0;
  QString timeZone;  // IANA name, e.g. "America/New_York"
  QString units;     // "feet" or "meters"
  int file = -1;     // index into TideCatalogue::files()
  bool subordinate = false;
  int reference = -1;  // catalogue index of the reference station, for a subordinate
  // Reference station.
  double datum = 0;
  std::vector<Harmonic> harmonics;
  // Subordinate station: offsets applied to the reference station's highs and lows.
  int highTimeAdd = 0, lowTimeAdd = 0;  // minutes
  double highMultiply = 1, highAdd = 0, lowMultiply = 1, lowAdd = 0;
  QString unitShort() const { return units == QLatin1String("meters") ? "m" : "ft"; }
};

struct NearStation {
  int index;
  double km;
};

class TideCatalogue {
public:
  // Reads every file given; a file that cannot be read whole is skipped and named in problems().
  void load(const QStringList& paths);

  const std::vector<Station>& stations() const { return stations_; }
  const std::vector<TideFile>& files() const { return files_; }
  const QStringList& problems() const { return problems_; }
  const Station& station(int i) const { return stations_.at(size_t(i)); }
  int size() const { return int(stations_.size()); }

  // Adds a reference station whose harmonics come from elsewhere but refer to the tables of
  // files()[s.file]; returns its index, or -1 (nothing added) for a subordinate station, or a
  // file or constituent that is not there.
  int addStation(Station s);

  // Exact name first (ignoring case), else -1.
  int find(const QString& name) const;
  // Stations whose name contains every word of text (ignoring case), in catalogue order.
  std::vector<int> search(const QString& text) const;
  // Nearest station; nullopt for an empty catalogue.
  std::optional<NearStation> nearest(double lat, double lon) const;
  // Stations within km, nearest first.
  std::vector<NearStation> within(double lat, double lon, double km) const;

  // The catalogue of the system's tide data and the data folder's "tides" folder, loaded once.
  static const TideCatalogue& shared();
  // Drops the shared catalogue so that the next shared() reads the files again (tests, new files).
  static void resetShared();
  // Counts the loads of the shared catalogue, so that what was said about one load is not repeated.
  static int sharedGeneration();
  // Where shared() looks: NEMBO_TIDE_SYSTEM_DIR (default /usr/share/xtide) and GetDataPath()/tides.
  static QStringList defaultFiles();

private:
  bool loadFile(const QString& path);
  std::vector<Station> stations_;
  std::vector<TideFile> files_;
  QStringList problems_;
};

// Great-circle distance in kilometres.
double DistanceKm(double lat1, double lon1, double lat2, double lon2);

}  // namespace tides
