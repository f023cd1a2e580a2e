// The astronomy routines against the worked examples and the edges that decide minutes.
#include <gtest/gtest.h>

#include <cmath>

#include "TestDir.h"
#include "astro/mCalendar.h"
#include "astro/mDay.h"
#include "astro/mRiseSet.h"
#include "astro/mSolunar.h"
#include "astro/mSunMoon.h"
#include "common/mErrors.h"

TEST(Calendar, FracPartAndTrig) {
  EXPECT_DOUBLE_EQ(FracPart(-0.25), 0.75);
  EXPECT_DOUBLE_EQ(FracPart(3.0), 0.0);
  EXPECT_DOUBLE_EQ(FracPart(2.75), 0.75);
  EXPECT_NEAR(SinDeg(30), 0.5, 1e-15);
  EXPECT_NEAR(CosDeg(60), 0.5, 1e-15);
}

TEST(Calendar, ModifiedJulianDate) {
  EXPECT_EQ(ModifiedJulianDate(2000, 1, 1), 51544);
  EXPECT_EQ(ModifiedJulianDate(2000, 3, 1), 51604);
  EXPECT_EQ(ModifiedJulianDate(2000, 3, 1) - ModifiedJulianDate(2000, 2, 1), 29);
  EXPECT_EQ(ModifiedJulianDate(1999, 3, 1) - ModifiedJulianDate(1999, 2, 1), 28);
  EXPECT_EQ(ModifiedJulianDate(1858, 11, 17), 0);
  // The calendar switch: 4 October 1582 (Julian) is followed by 15 October (Gregorian).
  EXPECT_EQ(ModifiedJulianDate(1582, 10, 15) - ModifiedJulianDate(1582, 10, 4), 1);
  // After the switch it agrees with the proleptic Gregorian day count of QDate.
  for (QDate d(1582, 10, 15); d.year() < 2401; d = d.addDays(1)) {
    const int32_t mjd = ModifiedJulianDate(d.year(), d.month(), d.day());
    ASSERT_EQ(mjd, d.toJulianDay() - 2400001) << d.toString(Qt::ISODate).toStdString();
  }
}

TEST(Calendar, JulianDayNumber) {
  EXPECT_EQ(JulianDayNumber(QDate(2000, 1, 1)), 2451545);
  EXPECT_EQ(JulianDayNumber(QDate(1999, 12, 31)), 2451544);
  for (QDate d(1582, 1, 1); d.year() < 2401; d = d.addDays(1))
    ASSERT_EQ(JulianDayNumber(d), d.toJulianDay()) << d.toString(Qt::ISODate).toStdString();
}

TEST(Calendar, SiderealTime) {
  // Greenwich mean sidereal time at 2000-01-01 0h UT is 6h 39m 52.3s.
  EXPECT_NEAR(LocalSiderealTime(51544.0, 0), 6.66452, 1e-4);
  // 15 degrees west is one hour earlier; the result stays in [0, 24).
  EXPECT_NEAR(LocalSiderealTime(51544.0, 15), 5.66452, 1e-4);
  EXPECT_NEAR(LocalSiderealTime(51544.0, 105), 24 - 0.33548, 1e-4);
  for (double m = 51544; m < 51546; m += 0.01) {
    const double s = LocalSiderealTime(m, -151.21);
    ASSERT_GE(s, 0);
    ASSERT_LT(s, 24);
  }
}

TEST(Calendar, ClockTexts) {
  EXPECT_EQ(RoundToClock(6.5), 630);
  EXPECT_EQ(RoundToClock(23.9999), 2400);
  EXPECT_EQ(RoundToClock(0.5 / 60), 1);  // half a minute goes up
  EXPECT_EQ(RoundToClock(10 + 59.4 / 60), 1059);
  EXPECT_EQ(RoundToClock(10 + 59.6 / 60), 1100);
  EXPECT_EQ(FormatClock(635), "06:35");
  EXPECT_EQ(FormatClock(5), "00:05");
  EXPECT_EQ(FormatClock(2400), "24:00");

  EXPECT_EQ(ParseHours("6:05"), static_cast<float>(6 + 5 / 60.0));
  EXPECT_EQ(ParseHours("23:30"), 23.5f);
  // Single precision and truncated minutes lose a minute here.
  EXPECT_EQ(FormatHours(ParseHours("01:01")), "01:00");
  EXPECT_EQ(FormatHours(ParseHours("12:30")), "12:30");
  EXPECT_EQ(FormatHours(-0.5f), "00:30");
  EXPECT_EQ(FormatHours(-1.5f), "-1:30");
  EXPECT_EQ(FormatHours(24.0f), "24:00");

  EXPECT_EQ(ShiftBackOneHour("01:30"), "00:30");
  EXPECT_EQ(ShiftBackOneHour("13:05"), "12:05");
  EXPECT_EQ(ShiftBackOneHour("00:20"), ":");
}

TEST(Calendar, DaylightSaving) {
  EXPECT_EQ(LastSundayOf(2000, 3), QDate(2000, 3, 26));
  EXPECT_EQ(LastSundayOf(2000, 10), QDate(2000, 10, 29));
  EXPECT_EQ(LastSundayOf(2009, 3), QDate(2009, 3, 29));

  struct Case {
    double gmt;
    const char* flag;
    double lat;
    QDate date;
    double expect;
    bool starts, ends;
  } cases[] = {
      {0, "1", 51.5, QDate(2000, 3, 26), 1, true, false},
      {0, "1", 51.5, QDate(2000, 3, 25), 0, false, false},
      {0, "1", 51.5, QDate(2000, 10, 29), 1, false, true},
      {0, "1", 51.5, QDate(2000, 10, 30), 0, false, false},
      {0, "1", 51.5, QDate(2000, 7, 1), 1, false, false},
      {0, "0", 51.5, QDate(2000, 3, 26), 0, false, false},
      {0, "", 51.5, QDate(2000, 7, 1), 0, false, false},
      // South (the equator counts as south): October of the year before to March.
      {10, "1", -33.9, QDate(2000, 1, 15), 11, false, false},
      {10, "1", -33.9, QDate(2000, 3, 26), 11, false, true},
      {10, "1", -33.9, QDate(2000, 3, 27), 10, false, false},
      {10, "1", -33.9, QDate(2000, 10, 29), 11, true, false},
      {10, "1", -33.9, QDate(2000, 11, 15), 11, false, false},
      {10, "1", -33.9, QDate(2000, 7, 1), 10, false, false},
      {-5, "1", 0, QDate(2000, 12, 1), -4, false, false},
      {9.5, "1", -34.9, QDate(2000, 12, 1), 10.5, false, false},
  };
  for (const Case& c : cases) {
    const DstGmt g = AdjustGmtForDst(c.gmt, c.flag, c.lat, c.date);
    const std::string where = c.date.toString(Qt::ISODate).toStdString() + " lat " + std::to_string(c.lat);
    EXPECT_EQ(g.gmt, c.expect) << where;
    EXPECT_EQ(g.startsToday, c.starts) << where;
    EXPECT_EQ(g.endsToday, c.ends) << where;
  }
}

TEST(SunMoon, Positions) {
  const Equatorial s = SunPosition(0);
  EXPECT_NEAR(s.dec, -23.0, 0.05);
  EXPECT_NEAR(s.ra, 18.75, 0.02);
  double maxMoonDec = 0;
  for (double T = -4.2; T < 4.0; T += 0.000137) {
    const Equatorial m = MoonPosition(T), n = SunPosition(T);
    ASSERT_GE(m.ra, 0);
    ASSERT_LT(m.ra, 24);
    ASSERT_GE(n.ra, 0);
    ASSERT_LT(n.ra, 24);
    ASSERT_LE(std::fabs(n.dec), 23.5);
    maxMoonDec = std::max(maxMoonDec, std::fabs(m.dec));
  }
  EXPECT_LT(maxMoonDec, 29.5);
  EXPECT_GT(maxMoonDec, 28.0);
}

TEST(RiseSet, FitQuadratic) {
  // (x + 0.5)(x - 0.5): two roots inside.
  QuadFit q = FitQuadratic(0.75, -0.25, 0.75);
  EXPECT_EQ(q.nz, 2);
  EXPECT_DOUBLE_EQ(q.z1, -0.5);
  EXPECT_DOUBLE_EQ(q.z2, 0.5);
  EXPECT_DOUBLE_EQ(q.xe, 0);
  EXPECT_DOUBLE_EQ(q.ye, -0.25);
  // (x - 0.5)(x - 3): one root inside, which comes back as z1.
  q = FitQuadratic(6, 1.5, -1);
  EXPECT_EQ(q.nz, 1);
  EXPECT_DOUBLE_EQ(q.z1, 0.5);
  // A root just past 1 is inside once rounded to single precision.
  const double r = 1 + 1e-9;
  q = FitQuadratic((-1 - r) * (-1 + 5), (0 - r) * (0 + 5), (1 - r) * (1 + 5));
  EXPECT_EQ(q.nz, 1);
  EXPECT_NEAR(q.z1, r, 1e-12);
  EXPECT_GT(q.z1, 1.0);
  // No real roots.
  EXPECT_EQ(FitQuadratic(1, 0.5, 1).nz, 0);
}

TEST(RiseSet, Examples) {
  struct Case {
    const char *lat, *lon, *gmt, *code;
    int y, m, d;
    const char* expect;
  } cases[] = {
      {"-33.87", "151.21", "10", "R", 2000, 6, 21, "07:00"},
      {"-33.87", "151.21", "10", "S", 2000, 6, 21, "16:54"},
      {"51.5", "-0.12", "0", "R", 2000, 6, 21, "03:43"},
      {"51.5", "-0.12", "0", "S", 2000, 6, 21, "20:21"},
      {"51.5", "-0.12", "0", "MR", 2000, 6, 21, "23:17"},
      {"51.5", "-0.12", "1", "MR", 2000, 6, 21, ""},  // moved past midnight
      {"51.5", "-0.12", "1", "MS", 2000, 6, 21, "08:51"},
      {"69.65", "18.96", "1", "R", 2000, 6, 21, "up"},
      {"69.65", "18.96", "1", "S", 2000, 6, 21, "up"},
      {"69.65", "18.96", "1", "R", 2000, 12, 21, "down"},
      {"69.65", "18.96", "1", "S", 2000, 12, 21, "down"},
      // An event at 23 h 59.5 min and later comes out as 24:00.
      {"-33.87", "151.21", "10", "MS", 1990, 5, 31, "24:00"},
      {"51.5", "-0.12", "0", "NR", 2000, 6, 21, "01:41"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RiseSetTime(c.lat, c.lon, c.gmt, c.code, c.y, c.m, c.d), c.expect)
        << c.lat << " " << c.code << " " << c.y << "-" << c.m << "-" << c.d;
  // One hour more moves each result by an hour, give or take a minute.
  for (const char* code : {"R", "S", "MS"}) {
    const float a = ParseHours(RiseSetTime("51.5", "-0.12", "0", code, 2000, 6, 21));
    const float b = ParseHours(RiseSetTime("51.5", "-0.12", "1", code, 2000, 6, 21));
    EXPECT_NEAR(b - a, 1.0, 1.5 / 60) << code;
  }
  EXPECT_THROW(RiseSetTime("x", "0", "0", "R", 2000, 1, 1), RunError);
}

TEST(Solunar, LunarPhase) {
  const LunarPhase nm = LunarPhasePercent(QDate(2000, 1, 6));
  EXPECT_NEAR(nm.percentage, 3.8, 0.5);
  const LunarPhase fm = LunarPhasePercent(QDate(2000, 1, 21));
  EXPECT_NEAR(fm.percentage, 97.8, 0.5);
  // Two decimals, stored in single precision.
  for (QDate d(2000, 1, 1); d < QDate(2000, 3, 1); d = d.addDays(1)) {
    const float p = LunarPhasePercent(d).percentage;
    ASSERT_EQ(p, static_cast<float>(std::nearbyint(p * 100.0) / 100)) << p;
  }
  // Over a year the flag turns false at each full moon and true at each new moon.
  int toWaning = 0, toWaxing = 0;
  bool prev = LunarPhasePercent(QDate(2000, 1, 1)).waxing;
  for (QDate d(2000, 1, 2); d.year() == 2000; d = d.addDays(1)) {
    const LunarPhase p = LunarPhasePercent(d);
    if (prev && !p.waxing) {
      ++toWaning;
      EXPECT_GT(p.percentage, 90) << d.toString(Qt::ISODate).toStdString();
    }
    if (!prev && p.waxing) {
      ++toWaxing;
      EXPECT_LT(p.percentage, 10) << d.toString(Qt::ISODate).toStdString();
    }
    prev = p.waxing;
  }
  EXPECT_EQ(toWaning, 12);
  EXPECT_EQ(toWaxing, 13);
}

TEST(Solunar, RatePrediction) {
  struct Case {
    float p;
    bool waxing;
    const char* word;
  } cases[] = {
      {0, true, "Good"},      {0, false, "Fair"},      {6.78f, true, "Good"},   {6.79f, true, "Best"},
      {6.79f, false, "Fair"}, {20.34f, false, "Fair"}, {20.35f, false, "Good"}, {27.12f, true, "Best"},
      {27.13f, true, "Good"}, {33.9f, true, "Good"},   {33.91f, true, "Fair"},  {40.68f, false, "Fair"},
      {40.69f, true, "Poor"}, {50, true, "Poor"},      {50, false, "Poor"},     {74.58f, false, "Poor"},
      {74.59f, true, "Fair"}, {88.14f, true, "Fair"},  {88.15f, false, "Best"}, {94.92f, true, "Best"},
      {94.93f, true, "Good"}, {100, true, "Good"},     {100, false, "Good"},
  };
  for (const Case& c : cases) {
    const Rating r = RatePrediction(c.p, c.waxing);
    EXPECT_EQ(r.word, c.word) << c.p << (c.waxing ? " waxing" : " waning");
  }
  EXPECT_EQ(RatePrediction(50, true).stars, "*");
  EXPECT_EQ(RatePrediction(6.79f, true).stars, "****");
  // Every two-decimal value has its row.
  for (int k = 0; k <= 10000; ++k)
    for (bool w : {true, false})
      ASSERT_FALSE(RatePrediction(static_cast<float>(k / 100.0), w).word.isEmpty()) << k;
}

TEST(Solunar, Periods) {
  struct Case {
    const char *rise, *set, *prevRise, *nextSet;
    const char *major1, *major2, *minor1, *minor2;
  } cases[] = {
      {"06:00", "18:00", "", "", "12:00", ":", "05:47", "18:12"},
      {"20:00", "08:00", "", "", "02:00", "14:25", "08:12", "20:37"},
      {"23:30", "11:10", "", "", "05:20", "17:45", "11:32", "23:57"},
      {"up", "up", "05:00", "05:00", ":", ":", ":", ":"},
      {"down", "down", "05:00", "05:00", ":", ":", ":", ":"},
      // A day without a rise takes the previous day's; without a set, the next day's.
      {":", "08:00", "20:00", "", "02:00", "14:25", "08:12", "20:37"},
      {"06:00", ":", "", "18:00", "12:00", ":", "05:47", "18:12"},
      {":", "08:00", "", "", ":", ":", ":", ":"},
      {"06:00", ":", "", "up", ":", ":", ":", ":"},
  };
  for (const Case& c : cases) {
    const SolunarTimes t = SolunarPeriods(c.rise, c.set, c.prevRise, c.nextSet);
    const std::string where = std::string(c.rise) + " " + c.set;
    EXPECT_EQ(t.major1, c.major1) << where;
    EXPECT_EQ(t.major2, c.major2) << where;
    EXPECT_EQ(t.minor1, c.minor1) << where;
    EXPECT_EQ(t.minor2, c.minor2) << where;
  }
  // 11:35 still has a second major period just after midnight; 11:36 has none.
  EXPECT_EQ(OppositeTransit("11:35"), "00:00");
  EXPECT_EQ(OppositeTransit("13:00"), "00:34");  // the gap is 12 h 25.002 min
  EXPECT_EQ(OppositeTransit("11:36"), ":");
  EXPECT_EQ(OppositeTransit("12:25"), ":");
  EXPECT_EQ(OppositeTransit("12:26"), "00:00");
  // A minor past the end of the day is dropped.
  const MinorPair m = MinorPeriods("05:39", "18:05");
  EXPECT_EQ(m.minor1, "11:52");
  EXPECT_EQ(m.minor2, ":");
}

TEST(Day, MoonPhase) {
  struct Case {
    QDate date;
    const char* phase;
    int prediction;
  } cases[] = {
      {QDate(1990, 11, 11), "-45", 0},
      {QDate(1990, 6, 23), "-0", 1},  // waning to nothing: the sign stays
      {QDate(2000, 1, 6), "-4", 1},  // new moon later that day
      {QDate(2000, 1, 21), "98", 2},  // full moon later that day
  };
  for (const Case& c : cases) {
    const DayMoon m = DayMoonPhase(c.date);
    EXPECT_EQ(m.moonPhase, c.phase) << c.date.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(m.prediction, c.prediction) << c.date.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(m.waxing, c.phase[0] != '-');
    EXPECT_EQ(QString::number(m.percent), QString::fromLatin1(c.phase).remove('-'));
  }
}

TEST(Day, Times) {
  struct Case {
    const char *lat, *lon, *gmt, *dst;
    QDate date;
    const char *sunRise, *sunSet, *moonRise, *moonSet, *major1, *major2, *minor1, *minor2;
  } cases[] = {
      {"-33.87", "151.21", "10", "0", QDate(2000, 6, 21), "07:00", "16:54", "20:38", "09:56", "03:16", "15:41",
       "09:28", "21:53"},
      // Polar day and night.
      {"69.65", "18.96", "1", "1", QDate(2000, 6, 21), "never", "sets", "02:10", "05:57", "04:03", "16:28", "10:15",
       "22:40"},
      {"69.65", "18.96", "1", "1", QDate(1990, 5, 24), "never", "sets", "never", "sets", ":", ":", ":", ":"},
      {"69.65", "18.96", "1", "1", QDate(1990, 12, 14), "never", "rises", "never", "rises", ":", ":", ":", ":"},
      // The Sun rises and does not set again.
      {"69.65", "18.96", "1", "1", QDate(1990, 5, 17), "01:22", "", "03:34", "09:44", "06:39", "19:04", "00:26",
       "12:51"},
      // No moonrise that day: ":" shown, the periods come from the previous day's rise.
      {"51.5", "-0.12", "0", "1", QDate(2000, 6, 21), "04:43", "21:22", ":", "08:51", "04:20", "16:45", "10:32",
       "22:57"},
      // Last Sunday of March in the north: a moonrise at 01:20 is shown at 00:20...
      {"51.5", "-0.12", "0", "1", QDate(2000, 3, 26), "06:49", "19:24", "00:20", "10:08", "05:13", "17:38", "11:25",
       "23:50"},
      // ...and a moonset in hour 00 becomes ":" (the next day's set is used).
      {"51.5", "-0.12", "0", "1", QDate(1993, 3, 28), "06:45", "19:27", "08:43", ":", "04:36", "17:02", "10:49",
       "23:14"},
      // Last Sunday of October in the north: times from 04:00 go back to standard time.
      {"51.5", "-0.12", "0", "1", QDate(2000, 10, 29), "06:49", "16:39", "08:55", "18:07", "01:04", "13:30", "07:17",
       "19:42"},
      // The south: the summer starts on the last Sunday of October...
      {"-33.87", "151.21", "10", "1", QDate(2009, 10, 25), "06:02", "19:17", "11:08", ":", "05:55", "18:21", "12:08",
       ":"},
      // ...and ends on the last Sunday of March.
      {"-33.87", "151.21", "10", "1", QDate(2000, 3, 26), "06:03", "17:58", "22:00", "11:26", "04:43", "17:08",
       "10:55", "23:20"},
  };
  for (const Case& c : cases) {
    const DayTimes t = DayRiseSet(c.lat, c.lon, c.gmt, c.dst, c.date);
    const std::string where = std::string(c.lat) + " " + c.date.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(t.sunRise, c.sunRise) << where;
    EXPECT_EQ(t.sunSet, c.sunSet) << where;
    EXPECT_EQ(t.moonRise, c.moonRise) << where;
    EXPECT_EQ(t.moonSet, c.moonSet) << where;
    EXPECT_EQ(t.major1, c.major1) << where;
    EXPECT_EQ(t.major2, c.major2) << where;
    EXPECT_EQ(t.minor1, c.minor1) << where;
    EXPECT_EQ(t.minor2, c.minor2) << where;
  }
}

TEST(Day, DaylightSavingShiftsByAnHour) {
  for (const char* lat : {"51.5", "-33.87"}) {
    const QDate d = lat[0] == '-' ? QDate(2001, 1, 15) : QDate(2001, 7, 15);
    const DayTimes s = DayRiseSet(lat, "151.21", "10", "0", d);
    const DayTimes t = DayRiseSet(lat, "151.21", "10", "1", d);
    EXPECT_NEAR(ParseHours(t.sunRise) - ParseHours(s.sunRise), 1.0, 1.5 / 60) << lat;
    EXPECT_NEAR(ParseHours(t.sunSet) - ParseHours(s.sunSet), 1.0, 1.5 / 60) << lat;
  }
  // The day after the summer ends, standard time again.
  EXPECT_EQ(DayRiseSet("51.5", "-0.12", "0", "1", QDate(2000, 10, 30)).sunRise,
            DayRiseSet("51.5", "-0.12", "0", "0", QDate(2000, 10, 30)).sunRise);
}

TEST(Day, AlmanacAndBadNumbers) {
  const DayValues v = DayAlmanac("-33.87", "151.21", "10", "0", QDate(2000, 6, 21));
  EXPECT_EQ(v.sunRise, "07:00");
  EXPECT_EQ(v.moonPhase, "-73");
  EXPECT_EQ(v.prediction, "0");
  EXPECT_EQ(v.minor2, "21:53");
  for (const char* bad : {"", "abc", "12,5"}) {
    try {
      DayRiseSet(bad, "0", "0", "0", QDate(2000, 1, 1));
      ADD_FAILURE() << "latitude " << bad;
    } catch (const RunError& e) {
      EXPECT_EQ(e.number, static_cast<int>(ErrNo::TypeMismatch));
    }
    EXPECT_THROW(DayRiseSet("0", bad, "0", "0", QDate(2000, 1, 1)), RunError);
    EXPECT_THROW(DayRiseSet("0", "0", bad, "0", QDate(2000, 1, 1)), RunError);
  }
}
