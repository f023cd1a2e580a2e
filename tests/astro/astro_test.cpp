#include <gtest/gtest.h>

#include "astro/mDay.h"
#include "TestDir.h"

TEST(Smoke, Sydney) {
  const DayTimes t = DayRiseSet("-33.87", "151.21", "10", "0", QDate(2000, 6, 21));
  EXPECT_EQ(t.sunRise, "07:00");
  EXPECT_EQ(t.sunSet, "16:54");
}
