// Frozen copy of the per-day path; do not "improve" it, it is what the fast path is checked against.
#include "AlmanacReference.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "common/mMain.h"

namespace reference {



// trunc cuts towards zero, so a negative x leaves a negative remainder, and adding 1 brings it
// into the cycle: -0.25 gives 0.75.
double FracPart(double x) {
  double r = x - std::trunc(x);
  if (r < 0) r = r + 1;
  return r;
}

// The literal factor, not pi/180 computed at run time.
double SinDeg(double a) { return std::sin(a * 0.0174532925199433); }
double CosDeg(double a) { return std::cos(a * 0.0174532925199433); }

int32_t ModifiedJulianDate(int16_t year16, int16_t month16, int16_t day16) {
  int32_t year = year16, month = month16;
  const int32_t day = day16;
  // The date as one number, yyyymmdd, taken before year and month are shifted below because the
  // calendar choice needs the real date.
  const double a = 10000.0 * year + 100.0 * month + day;
  // The calendar has no year 0, so -1 becomes 0 and the year arithmetic runs without a gap.
  if (year < 0) year = year + 1;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (month <= 2) {
    month = month + 12;
    year = year - 1;
  }
  // The leap days. Adding 4716 keeps the Julian dividend positive for early years, since integer
  // division cuts towards zero.
  int32_t b;
  if (a <= 15821004.1)
    b = (year + 4716) / 4 - 2 - 1179;
  else
    b = year / 400 - year / 100 + year / 4;
  // For 2000-01-01 the year is 1999, the month 13 and b 484: 729635 - 679004 + 484 + 428 + 1 =
  // 51544.
  return 365 * year - 679004 + b + static_cast<int32_t>(std::trunc(30.6001 * (month + 1))) + day;
}

int32_t JulianDayNumber(const QDate& date) {
  const int64_t Y = date.year(), M = date.month(), D = date.day();
  // k is -1 for January and February and 0 for the other months; this relies on division cutting
  // towards zero. 2000-01-01 gives 2451545.
  const int64_t k = (M - 14) / 12;
  return static_cast<int32_t>(D - 32075 + 1461 * (Y + 4800 + k) / 4 + 367 * (M - 2 - 12 * k) / 12 -
                              3 * ((Y + 4900 + k) / 100) / 4);
}

// Splits the moment into its 0h UT and the hours since, because the polynomial holds for 0h and
// the hours then run at the sidereal rate. The polynomial is in seconds, hence the 3600; 15
// degrees of longitude make one hour.
double LocalSiderealTime(double mjd, double lonWest) {
  const double mjd0 = std::trunc(mjd);
  const double ut = (mjd - mjd0) * 24;
  const double t = (mjd0 - 51544.5) / 36525;
  const double gmst = 6.697374558 + 1.0027379093 * ut + (8640184.812866 + (0.093104 - 0.0000062 * t) * t) * t / 3600;
  return 24 * FracPart((gmst - lonWest / 15) / 24);
}

int32_t RoundToClock(double ut) {
  // Rounding to whole minutes before taking the hour lets the carry reach the hour: 5.995 becomes
  // 6.0 and gives 600, where splitting first would give 560.
  ut = std::floor(ut * 60 + 0.5) / 60;
  const double h = std::floor(ut);
  // The second rounding removes the residue of dividing by 60, which could otherwise cut a minute.
  const double m = std::floor((ut - h) * 60 + 0.5);
  return static_cast<int32_t>(std::floor(h * 100 + m));
}

QString FormatClock(int32_t n) {
  // The pattern "0000": at least four digits, a minus sign in front of them.
  QString s = n < 0 ? QStringLiteral("-") + QString::number(-static_cast<int64_t>(n)).rightJustified(4, QLatin1Char('0'))
                    : QString::number(n).rightJustified(4, QLatin1Char('0'));
  return s.left(2) + QLatin1Char(':') + s.right(2);
}

namespace {
// The whole-number value of a stored text, as the stored-number conversions read it.
int32_t WholeValue(const QString& text) { return ToInt32(text); }

QString LastTwo(const QString& s) { return s.right(2); }
}  // namespace

// "6:45" gives 6.75. Without a colon p is -1, so the hour text is empty and the minutes are read
// from the first two characters.
float ParseHours(const QString& text) {
  const qsizetype p = text.indexOf(QLatin1Char(':'));
  const int32_t h = WholeValue(text.left(p < 0 ? 0 : p));
  const int32_t m = WholeValue(text.mid(p + 1, 2));
  return static_cast<float>(h + m / 60.0);
}

QString FormatHours(float x) {
  const float whole = std::trunc(x);
  const QString hh = LastTwo(QStringLiteral("0") + QString::number(static_cast<int64_t>(whole)));
  // Narrowing to float before the cut can lift a product just under a whole minute to that minute,
  // so this cast can decide the digits.
  const float f = static_cast<float>(std::fabs(x - whole) * 60.0);  // x - whole is exact in float
  const QString mm = LastTwo(QStringLiteral("0") + QString::number(static_cast<int64_t>(std::trunc(f))));
  return hh + QLatin1Char(':') + mm;
}

// The month must have 31 days, as March and October do. For others the date is invalid, addDays
// keeps it invalid, and the loop would not end.
QDate LastSundayOf(int year, int month) {
  // There is no year 0 in the calendar of QDate: the year before 1 is -1.
  if (year <= 0) year = year - 1;
  QDate d(year, month, 31);
  while (d.dayOfWeek() != Qt::Sunday) d = d.addDays(-1);
  return d;
}

DstGmt AdjustGmtForDst(double gmt, const QString& dstFlag, double latitude, const QDate& date) {
  DstGmt r{gmt, false, false, false};
  // Only the text "1" turns daylight saving on; anything else returns the difference unchanged
  // with no change days.
  if (dstFlag != QLatin1String("1")) return r;
  const int Y = date.year();
  QDate start, end;
  // North of the equator the period lies within one year. Elsewhere, latitude 0 included, it spans
  // New Year, so January to March belong to the period begun last October, and later months are
  // compared with the one starting this October.
  if (latitude > 0) {
    start = LastSundayOf(Y, 3);
    end = LastSundayOf(Y, 10);
  } else if (date.month() <= 3) {
    end = LastSundayOf(Y, 3);
    start = LastSundayOf(Y - 1, 10);
  } else {
    end = LastSundayOf(Y + 1, 3);
    start = LastSundayOf(Y, 10);
  }
  // Both change days count as inside, so their whole day is computed with the extra hour;
  // CorrectForDst then takes it back from the times on the wrong side.
  if (start <= date && date <= end) {
    r.gmt = static_cast<float>(static_cast<float>(gmt) + 1.0f);
    r.adjusted = true;
  }
  r.startsToday = (date == start);
  r.endsToday = (date == end);
  return r;
}

QString ShiftBackOneHour(const QString& text) {
  // "06:05" becomes "05:05": only the hour is recomputed, while right(3) keeps the colon and
  // minutes.
  const int32_t h = WholeValue(text.left(2)) - 1;
  if (h < 0) return kEmptyTime;
  return LastTwo(QStringLiteral("0") + QString::number(h)) + text.right(3);
}




namespace {
// The series are fitted with these literals; keep them as written.
constexpr double kPi2 = 6.283185307;
// Arcseconds per radian; the series below sum arcseconds.
constexpr double kArc = 206264.8062;
constexpr double kCosEps = 0.91748;
constexpr double kSinEps = 0.39778;

// Turns a unit vector from ecliptic to equatorial axes. The rotation is about the x axis, so x
// stays as it is. The vector must have length 1, because rho is derived from z alone.
Equatorial FromEcliptic(double x, double v, double w) {
  const double y = kCosEps * v - kSinEps * w;
  const double z = kSinEps * v + kCosEps * w;
  const double rho = std::sqrt(1 - z * z);
  Equatorial e;
  e.dec = (360 / kPi2) * std::atan(z / rho);
  // Half-angle form: 48 instead of 24 doubles the arctangent, which covers the full circle without
  // a quadrant test. The result runs from -12 to 12 hours, so negatives get 24 added.
  e.ra = (48 / kPi2) * std::atan(y / (x + rho));
  if (e.ra < 0) e.ra = e.ra + 24;
  return e;
}
}  // namespace

Equatorial MoonPosition(double T) {
  using std::sin;
  // L0 stays in revolutions, while the four angles after it are in radians for the sines.
  const double L0 = FracPart(0.606433 + 1336.855225 * T);
  const double l = kPi2 * FracPart(0.374897 + 1325.55241 * T);
  const double ls = kPi2 * FracPart(0.993133 + 99.997361 * T);
  const double D = kPi2 * FracPart(0.827361 + 1236.853086 * T);
  const double F = kPi2 * FracPart(0.259086 + 1342.227825 * T);

  // Periodic corrections to the longitude, in arcseconds.
  const double dL = 22640 * sin(l) - 4586 * sin(l - 2 * D) + 2370 * sin(2 * D) + 769 * sin(2 * l) -
                    668 * sin(ls) - 412 * sin(2 * F) - 212 * sin(2 * l - 2 * D) - 206 * sin(l + ls - 2 * D) +
                    192 * sin(l + 2 * D) - 165 * sin(ls - 2 * D) - 125 * sin(D) - 110 * sin(l + ls) +
                    148 * sin(l - ls) - 55 * sin(2 * F - 2 * D);
  const double S = F + (dL + 412 * sin(2 * F) + 541 * sin(ls)) / kArc;
  const double h = F - 2 * D;
  const double N = -526 * sin(h) + 44 * sin(l + h) - 31 * sin(h - l) - 23 * sin(ls + h) + 11 * sin(h - ls) -
                   25 * sin(F - 2 * l) + 21 * sin(F - l);

  // 1296000 arcseconds make a revolution, so dL can be added to L0 before the whole turns are
  // dropped.
  const double lambda = kPi2 * FracPart(L0 + dL / 1296000);
  const double beta = (18520 * sin(S) + N) / kArc;

  const double cb = std::cos(beta);
  const double x = cb * std::cos(lambda);
  const double v = cb * std::sin(lambda);
  const double w = std::sin(beta);
  return FromEcliptic(x, v, w);
}

// Same method as for the Moon, but with ecliptic latitude taken as zero, so the rotation to y and
// z keeps only its longitude terms.
Equatorial SunPosition(double T) {
  const double M = kPi2 * FracPart(0.993133 + 99.997361 * T);
  const double DL = 6893 * std::sin(M) + 72 * std::sin(2 * M);
  // M goes back to revolutions here, to be added to the other terms in that unit.
  const double L = kPi2 * FracPart(0.7859453 + M / kPi2 + (6191.2 * T + DL) / 1296000);
  const double sl = std::sin(L);
  const double x = std::cos(L);
  const double y = kCosEps * sl;
  const double z = kSinEps * sl;
  const double rho = std::sqrt(1 - z * z);
  Equatorial e;
  e.dec = (360 / kPi2) * std::atan(z / rho);
  e.ra = (48 / kPi2) * std::atan(y / (x + rho));
  if (e.ra < 0) e.ra = e.ra + 24;
  return e;
}




// Any object but 1 uses the Sun's position; twilight differs only in the threshold that
// RiseSetSearch subtracts. The sine and cosine of the latitude are passed in because they stay the
// same through a search.
double SinAltitude(int object, double mjd0, double hour, double lonWest, double cosPhi, double sinPhi) {
  const double mjd = mjd0 + hour / 24;
  const double T = (mjd - 51544.5) / 36525;
  const Equatorial p = object == 1 ? MoonPosition(T) : SunPosition(T);
  // The hour angle in degrees: sidereal time less right ascension, at 15 degrees an hour.
  const double tau = 15 * (LocalSiderealTime(mjd, lonWest) - p.ra);
  return SinDeg(p.dec) * sinPhi + cosPhi * CosDeg(p.dec) * CosDeg(tau);
}

// Solves y = a*x*x + b*x + k. Samples -1, 0.5 and 1 give a = -0.5, b = 1 and k = 0.5, so the roots
// are about -0.414 and 2.414 and nz is 1.
QuadFit FitQuadratic(double ym, double y0, double yp) {
  QuadFit q{0, 0, 0, 0, 0};
  const double a = 0.5 * (ym + yp) - y0;
  const double b = 0.5 * (yp - ym);
  const double k = y0;
  q.xe = -b / (2 * a);
  q.ye = (a * q.xe + b) * q.xe + k;
  const double dis = b * b - 4 * a * k;
  if (dis > 0) {
    const double dx = 0.5 * std::sqrt(dis) / std::fabs(a);
    q.z1 = q.xe - dx;
    q.z2 = q.xe + dx;
    // The interval test is made in single precision.
    if (static_cast<float>(std::fabs(q.z1)) <= 1) q.nz = q.nz + 1;
    if (static_cast<float>(std::fabs(q.z2)) <= 1) q.nz = q.nz + 1;
    // Moves the right-hand root into z1 when the left one lies before the interval, since callers
    // read z1 when nz is 1. Roots -1.5 and 0.5 leave 0.5 there.
    if (static_cast<float>(q.z1) < -1) q.z1 = q.z2;
  }
  return q;
}

// Walks the local day in two-hour windows centred on hours 1, 3, up to 23, fits a parabola to the
// altitude less its threshold in each, and takes the zero crossings as events. It stops early once
// it has both a rise and a set.
RiseSetPair RiseSetSearch(int object, double latitude, double longitude, double gmt, int16_t year,
                          int16_t month, int16_t day) {
  // Reference altitudes: Moon +8', Sun -50', nautical twilight -12 degrees.
  const double sinh0Table[4] = {0, SinDeg(8.0 / 60), SinDeg(-50.0 / 60), SinDeg(-12)};
  const double lonWest = -longitude;
  const double phi = latitude;
  const double z = gmt / 24;
  // Local midnight in UT: a difference of -5 gives z = -5/24, so mjd0 lies five hours after 0h UT.
  const double mjd0 = ModifiedJulianDate(year, month, day) - z;
  const double sinPhi = SinDeg(phi);
  const double cosPhi = CosDeg(phi);
  const double sinh0 = sinh0Table[object];

  int hour = 1;
  double ym = SinAltitude(object, mjd0, 0, lonWest, cosPhi, sinPhi) - sinh0;
  // The state at local midnight decides between "up" and "down" if no crossing turns up.
  const bool above = static_cast<float>(ym) > 0;
  bool rise = false, set = false;
  double utrise = 0, utset = 0;
  do {
    const double y0 = SinAltitude(object, mjd0, hour, lonWest, cosPhi, sinPhi) - sinh0;
    const double yp = SinAltitude(object, mjd0, hour + 1, lonWest, cosPhi, sinPhi) - sinh0;
    const QuadFit q = FitQuadratic(ym, y0, yp);
    if (q.nz == 1) {
      // With one crossing, the left edge tells its direction: below the threshold there means the
      // body rises.
      if (static_cast<float>(ym) < 0) {
        utrise = hour + q.z1;
        rise = true;
      } else {
        utset = hour + q.z1;
        set = true;
      }
    }
    if (q.nz == 2) {
      // With two crossings z1 is the earlier. An extremum below zero is a dip, so the body sets
      // first and rises again; otherwise it rises first.
      if (static_cast<float>(q.ye) < 0) {
        utrise = hour + q.z2;
        utset = hour + q.z1;
      } else {
        utrise = hour + q.z1;
        utset = hour + q.z2;
      }
      rise = true;
      set = true;
    }
    // The right edge of this window is the left edge of the next, which saves one position
    // calculation per step.
    ym = yp;
    hour = hour + 2;
  } while (!(hour == 25 || (rise && set)));

  RiseSetPair r;
  if (!rise && !set) {
    r.rise = r.set = above ? QStringLiteral("up") : QStringLiteral("down");
    return r;
  }
  // An event that did not happen leaves its text empty, which callers tell apart from "up" and
  // "down".
  if (rise) r.rise = FormatClock(RoundToClock(utrise));
  if (set) r.set = FormatClock(RoundToClock(utset));
  return r;
}

QString RiseSetTime(const QString& latitude, const QString& longitude, const QString& gmt,
                    const QString& eventCode, int16_t year, int16_t month, int16_t day) {
  // The first letter picks the body and the last one the event, so a plain "R" or "S" falls
  // through to the Sun.
  const int object = eventCode.startsWith(QLatin1Char('M')) ? 1 : eventCode.startsWith(QLatin1Char('N')) ? 3 : 2;
  const double lon = ToNumber(longitude);
  const double lat = ToNumber(latitude);
  const double g = ToNumber(gmt);
  const RiseSetPair p = RiseSetSearch(object, lat, lon, g, year, month, day);
  if (p.rise == QLatin1String("up") || p.rise == QLatin1String("down")) return p.rise;
  if (eventCode.endsWith(QLatin1Char('R'))) return p.rise;
  if (eventCode.endsWith(QLatin1Char('S'))) return p.set;
  return QString();
}




namespace {
// The first three constants are in days, the last three in hours.
constexpr double kLunarCycle = 29.53058;
constexpr double kPhaseOffset = 4.867;
constexpr double kLookBack = 0.25;
constexpr double kMajorGap = 12.4167;
constexpr double kLatestMajor = 24.0167;
constexpr double kMinorGap = 6.2083;

// Maps the fraction of a cycle linearly: 0 gives -100, 0.5 gives 0 and 0.75 gives 50. The absolute
// value therefore falls to 0 at mid-cycle and climbs again.
double SignedPhase(double x) { return ((x - std::trunc(x)) * 2 - 1) * 100; }
}  // namespace

LunarPhase LunarPhasePercent(const QDate& date) {
  // Around 2.45 million a float has steps of 0.25, so the half day survives the narrowing.
  const float day = static_cast<float>(JulianDayNumber(date) - 0.5);
  const double x1 = (day + kPhaseOffset) / kLunarCycle;
  const double p1 = SignedPhase(x1);
  const double x0 = (day + kPhaseOffset - kLookBack) / kLunarCycle;
  const double p0 = SignedPhase(x0);

  float percentage = static_cast<float>(RoundHalfEven(std::fabs(p1) * 100) / 100);
  if (percentage > 100) percentage = std::fabs(static_cast<float>(percentage - 200.0f));
  // The value six hours earlier is cut to a whole percent. The phase moves about 1.69 points in
  // that time, more than the cut can take, so away from the turning points the comparison gives
  // the right direction.
  float previous = static_cast<float>(std::trunc(std::fabs(p0)));
  if (previous > 100) previous = std::fabs(static_cast<float>(previous - 200.0f));
  return {percentage, previous < percentage};
}

Rating RatePrediction(float percentage, bool waxing) {
  // Single-precision bounds: every two-decimal percentage falls in exactly one row.
  struct Row {
    float lo, hi;
    int waxing, waning;  // stars
  };
  static const Row rows[] = {
      {0.0f, 6.78f, 3, 2},     {6.79f, 20.34f, 4, 2},  {20.35f, 27.12f, 4, 3},
      {27.13f, 33.9f, 3, 3},   {33.91f, 40.68f, 2, 2}, {40.69f, 74.58f, 1, 1},
      {74.59f, 88.14f, 2, 2},  {88.15f, 94.92f, 4, 4}, {94.93f, 100.0f, 3, 3},
  };
  static const char* const words[] = {"", "Poor", "Fair", "Good", "Best"};
  for (const Row& r : rows) {
    // Both bounds are inclusive and neighbouring rows lie 0.01 apart, so the input must already be
    // rounded to two decimals; 6.785 would match no row.
    if (percentage >= r.lo && percentage <= r.hi) {
      // The number of stars is also the index of the word, hence the blank entry 0. A waxing 20.0
      // gives "Best" and four stars, a waning one "Fair" and two.
      const int n = waxing ? r.waxing : r.waning;
      return {QString::fromLatin1(words[n]), QString(n, QLatin1Char('*'))};
    }
  }
  return {};  // only for a percentage outside 0..100
}

QString TransitFromRiseSet(const QString& r, const QString& s) {
  const float hr = ParseHours(r);
  const float hs = ParseHours(s);
  float x;
  if (hr <= hs) {
    x = (hr + hs) / 2;
  } else {
    // The Moon rose after it set: midpoint of yesterday's rise and today's set.
    const float q = 24 - hr;
    const float sum = q + hs;
    const float half = sum / 2;
    x = half - q;
    // The midpoint can fall before midnight: rise 14:00 and set 02:00 give -4, which becomes 20.
    if (x < 0) x = x + 24;
  }
  return FormatHours(x);
}

QString OppositeTransit(const QString& major1) {
  const float t = ParseHours(major1);
  float x;
  // Goes back by the gap if that stays in the day, else forward: 18:00 gives "05:34" and 10:00
  // gives "22:25".
  if (t - kMajorGap > 0) {
    x = static_cast<float>(t - kMajorGap);
  } else {
    x = static_cast<float>(t + kMajorGap);
    // 12:00 would land at 24.4167, in the next day, so there is no second period. A sum barely
    // past 24 is still accepted and wrapped: 11:35 gives "00:00".
    if (x > kLatestMajor) return kEmptyTime;
    if (x > 24) x = x - 24;
  }
  return FormatHours(x);
}

MinorPair MinorPeriods(const QString& major1, const QString& major2) {
  const double d = kMinorGap;
  const float t1 = ParseHours(major1);
  float m1, m2;
  // When both majors exist, major1 must be the earlier. The minors precede each major, as 10:00
  // and 22:25 give "03:47" and "16:12"; if the first would fall before midnight, they lie on both
  // sides of major2 instead.
  if (major2 != kEmptyTime) {
    const float t2 = ParseHours(major2);
    if (t1 - d >= 0) {
      m1 = static_cast<float>(t1 - d);
      m2 = static_cast<float>(t2 - d);
    } else {
      m1 = static_cast<float>(t2 - d);
      m2 = static_cast<float>(t2 + d);
    }
  } else {
    m1 = static_cast<float>(t1 - d);
    m2 = static_cast<float>(t1 + d);
  }
  // Checks the text after formatting, not the raw number. A second major at 18.5 puts m2 at
  // 24.7083, written "24:42" and so replaced by the empty time.
  auto text = [](float v) {
    const QString s = FormatHours(v);
    const float back = ParseHours(s);
    return (back < 0 || back > 24) ? kEmptyTime : s;
  };
  return {text(m1), text(m2)};
}

SolunarTimes SolunarPeriods(const QString& rise, const QString& set, const QString& previousRise,
                            const QString& nextSet) {
  // A missing event is borrowed from the neighbouring day, so the midpoint still has two ends.
  const QString r = rise == kEmptyTime ? previousRise : rise;
  const QString s = set == kEmptyTime ? nextSet : set;
  auto is = [](const QString& v, std::initializer_list<const char*> words) {
    for (const char* w : words)
      if (v == QLatin1String(w)) return true;
    return false;
  };
  // Tested after the borrowing, since the neighbouring day may have no clock time either.
  if (is(s, {"up", "down", "rises", "sets", ""}) || is(r, {"up", "down", "never", ""}) || r == kEmptyTime ||
      s == kEmptyTime)
    return {kEmptyTime, kEmptyTime, kEmptyTime, kEmptyTime};
  SolunarTimes t;
  t.major1 = TransitFromRiseSet(r, s);
  t.major2 = OppositeTransit(t.major1);
  // Text order equals time order for "hh:mm", and ":" sorts after the digits, so an empty major
  // moves to major2, where MinorPeriods looks for it.
  if (QString::compare(t.major2, t.major1, Qt::CaseSensitive) < 0) std::swap(t.major1, t.major2);
  const MinorPair m = MinorPeriods(t.major1, t.major2);
  t.minor1 = m.minor1;
  t.minor2 = m.minor2;
  return t;
}




DayMoon DayMoonPhase(const QDate& date) {
  const LunarPhase p = LunarPhasePercent(date);
  DayMoon m;
  m.percent = static_cast<int>(RoundHalfEven(p.percentage));
  m.waxing = p.waxing;
  m.moonPhase = (p.waxing ? QString() : QStringLiteral("-")) + QString::number(m.percent);
  // Rates the two-decimal percentage, not the whole one: 6.78 waxing gets three stars, but rounded
  // to 7 it would get four.
  m.prediction = static_cast<int>(RatePrediction(p.percentage, p.waxing).stars.size()) - 1;
  return m;
}

namespace {
bool IsWord(const QString& v) {
  return v.isEmpty() || v == QLatin1String("up") || v == QLatin1String("down");
}

// The hour of a clock text, or -1 when its first two characters are not a number.
int HourOf(const QString& v) {
  bool ok = false;
  const int h = v.left(2).toInt(&ok);
  return ok ? h : -1;
}

// On the days the clocks change, times on the wrong side of the change go back an hour.
void CorrectForDst(QString& v, bool clockTime, const DstGmt& g) {
  // This guard matters because HourOf gives -1 for words, which would pass the h < 2 test on a
  // start day.
  if (!clockTime) return;
  const int h = HourOf(v);
  // The whole day was computed with the extra hour, so hours 0 and 1 on the first day and those
  // from 4 on the last lose it: "18:20" becomes "17:20".
  if ((h < 2 && g.startsToday) || (h > 3 && g.endsToday)) v = ShiftBackOneHour(v);
}

// The day's GMT difference as the rise and set search reads it: the location's own text,
// or the single-precision sum written as a single is written.
QString GmtText(const QString& gmt, const DstGmt& g) {
  // Seven digits hide the single-precision error: 5.1 + 1 is written "6.1" and read back as
  // exactly that number.
  return g.adjusted ? QString::number(static_cast<double>(static_cast<float>(g.gmt)), 'g', 7) : gmt;
}

struct DayContext {
  QString lat, lon, gmt, dst;
  double latitude, longitude, gmtValue;
};

// Overwrites g with the settings of the given day, which CorrectForDst needs for the times found
// here.
RiseSetPair Search(const DayContext& c, int object, const QDate& day, DstGmt& g) {
  g = AdjustGmtForDst(c.gmtValue, c.dst, c.latitude, day);
  const double gmt = ToNumber(GmtText(c.gmt, g));
  return RiseSetSearch(object, c.latitude, c.longitude, gmt, static_cast<int16_t>(day.year()),
                       static_cast<int16_t>(day.month()), static_cast<int16_t>(day.day()));
}
}  // namespace

DayTimes DayRiseSet(const QString& lat, const QString& lon, const QString& gmt, const QString& dst, const QDate& date) {
  const DayContext c{lat, lon, gmt, dst, ToNumber(lat), ToNumber(lon), ToNumber(gmt)};
  const QDate prev = date.addDays(-1), next = date.addDays(1);

  // Shared by all the searches, so each neighbouring day's time must be corrected before the next
  // search replaces it. The last two searches are for the same date and can share one result.
  DstGmt g;
  QString previousRise = Search(c, 1, prev, g).rise;
  CorrectForDst(previousRise, previousRise != kEmptyTime && HourOf(previousRise) >= 0, g);
  QString nextSet = Search(c, 1, next, g).set;
  CorrectForDst(nextSet, nextSet != kEmptyTime && HourOf(nextSet) >= 0, g);

  const RiseSetPair sun = Search(c, 2, date, g);
  const RiseSetPair moon = Search(c, 1, date, g);
  QString sunRise = sun.rise, sunSet = sun.set, moonRise = moon.rise, moonSet = moon.set;
  // Done before the correction and the word tests, so a missing moon event counts as an empty
  // time.
  if (moonRise.isEmpty()) moonRise = kEmptyTime;
  if (moonSet.isEmpty()) moonSet = kEmptyTime;
  for (QString* v : {&sunRise, &sunSet, &moonRise, &moonSet}) CorrectForDst(*v, *v != kEmptyTime && !IsWord(*v), g);

  DayTimes t;
  if (IsWord(sunRise)) {
    t.sunRise = QStringLiteral("never");
    // The two boxes read together: "never" and "sets" for a Sun that stays up, "never" and "rises"
    // for one that stays down.
    t.sunSet = sunRise == QLatin1String("up") ? QStringLiteral("sets") : QStringLiteral("rises");
  } else {
    t.sunRise = sunRise;
    t.sunSet = sunSet;
  }
  if (moonRise == QLatin1String("up") || moonRise == QLatin1String("down")) {
    t.moonRise = QStringLiteral("never");
    t.moonSet = moonRise == QLatin1String("up") ? QStringLiteral("sets") : QStringLiteral("rises");
  } else {
    t.moonRise = moonRise;
    t.moonSet = moonSet;
  }

  // Gets the search results rather than the display words; "up" or "down" here yields four empty
  // periods.
  const SolunarTimes s = SolunarPeriods(moonRise, moonSet, previousRise, nextSet);
  auto ordered = [](const QString& a, const QString& b, QString& first, QString& second) {
    // ":" sorts after the digits, so an empty period goes second.
    const bool swap = QString::compare(b, a, Qt::CaseSensitive) < 0;
    first = swap ? b : a;
    second = swap ? a : b;
  };
  ordered(s.major1, s.major2, t.major1, t.major2);
  ordered(s.minor1, s.minor2, t.minor1, t.minor2);
  return t;
}

DayValues DayAlmanac(const QString& lat, const QString& lon, const QString& gmt, const QString& dst, const QDate& date) {
  const DayMoon m = DayMoonPhase(date);
  const DayTimes t = DayRiseSet(lat, lon, gmt, dst, date);
  // Filled by position, so this order must follow the members of DayValues.
  return {t.sunRise, t.sunSet, t.moonRise, t.moonSet, m.moonPhase, QString::number(m.prediction),
          t.major1, t.major2, t.minor1, t.minor2};
}

}  // namespace reference
