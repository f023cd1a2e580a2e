#pragma once
// Moon phase, the fishing prediction rating and the solunar major and minor periods.
#include <QDate>
#include <QString>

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
// The rating as its number of stars, 1..4 (0 for a percentage outside 0..100).
int PredictionStars(float percentage, bool waxing);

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
