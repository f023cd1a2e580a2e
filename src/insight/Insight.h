#pragma once
// Finding entries and counting what went with good fishing. Works on typed entries
// only; the windows and nembo-stats present the results.
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "store/Values.h"

namespace insight {

// ---- finding ----

// A text without case and accents, for matching ("Pāua" and "paua" alike).
QString Fold(const QString& text);

// Every text of an entry as the user reads it (dates, times, the location's name, the
// coded values' texts, species, bait, methods, observations...), folded.
QString SearchText(const LogEntry& e, const QString& locationName);

// The typed words; an entry matches when each word appears somewhere in its texts.
class Matcher {
 public:
  explicit Matcher(const QString& typed = {});
  bool IsEmpty() const { return words_.isEmpty(); }
  bool Matches(const QString& foldedText) const;

 private:
  QStringList words_;
};

// True when the entry's start date lies between from and to (either may be invalid,
// leaving that side open). An entry whose date does not read is outside any range.
bool InDateRange(const LogEntry& e, const QDate& from, const QDate& to);

// ---- statistics ----

struct Place;
using Places = QHash<QString, Place>;

// Which entries are in view: those matching the typed text, in the date range and, when
// locNo is set, of that location.
struct Query {
  QString text;
  QDate from, to;
  QString locNo;
};

enum class Factor {
  MoonPhase, Prediction, MajorPeriod, MinorPeriod, TideStart, TideEnd, StartTime, Month, Season,
  Weather, WindStrength, WindDir, WaterClarity, AirPressure, Location, Species, Bait, Method
};

struct FactorDef {
  Factor factor;
  const char* id;  // for nembo-stats --by
  const char* title;  // as the window shows it
};
const QVector<FactorDef>& Factors();
std::optional<Factor> FactorById(const QString& id);
QString FactorTitle(Factor f);

// What the statistics need to know of a location.
struct Place {
  QString name;
  std::optional<double> latitude;
};
// by LocNo
Places PlacesOf(const QVector<Location>& locations);

inline const char* const kNotSet = "Not Set";
constexpr int kTooFew = 3;  // fewer trips than this are too few to judge

struct ValueRow {
  QString value;
  int trips = 0;
  int rated = 0;  // trips with a fishing action
  double meanAction = 0;  // 0 Slow .. 3 Hot!, over the rated trips
  double goodShare = 0;  // share of rated trips that were Good or Hot!, 0..1
  bool tooFew() const { return trips < kTooFew; }
};

struct FactorTable {
  Factor factor = Factor::MoonPhase;
  QVector<ValueRow> rows;  // in the factor's own order, "Not Set" last
  int trips = 0;  // entries counted
};

FactorTable Compute(Factor factor, const QVector<LogEntry>& entries, const Places& places);
QVector<LogEntry> Select(const QVector<LogEntry>& entries, const Places& places, const Query& q);

// The value (or, for the line factors, values) an entry counts under.
QStringList ValuesOf(Factor factor, const LogEntry& e, const Places& places);

// The moon phase's name from its signed percentage, or empty when it does not read.
QString MoonPhaseName(const LogEntry& e);
QString MoonPhaseHelp();

// ---- does the prediction work? ----

struct Correlation {
  double rho = 0;
  bool defined = false;  // false with fewer than two trips or no variation
  int trips = 0;
};
Correlation Spearman(const QVector<double>& x, const QVector<double>& y);

struct CrossTable {
  QString title;  // "Prediction", ...
  QStringList rowLabels;
  QStringList columnLabels;  // the fishing action: Slow, Fair, Good, Hot!
  QVector<QVector<int>> counts;  // [row][column]
  Correlation correlation;
  QString sentence;  // what the numbers show, in plain words
};

// Prediction, moon (distance from full or new) and overlap with a major period, each
// against the fishing action.
QVector<CrossTable> CrossTables(const QVector<LogEntry>& entries);

// ---- output ----

QString ToCsv(const FactorTable& t);
QString ToText(const FactorTable& t);
QString MeanText(const ValueRow& r);  // "" when no trip was rated
QString ShareText(const ValueRow& r);  // percent, "" when no trip was rated
QString NothingYet();

}  // namespace insight
