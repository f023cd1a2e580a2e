#pragma once
// Calendar and clock primitives of the astronomy routines.
#include <QDate>
#include <QString>
#include <cmath>
#include <cstdint>

// Inline: these run a few dozen times for every hourly sample of a search.
inline double FracPart(double x) {
  double r = x - std::trunc(x);
  if (r < 0) r = r + 1;
  return r;
}
// The literal factor, not pi/180 computed at run time.
inline double SinDeg(double a) { return std::sin(a * 0.0174532925199433); }
inline double CosDeg(double a) { return std::cos(a * 0.0174532925199433); }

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
