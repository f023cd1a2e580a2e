#pragma once
// Harmonic tide prediction for one station: heights, and high and low waters to the second.
// Times are Unix seconds (UTC).
#include <QString>
#include <QtGlobal>
#include <map>
#include <stdexcept>
#include <vector>

#include "TideCatalogue.h"

namespace tides {

// A prediction that cannot be made (no constants, a year outside the file); the text is for the user.
struct TideError : std::runtime_error {
  QString message;
  explicit TideError(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
};

struct TideEvent {
  qint64 utc;
  bool high;
  double height;  // station units, above the station's datum
};

struct CurvePoint {
  qint64 utc;
  double height;
};

class TidePredictor {
public:
  // Throws TideError when the station (or its reference) has no harmonic constants.
  TidePredictor(const TideCatalogue& catalogue, int station);

  const Station& station() const { return *station_; }
  // The reference station whose constants drive the prediction (the station itself if not subordinate).
  const Station& reference() const { return *reference_; }

  // High and low waters with from <= utc < to, in time order. Throws TideError for a year
  // the station's file has no constants for.
  std::vector<TideEvent> events(qint64 from, qint64 to) const;

  // Heights from..to every step seconds (both ends included). A subordinate station's curve
  // runs through its own highs and lows.
  std::vector<CurvePoint> curve(qint64 from, qint64 to, qint64 step) const;

  // Height of the reference station's harmonic curve, and its slope per hour.
  double harmonicHeight(qint64 utc) const;
  double harmonicSlope(qint64 utc) const;

private:
  struct YearTerms {
    qint64 start;               // 00:00 UTC on 1 January
    std::vector<double> amp;    // node factor x amplitude
    std::vector<double> omega;  // radians per second
    std::vector<double> phase;  // radians at the year's start
  };
  const YearTerms& terms(int year) const;
  // Where year's terms take over from the year before's: 00:00 UTC on 1 January, or a few
  // minutes later when the two years' curves disagree then on rising or falling.
  qint64 yearSwitch(int year) const;
  // The year whose terms hold at utc.
  int termsYear(qint64 utc) const;
  std::vector<TideEvent> referenceEvents(qint64 from, qint64 to) const;

  const TideCatalogue* catalogue_;
  const Station* station_;
  const Station* reference_;
  const TideFile* file_;
  mutable std::map<int, YearTerms> years_;
  mutable std::map<int, qint64> switches_;
};

// Calendar helpers in UTC.
qint64 YearStartUtc(int year);
int UtcYear(qint64 utc);
// Seconds to the nearest whole minute (half a minute up), before 1970 as after.
qint64 RoundToMinute(qint64 utc);

// Tide state codes as the entry stores them: 0 Top, 1 Run Out, 2 Bottom, 3 Run In.
// Top or Bottom within 30 minutes of a high or low; otherwise falling or rising towards the next event.
int TideStateAt(const std::vector<TideEvent>& events, qint64 utc);

// Height as text, in the units' usual precision (feet to 0.1, metres to 0.01).
QString FormatHeight(double height, const QString& units);

}  // namespace tides
