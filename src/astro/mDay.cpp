#include "astro/mDay.h"

#include <cmath>

#include "astro/mCalendar.h"
#include "astro/mRiseSet.h"
#include "astro/mSolunar.h"
#include "common/mMain.h"

DayMoon DayMoonPhase(const QDate& date) {
  const LunarPhase p = LunarPhasePercent(date);
  DayMoon m;
  m.percent = static_cast<int>(RoundHalfEven(p.percentage));
  m.waxing = p.waxing;
  m.moonPhase = (p.waxing ? QString() : QStringLiteral("-")) + QString::number(m.percent);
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
  if (!clockTime) return;
  const int h = HourOf(v);
  if ((h < 2 && g.startsToday) || (h > 3 && g.endsToday)) v = ShiftBackOneHour(v);
}

// The day's GMT difference as the rise and set search reads it: the location's own text,
// or the single-precision sum written as a single is written.
QString GmtText(const QString& gmt, const DstGmt& g) {
  return g.adjusted ? QString::number(static_cast<double>(static_cast<float>(g.gmt)), 'g', 7) : gmt;
}

struct DayContext {
  QString lat, lon, gmt, dst;
  double latitude, longitude, gmtValue;
};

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

  DstGmt g;
  QString previousRise = Search(c, 1, prev, g).rise;
  CorrectForDst(previousRise, previousRise != kEmptyTime && HourOf(previousRise) >= 0, g);
  QString nextSet = Search(c, 1, next, g).set;
  CorrectForDst(nextSet, nextSet != kEmptyTime && HourOf(nextSet) >= 0, g);

  const RiseSetPair sun = Search(c, 2, date, g);
  const RiseSetPair moon = Search(c, 1, date, g);
  QString sunRise = sun.rise, sunSet = sun.set, moonRise = moon.rise, moonSet = moon.set;
  if (moonRise.isEmpty()) moonRise = kEmptyTime;
  if (moonSet.isEmpty()) moonSet = kEmptyTime;
  for (QString* v : {&sunRise, &sunSet, &moonRise, &moonSet}) CorrectForDst(*v, *v != kEmptyTime && !IsWord(*v), g);

  DayTimes t;
  if (IsWord(sunRise)) {
    t.sunRise = QStringLiteral("never");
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

  const SolunarTimes s = SolunarPeriods(moonRise, moonSet, previousRise, nextSet);
  auto ordered = [](const QString& a, const QString& b, QString& first, QString& second) {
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
  return {t.sunRise, t.sunSet, t.moonRise, t.moonSet, m.moonPhase, QString::number(m.prediction),
          t.major1, t.major2, t.minor1, t.minor2};
}
