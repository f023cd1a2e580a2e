#pragma once
// The calculated values of one day of a log entry: moon phase, prediction, sun and moon
// rise and set, and the solunar periods, as the entry editor shows them.
#include <QDate>
#include <QString>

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
