/*
 * Rates the moon phase of a date and derives the day's major and minor periods from a rise and a
 * set. The rating looks up the percentage in a table, with one column for a growing phase and one
 * for a shrinking one. SolunarPeriods fills a missing rise or set from the neighbouring day, takes
 * their midpoint as one major, puts the other 12.4167 hours away and the minors half that gap from
 * a major. Times pass between these steps as clock texts, and kEmptyTime stands for a period the
 * day lacks.
 */
#include "astro/mSolunar.h"

#include <cmath>

#include "astro/mCalendar.h"
#include "common/mMain.h"

namespace {
constexpr double kLunarCycle = 29.53058;
constexpr double kPhaseOffset = 4.867;
constexpr double kLookBack = 0.25;
constexpr double kMajorGap = 12.4167;
constexpr double kLatestMajor = 24.0167;
constexpr double kMinorGap = 6.2083;

double SignedPhase(double x) { return ((x - std::trunc(x)) * 2 - 1) * 100; }
}  // namespace

LunarPhase LunarPhasePercent(const QDate& date) {
  const float day = static_cast<float>(JulianDayNumber(date) - 0.5);
  const double x1 = (day + kPhaseOffset) / kLunarCycle;
  const double p1 = SignedPhase(x1);
  const double x0 = (day + kPhaseOffset - kLookBack) / kLunarCycle;
  const double p0 = SignedPhase(x0);

  float percentage = static_cast<float>(RoundHalfEven(std::fabs(p1) * 100) / 100);
  // A negative x1 takes SignedPhase below -100 and this folds it back: x1 = -0.25 gives -150, then
  // |150 - 200| = 50, the same as for 0.75.
  if (percentage > 100) percentage = std::fabs(static_cast<float>(percentage - 200.0f));
  // Truncation lowers this by less than 1, while a quarter day moves the phase by about 1.7 (0.25
  // / 29.53058 * 200), so a steadily falling phase still compares as falling.
  float previous = static_cast<float>(std::trunc(std::fabs(p0)));
  if (previous > 100) previous = std::fabs(static_cast<float>(previous - 200.0f));
  return {percentage, previous < percentage};
}

int PredictionStars(float percentage, bool waxing) {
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
  for (const Row& r : rows)
    if (percentage >= r.lo && percentage <= r.hi) return waxing ? r.waxing : r.waning;
  return 0;  // only for a percentage outside 0..100
}

Rating RatePrediction(float percentage, bool waxing) {
  static const char* const words[] = {"", "Poor", "Fair", "Good", "Best"};
  const int n = PredictionStars(percentage, waxing);
  if (n == 0) return {};
  return {QString::fromLatin1(words[n]), QString(n, QLatin1Char('*'))};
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
    // Rise 20:00 and set 06:00 give q = 4, half = 5 and x = 1; rise 14:00 and set 02:00 give x =
    // -4, which wraps to 20.
    x = half - q;
    if (x < 0) x = x + 24;
  }
  return FormatHours(x);
}

QString OppositeTransit(const QString& major1) {
  const float t = ParseHours(major1);
  float x;
  if (t - kMajorGap > 0) {
    x = static_cast<float>(t - kMajorGap);
  } else {
    x = static_cast<float>(t + kMajorGap);
    // Up to one minute past midnight still counts for this day and wraps to just after 0. A major
    // at 12:00 would put the other at 24.4167, so that day has only one.
    if (x > kLatestMajor) return kEmptyTime;
    if (x > 24) x = x - 24;
  }
  return FormatHours(x);
}

MinorPair MinorPeriods(const QString& major1, const QString& major2) {
  const double d = kMinorGap;
  const float t1 = ParseHours(major1);
  float m1, m2;
  if (major2 != kEmptyTime) {
    const float t2 = ParseHours(major2);
    // Majors at 3 and 15.4167 leave no room before the first, so the minors go either side of the
    // second, at about 9.21 and 21.63.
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
  auto text = [](float v) {
    const QString s = FormatHours(v);
    const float back = ParseHours(s);
    return (back < 0 || back > 24) ? kEmptyTime : s;
  };
  return {text(m1), text(m2)};
}

SolunarTimes SolunarPeriods(const QString& rise, const QString& set, const QString& previousRise,
                            const QString& nextSet) {
  const QString r = rise == kEmptyTime ? previousRise : rise;
  const QString s = set == kEmptyTime ? nextSet : set;
  auto is = [](const QString& v, std::initializer_list<const char*> words) {
    for (const char* w : words)
      if (v == QLatin1String(w)) return true;
    return false;
  };
  if (is(s, {"up", "down", "rises", "sets", ""}) || is(r, {"up", "down", "never", ""}) || r == kEmptyTime ||
      s == kEmptyTime)
    return {kEmptyTime, kEmptyTime, kEmptyTime, kEmptyTime};
  SolunarTimes t;
  t.major1 = TransitFromRiseSet(r, s);
  t.major2 = OppositeTransit(t.major1);
  // Callers get the earlier major first, and MinorPeriods relies on that order. A lone ":" sorts
  // after any digit, so an absent second major stays second.
  if (QString::compare(t.major2, t.major1, Qt::CaseSensitive) < 0) std::swap(t.major1, t.major2);
  const MinorPair m = MinorPeriods(t.major1, t.major2);
  t.minor1 = m.minor1;
  t.minor2 = m.minor2;
  return t;
}
