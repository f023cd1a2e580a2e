#pragma once
// The day calculation as it was before the almanac learned to share work between days:
// every search done afresh from the texts. Kept unchanged as the oracle the faster path
// must match byte for byte, and as the benchmarks' baseline.
#include <QDate>
#include <QString>
#include <cstdint>

namespace reference {
// Calendar and clock primitives of the astronomy routines.

double FracPart(double x);
double SinDeg(double a);
double CosDeg(double a);

// MJD of 0h UT of the date; Julian calendar up to 1582-10-04, Gregorian after.
int32_t ModifiedJulianDate(int16_t year, int16_t month, int16_t day);
// Whole-number Julian day of the date (proleptic Gregorian).
int32_t JulianDayNumber(const QDate& date);
// Local mean sidereal time in hours; lonWest is positive towards the west.
double LocalSiderealTime(double mjd, double lonWest);

// Decimal hours to an hhmm number, to the nearest minute (24 hours gives 2400).
int32_t RoundToClock(double ut);
// hhmm number to "hh:mm".
QString FormatClock(int32_t n);
// "h:mm" or "hh:mm" to decimal hours in single precision.
float ParseHours(const QString& text);
// Decimal hours to "hh:mm", minutes truncated.
QString FormatHours(float x);

QDate LastSundayOf(int year, int month);

struct DstGmt {
  double gmt;         // the GMT difference to use that day
  bool startsToday;
  bool endsToday;
  bool adjusted;      // true when gmt is the single-precision sum gmt + 1
};
DstGmt AdjustGmtForDst(double gmt, const QString& dstFlag, double latitude, const QDate& date);

// "hh:mm" one hour earlier; the empty time ":" for a time in hour 00.
QString ShiftBackOneHour(const QString& text);

// The empty time: a time field that holds no time.
inline const QString kEmptyTime = QStringLiteral(":");

// Low-precision apparent geocentric positions of the Moon and the Sun.

struct Equatorial {
  double ra;   // right ascension, hours [0, 24)
  double dec;  // declination, degrees
};

// T: Julian centuries of 36525 days from MJD 51544.5.
Equatorial MoonPosition(double T);
Equatorial SunPosition(double T);

// Rise and set of the Sun and the Moon on a local calendar day.

// Sine of the altitude of object (1 Moon, 2 Sun, 3 Sun for nautical twilight) at the local
// hour after mjd0 (the UT of local midnight); lonWest positive towards the west.
double SinAltitude(int object, double mjd0, double hour, double lonWest, double cosPhi, double sinPhi);

struct QuadFit {
  int nz;      // roots within [-1, 1]
  double xe;   // abscissa of the extremum
  double ye;   // value of the extremum
  double z1;   // with one root inside the interval, that root
  double z2;
};
// The parabola through (-1, ym), (0, y0), (+1, yp).
QuadFit FitQuadratic(double ym, double y0, double yp);

// "hh:mm" local clock time, "up", "down", or "" when only the other event of the pair
// happens that day. eventCode: "R"/"S" Sun, "MR"/"MS" Moon, "NR"/"NS" nautical twilight.
// Throws RunError TypeMismatch when latitude, longitude or gmt is not a number.
QString RiseSetTime(const QString& latitude, const QString& longitude, const QString& gmt,
                    const QString& eventCode, int16_t year, int16_t month, int16_t day);

// Both answers of one search, for callers that want the rise and the set of the same body.
struct RiseSetPair {
  QString rise;  // as RiseSetTime with event "R"
  QString set;   // as RiseSetTime with event "S"
};
RiseSetPair RiseSetSearch(int object, double latitude, double longitude, double gmt, int16_t year,
                          int16_t month, int16_t day);

// Moon phase, the fishing prediction rating and the solunar major and minor periods.

struct LunarPhase {
  float percentage;  // 0..100, two decimals
  bool waxing;
};
LunarPhase LunarPhasePercent(const QDate& date);

struct Rating {
  QString word;   // "Poor", "Fair", "Good", "Best"
  QString stars;  // "*" .. "****"; the prediction code is its length minus one
};
Rating RatePrediction(float percentage, bool waxing);

struct SolunarTimes {
  QString major1, major2, minor1, minor2;
};
// rise and set of the day (":" when the day has none), the previous day's rise and the
// next day's set as RiseSetTime gives them.
SolunarTimes SolunarPeriods(const QString& rise, const QString& set, const QString& previousRise,
                            const QString& nextSet);
QString TransitFromRiseSet(const QString& r, const QString& s);
QString OppositeTransit(const QString& major1);
struct MinorPair {
  QString minor1, minor2;
};
MinorPair MinorPeriods(const QString& major1, const QString& major2);

// The calculated values of one day of a log entry: moon phase, prediction, sun and moon
// rise and set, and the solunar periods, as the entry editor shows them.

// Moon phase and prediction of a day (needs no location).
struct DayMoon {
  int percent;        // whole percentage lit, 0..100, half-to-even rounded
  bool waxing;
  QString moonPhase;  // the MoonPhase field text: "45" or "-45" (a waning 0 is "-0")
  int prediction;     // code 0..3
};
DayMoon DayMoonPhase(const QDate& date);

// Sun, moon and solunar texts of a day, as they go into the boxes txtSunRise, txtSunSet,
// txtMoonRise, txtMoonSet, txtMajor1, txtMajor2, txtMinor1, txtMinor2: previous-day moonrise
// and next-day moonset, the daylight-saving day corrections, the "never"/"sets"/"rises"
// mapping, the empty time ":" and the ordering of the periods all applied.
// lat, lon, gmt are the texts a location holds; dst is its LocDST text.
// Throws RunError (common/mErrors.h, ErrNo::TypeMismatch) when lat, lon or gmt is not a number
// (including empty: callers check emptiness first and show their own message).
struct DayTimes {
  QString sunRise, sunSet, moonRise, moonSet, major1, major2, minor1, minor2;
};
DayTimes DayRiseSet(const QString& lat, const QString& lon, const QString& gmt, const QString& dst, const QDate& date);

// Both together, the ten texts in the almanac's column order.
struct DayValues {
  QString sunRise, sunSet, moonRise, moonSet, moonPhase, prediction, major1, major2, minor1, minor2;
};
DayValues DayAlmanac(const QString& lat, const QString& lon, const QString& gmt, const QString& dst, const QDate& date);

}  // namespace reference
