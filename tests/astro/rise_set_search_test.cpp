// The rise and set search passes over the steps its quick samples show clear of the
// horizon. Both halves of that are checked here: the quick samples stay within the error
// the search allows them, and the answers are those of the plain search that takes every
// sample exactly, where events graze the horizon most.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "AlmanacReference.h"
#include "astro/mCalendar.h"
#include "astro/mQuickSky.h"
#include "astro/mRiseSet.h"

namespace {
// MJD of 1582-01-01 and 2400-12-31, the range the almanac is checked over.
constexpr int kFirstMjd = -100846, kLastMjd = 197788;
}  // namespace

TEST(QuickSky, WithinItsErrorOfTheExactAltitude) {
  std::mt19937 rng(4711);
  std::uniform_real_distribution<double> mjd(kFirstMjd, kLastMjd), lat(-90, 90), lon(-180, 180), gmt(-14, 14);
  double worst[4] = {};
  int unsure = 0, samples = 0;
  for (int i = 0; i < 20000; ++i) {
    // Places at the poles, on the equator and anywhere; local midnights as the search has them.
    const double phi = i % 10 == 0 ? 90.0 : i % 10 == 1 ? -90.0 : i % 10 == 2 ? 0.0 : lat(rng);
    const double lonWest = -lon(rng);
    const double mjd0 = std::floor(mjd(rng)) - gmt(rng) / 24;
    for (int object = 1; object <= 3; ++object) {
      const double sinh0 = ReferenceAltitude(object);
      for (int first = 0; first <= 24; first += 4) {
        double quick[4], pairs[4];
        QuickSinAltitudes(object, mjd0, first, lonWest, CosDeg(phi), SinDeg(phi), sinh0, quick);
        // Four lanes or two pairs, whichever the processor runs, give the same values.
        QuickSinAltitudesSse2(object, mjd0, first, lonWest, CosDeg(phi), SinDeg(phi), sinh0, pairs);
        for (int k = 0; k < 4; ++k) {
          ASSERT_TRUE(quick[k] == pairs[k] || (std::isnan(quick[k]) && std::isnan(pairs[k])));
          ++samples;
          const double exact =
              reference::SinAltitude(object, mjd0, first + k, lonWest, CosDeg(phi), SinDeg(phi)) - sinh0;
          if (std::isnan(quick[k])) {
            ++unsure;
            continue;
          }
          worst[object] = std::max(worst[object], std::fabs(quick[k] - exact));
        }
      }
    }
  }
  // Well under what the search assumes (the series' rounded 2 pi alone makes about 1e-10);
  // NaN only now and then.
  for (int object = 1; object <= 3; ++object) EXPECT_LT(worst[object], kQuickError / 20) << "object " << object;
  EXPECT_LT(unsure, samples / 1000);
  std::printf("largest differences: Moon %.3g, Sun %.3g; %d of %d unsure\n", worst[1], worst[2], unsure, samples);
}

TEST(QuickSky, WithinItsErrorToTheEdgesOfWhereItIsUsed) {
  // Out to the longitudes and local midnights beyond which the search takes only exact samples.
  std::mt19937 rng(9999);
  std::uniform_real_distribution<double> unit(-1, 1), lat(-90, 90);
  double worst = 0;
  for (int i = 0; i < 20000; ++i) {
    const double lonWest = (i % 2 ? 1e4 : 1e4 * unit(rng)) * (i % 4 < 2 ? 1 : -1);
    const double mjd0 = i % 3 == 0 ? 2e7 - 2 : i % 3 == 1 ? -2e7 : 2e7 * unit(rng);
    ASSERT_TRUE(QuickSkyHolds(mjd0, lonWest));
    const double phi = lat(rng);
    for (int object = 1; object <= 3; ++object) {
      double quick[4];
      QuickSinAltitudes(object, mjd0, 0, lonWest, CosDeg(phi), SinDeg(phi), 0, quick);
      for (int k = 0; k < 4; ++k)
        if (!std::isnan(quick[k]))
          worst = std::max(worst, std::fabs(quick[k] - reference::SinAltitude(object, mjd0, k, lonWest, CosDeg(phi), SinDeg(phi))));
    }
  }
  EXPECT_LT(worst, kQuickError / 20);
  std::printf("largest difference: %.3g\n", worst);
}

TEST(QuickSky, NearTwelveHoursIsNotSure) {
  // The Sun crosses 12 h of right ascension at the September equinox: somewhere in that hour
  // the quick value gives up rather than be wrong.
  int unsure = 0;
  const double mjd0 = ModifiedJulianDate(2000, 9, 22);
  for (int minute = 0; minute < 2 * 24 * 60; ++minute) {
    const double q = QuickSinAltitude(2, mjd0, minute / 60.0, 0, 0.6, 0.8);
    if (std::isnan(q)) {
      ++unsure;
    } else {
      ASSERT_NEAR(q, reference::SinAltitude(2, mjd0, minute / 60.0, 0, 0.6, 0.8), kQuickError / 20) << minute;
    }
  }
  EXPECT_GT(unsure, 0);
}

TEST(RiseSet, SameAnswersAsThePlainSearch) {
  // Latitudes where the Sun, the twilight or the Moon only just rises or sets, so that the
  // quick samples come close to the horizon without an event; the poles and the equator.
  const double lats[] = {-90, -72.1, -67.3, -66.6, -61.9, -58.6, 0, 48.9, 58.6, 61.8, 63.3, 65.9, 66.55, 67.2, 72.3, 90};
  const double lons[] = {-179.9, -0.12, 18.96, 151.21};
  const double gmts[] = {-12.75, -3.5, 0, 5.5, 14};
  std::mt19937 rng(1582);
  std::uniform_int_distribution<int> year(1582, 2400), dayOfYear(0, 364);
  for (double lat : lats) {
    for (int run = 0; run < 12; ++run) {
      // Runs of days around the solstices, when the Sun grazes, and at random.
      const int y = year(rng);
      const QDate start = run % 3 == 0 ? QDate(y, 6, 1) : run % 3 == 1 ? QDate(y, 12, 1) : QDate(y, 1, 1).addDays(dayOfYear(rng));
      const double lon = lons[run % std::size(lons)], gmt = gmts[run % std::size(gmts)];
      for (int i = 0; i < 45; ++i) {
        int yy, mm, dd;
        start.addDays(i).getDate(&yy, &mm, &dd);
        for (int object = 1; object <= 3; ++object) {
          const RiseSetPair got = RiseSetSearch(object, lat, lon, gmt, yy, mm, dd);
          const reference::RiseSetPair want = reference::RiseSetSearch(object, lat, lon, gmt, yy, mm, dd);
          ASSERT_EQ(got.rise, want.rise) << "object " << object << " lat " << lat << " " << yy << "-" << mm << "-" << dd;
          ASSERT_EQ(got.set, want.set) << "object " << object << " lat " << lat << " " << yy << "-" << mm << "-" << dd;
        }
      }
    }
  }
}

TEST(RiseSet, SameAnswersAsThePlainSearchFarFromAnyPlace) {
  // A location takes any run of digits for its longitude and GMT difference; so far out the
  // quick samples stray from the exact ones, and the answers must still be the plain search's.
  const double lons[] = {151.21, 123456789012, 99999999999999, -1e15};
  const double gmts[] = {10, 10000000000000, -99999999999};
  for (double lat : {51.5, -33.87, 69.65})
    for (double lon : lons)
      for (double gmt : gmts)
        for (int i = 0; i < 40; ++i) {
          int yy, mm, dd;
          QDate(2000, 1, 1).addDays(9 * i).getDate(&yy, &mm, &dd);
          for (int object = 1; object <= 3; ++object) {
            const RiseSetPair got = RiseSetSearch(object, lat, lon, gmt, yy, mm, dd);
            const reference::RiseSetPair want = reference::RiseSetSearch(object, lat, lon, gmt, yy, mm, dd);
            ASSERT_EQ((got.rise + '/' + got.set).toStdString(), (want.rise + '/' + want.set).toStdString())
                << "object " << object << " lat " << lat << " lon " << lon << " gmt " << gmt << " " << yy << "-" << mm
                << "-" << dd;
          }
        }
}

TEST(RiseSet, SureFitHoldsForEverySamplesWithinTheError) {
  // Parabolas of every kind the search meets, some made to sit on the edges that matter: a
  // root at +-1, nearly straight, grazing, a root on a half minute (where the search's minute
  // rests on the radius). Each is fitted from samples moved by up to the error, often by all
  // of it; where that fit calls itself sure, FitQuadratic of the unmoved samples must agree.
  const double error = kQuickError;
  std::mt19937 rng(2400);
  std::uniform_real_distribution<double> unit(-1, 1), shift(-error, error);
  int sure = 0, tried = 0, counted[3] = {};
  for (int i = 0; i < 400000; ++i) {
    double a = 0.04 * unit(rng), z0 = 1.3 * unit(rng), slope = 0.3 * unit(rng);
    switch (i % 6) {
      case 0: z0 = (i % 12 == 0 ? 1 : -1) + 1e-6 * unit(rng); break;    // a root at the edge
      case 1: a *= 1e-4; break;                                          // nearly straight
      case 2: slope *= 1e-3; break;                                      // grazing
      case 3: z0 = (std::round(z0 * 60) + 0.5) / 60 + 1e-9 * unit(rng); break;  // on a half minute
      default: break;
    }
    // p(x) = a (x - z0)^2 + slope (x - z0), sampled at -1, 0, 1.
    auto p = [&](double x) { return a * (x - z0) * (x - z0) + slope * (x - z0); };
    const double ym = p(-1), y0 = p(0), yp = p(1);
    auto move = [&] { return i % 2 ? shift(rng) : shift(rng) < 0 ? -error : error; };
    const SureFit f = FitQuadraticWithin(ym + move(), y0 + move(), yp + move(), error);
    ++tried;
    if (!f.sure) continue;
    ++sure;
    ++counted[f.nz];
    const QuadFit q = FitQuadratic(ym, y0, yp);
    ASSERT_EQ(q.nz, f.nz) << i;
    if (q.nz == 1) {
      ASSERT_EQ(static_cast<float>(ym) < 0, f.firstBelow) << i;
      ASSERT_LE(std::fabs(q.z1 - f.z1), f.radius) << i;
    }
    if (q.nz == 2) {
      ASSERT_EQ(static_cast<float>(q.ye) < 0, f.vertexBelow) << i;
      ASSERT_LE(std::fabs(q.z1 - f.z1), f.radius) << i;
      ASSERT_LE(std::fabs(q.z2 - f.z2), f.radius) << i;
    }
  }
  // Sure most of the time, and for every number of roots.
  EXPECT_GT(sure, tried / 2);
  for (int n = 0; n < 3; ++n) EXPECT_GT(counted[n], 1000) << n;
}
