#include <gtest/gtest.h>

#include "astro/mDay.h"
#include "TestDir.h"

TEST(Smoke, Sydney) {
  const DayTimes t = DayRiseSet("-33.87", "151.21", "10", "0", QDate(2000, 6, 21));
  EXPECT_EQ(t.sunRise, "07:00");
  EXPECT_EQ(t.sunSet, "16:54");
}
#include "astro/mRiseSet.h"
TEST(Smoke, London) {
  EXPECT_EQ(RiseSetTime("51.5", "-0.12", "0", "R", 2000, 6, 21), "03:43");
  EXPECT_EQ(RiseSetTime("51.5", "-0.12", "0", "S", 2000, 6, 21), "20:21");
  EXPECT_EQ(RiseSetTime("51.5", "-0.12", "0", "MR", 2000, 6, 21), "23:17");
  EXPECT_EQ(RiseSetTime("51.5", "-0.12", "1", "MR", 2000, 6, 21), "");
  const DayValues v = DayAlmanac("51.5", "-0.12", "0", "1", QDate(2000, 6, 21));
  for (auto s : {v.sunRise, v.sunSet, v.moonRise, v.moonSet, v.moonPhase, v.prediction, v.major1, v.major2, v.minor1, v.minor2}) printf("%s ", qPrintable(s));
  printf("\n");
}
