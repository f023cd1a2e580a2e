/*
 * Works out one day's values for the entry editor. The two rise and set routines read the place,
 * start an AlmanacRun at the date and take only its first Next, while DayMoonPhase needs just the
 * date. Nothing is kept between calls.
 */
#include "astro/mDay.h"

#include <cmath>

#include "astro/mAlmanac.h"
#include "astro/mSolunar.h"
#include "common/mMain.h"

DayMoon DayMoonPhase(const QDate& date) {
  const LunarPhase p = LunarPhasePercent(date);
  DayMoon m;
  m.percent = static_cast<int>(RoundHalfEven(p.percentage));
  m.waxing = p.waxing;
  m.moonPhase = (p.waxing ? QString() : QStringLiteral("-")) + QString::number(m.percent);
  // Takes the unrounded percentage, not m.percent, so the rounding above cannot shift the
  // prediction.
  m.prediction = PredictionStars(p.percentage, p.waxing) - 1;
  return m;
}

DayTimes DayRiseSet(const QString& lat, const QString& lon, const QString& gmt, const QString& dst, const QDate& date) {
  AlmanacRun run(ReadPlace(lat, lon, gmt, dst), date);
  AlmanacDay d;
  run.Next(d);
  return {d.sunRise.ToQString(), d.sunSet.ToQString(), d.moonRise.ToQString(), d.moonSet.ToQString(),
          d.major1.ToQString(),  d.major2.ToQString(), d.minor1.ToQString(),   d.minor2.ToQString()};
}

DayValues DayAlmanac(const QString& lat, const QString& lon, const QString& gmt, const QString& dst, const QDate& date) {
  AlmanacRun run(ReadPlace(lat, lon, gmt, dst), date);
  AlmanacDay d;
  run.Next(d);
  // Values are matched by position, so this order must follow the fields of DayValues.
  return {d.sunRise.ToQString(), d.sunSet.ToQString(), d.moonRise.ToQString(), d.moonSet.ToQString(),
          d.moonPhase.ToQString(), QString::number(d.prediction), d.major1.ToQString(), d.major2.ToQString(),
          d.minor1.ToQString(), d.minor2.ToQString()};
}
