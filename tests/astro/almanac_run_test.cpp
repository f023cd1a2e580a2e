// Runs of days, which share each date's Moon search, against the single-day path that
// searched afresh for every day: the texts must be the same, byte for byte.
#include <gtest/gtest.h>

#include <QDate>
#include <atomic>
#include <random>
#include <thread>

#include "AlmanacReference.h"
#include "astro/mAlmanac.h"
#include "astro/mDay.h"
#include "common/mErrors.h"

namespace {
struct Place {
  const char *lat, *lon, *gmt, *dst;
};

// Polar both ways, southern and northern daylight saving, fractional and odd GMT texts
// (9.3 + 1 is not exact in single precision), the equator, and the limits.
const Place kPlaces[] = {
    {"69.65", "18.96", "1", "1"},     {"-77.85", "166.67", "12", "1"}, {"-33.87", "151.21", "10", "1"},
    {"51.5", "-0.12", "0", "1"},      {"28.61", "77.21", "5.5", "0"},  {"-43.95", "-176.55", "12.75", "1"},
    {"47.56", "-52.71", "-3.5", "1"}, {"0", "-78.5", "-5", "1"},       {"-12.46", "130.84", " 9.3 ", "1"},
    {"90", "-180", "14", "1"},        {"-90", "180", "-14", "0"},      {"64.1", "-21.9", "+0", "1"},
};

QString Line(const reference::DayValues& v) {
  return QStringList{v.sunRise, v.sunSet, v.moonRise, v.moonSet, v.moonPhase, v.prediction,
                     v.major1,  v.major2, v.minor1,   v.minor2}
      .join(',');
}

QString Line(const AlmanacDay& d) {
  QStringList c;
  for (const ShortText* t : {&d.sunRise, &d.sunSet, &d.moonRise, &d.moonSet, &d.moonPhase}) c << t->ToQString();
  c << QString::number(d.prediction);
  for (const ShortText* t : {&d.major1, &d.major2, &d.minor1, &d.minor2}) c << t->ToQString();
  return c.join(',');
}

// Runs of days from these dates: the calendar switch of 1582, spring and autumn clock
// changes, year ends, and random dates up to 2400.
std::vector<QDate> Starts() {
  std::vector<QDate> s = {QDate(1582, 9, 20), QDate(1699, 12, 20), QDate(2000, 3, 15),
                          QDate(2024, 10, 15), QDate(2399, 12, 1)};
  std::mt19937 rng(20261218);
  std::uniform_int_distribution<qint64> jd(QDate(1582, 1, 1).toJulianDay(), QDate(2400, 10, 1).toJulianDay());
  for (int i = 0; i < 5; ++i) s.push_back(QDate::fromJulianDay(jd(rng)));
  return s;
}
}  // namespace

TEST(AlmanacRun, SameTextsAsTheSingleDayPath) {
  for (const Place& p : kPlaces) {
    const AlmanacPlace place = ReadPlace(p.lat, p.lon, p.gmt, p.dst);
    for (const QDate& start : Starts()) {
      AlmanacRun run(place, start);
      AlmanacDay day;
      QDate d = start;
      for (int i = 0; i < 100; ++i, d = d.addDays(1)) {
        run.Next(day);
        const QString want = Line(reference::DayAlmanac(p.lat, p.lon, p.gmt, p.dst, d));
        ASSERT_EQ(Line(day), want) << p.lat << " " << p.lon << " gmt " << p.gmt << " dst " << p.dst << " "
                                   << d.toString(Qt::ISODate).toStdString();
      }
    }
  }
}

TEST(AlmanacRun, SingleDayCallsAndBadNumbers) {
  // The entry editor's calls go through the same run.
  for (const Place& p : kPlaces) {
    const QDate d(2004, 3, 28);  // a spring clock change in the north
    const DayTimes t = DayRiseSet(p.lat, p.lon, p.gmt, p.dst, d);
    const reference::DayTimes r = reference::DayRiseSet(p.lat, p.lon, p.gmt, p.dst, d);
    EXPECT_EQ(QStringList({t.sunRise, t.sunSet, t.moonRise, t.moonSet, t.major1, t.major2, t.minor1, t.minor2}),
              QStringList({r.sunRise, r.sunSet, r.moonRise, r.moonSet, r.major1, r.major2, r.minor1, r.minor2}))
        << p.lat;
  }
  for (const char* bad : {"", "x", "1,5"}) {
    EXPECT_THROW(ReadPlace(bad, "0", "0", "0"), RunError) << bad;
    EXPECT_THROW(ReadPlace("0", bad, "0", "0"), RunError) << bad;
    EXPECT_THROW(ReadPlace("0", "0", bad, "0"), RunError) << bad;
  }
  // A GMT difference too large for single precision fails only on a daylight-saving day.
  EXPECT_NO_THROW(DayRiseSet("10", "0", "1e39", "1", QDate(2000, 1, 10)));
  EXPECT_THROW(DayRiseSet("10", "0", "1e39", "1", QDate(2000, 7, 10)), RunError);
  EXPECT_THROW(reference::DayRiseSet("10", "0", "1e39", "1", QDate(2000, 7, 10)), RunError);
}

TEST(AlmanacRun, SolunarFromClocksMatchesTheTexts) {
  auto text = [](int32_t v) {
    switch (v) {
      case kNoEvent: return QString();
      case kAllDayUp: return QStringLiteral("up");
      case kAllDayDown: return QStringLiteral("down");
      case kNoTime: return QStringLiteral(":");
      default: return reference::FormatClock(v);
    }
  };
  std::vector<int32_t> clocks;
  for (int h = 0; h <= 24; ++h)
    for (int m = 0; m < 60; ++m) clocks.push_back(h * 100 + m);
  auto check = [&](int32_t r, int32_t s, int32_t pr, int32_t ns) {
    const SolunarTexts n = SolunarFromClocks(r, s, pr, ns);
    const reference::SolunarTimes t = reference::SolunarPeriods(text(r), text(s), text(pr), text(ns));
    ASSERT_EQ(QStringList({n.major1.ToQString(), n.major2.ToQString(), n.minor1.ToQString(), n.minor2.ToQString()}),
              QStringList({t.major1, t.major2, t.minor1, t.minor2}))
        << r << " " << s << " " << pr << " " << ns;
  };
  // Every rise against every seventh set; the kinds in every role.
  for (int32_t r : clocks)
    for (size_t j = 0; j < clocks.size(); j += 7) check(r, clocks[j], kNoEvent, kNoEvent);
  const int32_t kinds[] = {kNoEvent, kAllDayUp, kAllDayDown, kNoTime, 0, 615, 1200, 2359, 2400};
  for (int32_t r : kinds)
    for (int32_t s : kinds)
      for (int32_t pr : kinds)
        for (int32_t ns : kinds) check(r, s, pr, ns);
}

// Every day from 1582 to 2400 at every place, a thread a place: minutes, not seconds, so it
// runs only when asked for (NEMBO_WIDE_ALMANAC_CHECK=1).
TEST(AlmanacRun, EveryDayFrom1582To2400) {
  if (qEnvironmentVariable("NEMBO_WIDE_ALMANAC_CHECK") != QLatin1String("1")) GTEST_SKIP() << "set NEMBO_WIDE_ALMANAC_CHECK=1";
  std::atomic<long> days{0}, differing{0};
  std::vector<std::thread> threads;
  std::vector<std::string> firstDifference(std::size(kPlaces));
  for (size_t k = 0; k < std::size(kPlaces); ++k)
    threads.emplace_back([&, k] {
      const Place& p = kPlaces[k];
      AlmanacRun run(ReadPlace(p.lat, p.lon, p.gmt, p.dst), QDate(1582, 1, 1));
      AlmanacDay day;
      for (QDate d(1582, 1, 1); d.year() <= 2400; d = d.addDays(1)) {
        run.Next(day);
        ++days;
        const QString want = Line(reference::DayAlmanac(p.lat, p.lon, p.gmt, p.dst, d));
        if (Line(day) != want && differing++ == 0)
          firstDifference[k] = (d.toString(Qt::ISODate) + " " + Line(day) + " != " + want).toStdString();
      }
    });
  for (std::thread& t : threads) t.join();
  for (const std::string& s : firstDifference) EXPECT_EQ(s, "");
  EXPECT_EQ(differing, 0);
  std::printf("%ld days compared\n", days.load());
}
