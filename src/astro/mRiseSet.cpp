#include "astro/mRiseSet.h"

#include <algorithm>
#include <cmath>

#include "astro/mCalendar.h"
#include "astro/mQuickSky.h"
#include "astro/mSunMoon.h"
#include "common/mMain.h"

double SinAltitude(int object, double mjd0, double hour, double lonWest, double cosPhi, double sinPhi) {
  const double mjd = mjd0 + hour / 24;
  const double T = (mjd - 51544.5) / 36525;
  const Equatorial p = object == 1 ? MoonPosition(T) : SunPosition(T);
  const double tau = 15 * (LocalSiderealTime(mjd, lonWest) - p.ra);
  return SinDeg(p.dec) * sinPhi + cosPhi * CosDeg(p.dec) * CosDeg(tau);
}

namespace {
// How far the quick parabola must keep from zero, and how curved it must be, for the exact
// one surely to have no root that FitQuadratic counts. The exact samples are within
// kQuickError of the quick ones, so a, b and k are within 2 kQuickError and the exact
// parabola within 4.1 kQuickError on [-1.01, 1.01]. A root FitQuadratic counts has
// |z| <= 1 + 2^-24 once rounded to single precision; with |a| >= 1e-6 and |a| >= 1e-7 |b|
// its formula's rounding moves it by under 6e-9, and the exact parabola there is under
// 3e-8 (2^-53 (b^2 / |a| + 4 |k|), plus its slope over that move). kClear is far above both.
constexpr double kClear = 1e-6;
static_assert(4.1 * kQuickError + 3e-8 < kClear / 10);

bool ClearOfHorizon(double ym, double y0, double yp) {
  const double a = 0.5 * (ym + yp) - y0;
  const double b = 0.5 * (yp - ym);
  const double k = y0;
  // Also false for NaN.
  if (!(std::fabs(a) >= kClear && std::fabs(a) >= 1e-7 * std::fabs(b))) return false;
  // A parabola's extremes on an interval are at its ends and its vertex.
  auto p = [&](double x) { return (a * x + b) * x + k; };
  constexpr double kReach = 1.01;
  double lo = std::min(p(-kReach), p(kReach));
  double hi = std::max(p(-kReach), p(kReach));
  const double xe = -b / (2 * a);
  if (std::fabs(xe) <= kReach + 0.01) {
    lo = std::min(lo, p(xe));
    hi = std::max(hi, p(xe));
  }
  return lo >= kClear || hi <= -kClear;
}
}  // namespace

QuadFit FitQuadratic(double ym, double y0, double yp) {
  QuadFit q{0, 0, 0, 0, 0};
  const double a = 0.5 * (ym + yp) - y0;
  const double b = 0.5 * (yp - ym);
  const double k = y0;
  q.xe = -b / (2 * a);
  q.ye = (a * q.xe + b) * q.xe + k;
  const double dis = b * b - 4 * a * k;
  if (dis > 0) {
    const double dx = 0.5 * std::sqrt(dis) / std::fabs(a);
    q.z1 = q.xe - dx;
    q.z2 = q.xe + dx;
    // The interval test is made in single precision.
    if (static_cast<float>(std::fabs(q.z1)) <= 1) q.nz = q.nz + 1;
    if (static_cast<float>(std::fabs(q.z2)) <= 1) q.nz = q.nz + 1;
    if (static_cast<float>(q.z1) < -1) q.z1 = q.z2;
  }
  return q;
}

double ReferenceAltitude(int object) {
  const double sinh0Table[4] = {0, SinDeg(8.0 / 60), SinDeg(-50.0 / 60), SinDeg(-12)};
  return sinh0Table[object];
}

RiseSetClocks SearchRiseSet(int object, double mjd0, double lonWest, double cosPhi, double sinPhi, double sinh0) {
  // Samples at the whole hours 0..24, each worked out when first needed.
  double exact[25], quick[28];
  uint32_t haveExact = 0, haveQuick = 0;  // quick ones by fours: bit h / 4
  auto exactAt = [&](int h) {
    if (!(haveExact >> h & 1)) {
      exact[h] = SinAltitude(object, mjd0, h, lonWest, cosPhi, sinPhi) - sinh0;
      haveExact |= 1u << h;
    }
    return exact[h];
  };
  auto quickAt = [&](int h) {
    const int four = h / 4;
    if (!(haveQuick >> four & 1)) {
      QuickSinAltitudes(object, mjd0, 4 * four, lonWest, cosPhi, sinPhi, sinh0, quick + 4 * four);
      haveQuick |= 1u << four;
    }
    return quick[h];
  };

  const double q0 = quickAt(0);
  const bool above = std::fabs(q0) >= kClear ? q0 > 0 : static_cast<float>(exactAt(0)) > 0;
  int hour = 1;
  bool rise = false, set = false;
  double utrise = 0, utset = 0;
  do {
    if (!ClearOfHorizon(quickAt(hour - 1), quickAt(hour), quickAt(hour + 1))) {
      const double ym = exactAt(hour - 1);
      const QuadFit q = FitQuadratic(ym, exactAt(hour), exactAt(hour + 1));
      if (q.nz == 1) {
        if (static_cast<float>(ym) < 0) {
          utrise = hour + q.z1;
          rise = true;
        } else {
          utset = hour + q.z1;
          set = true;
        }
      }
      if (q.nz == 2) {
        if (static_cast<float>(q.ye) < 0) {
          utrise = hour + q.z2;
          utset = hour + q.z1;
        } else {
          utrise = hour + q.z1;
          utset = hour + q.z2;
        }
        rise = true;
        set = true;
      }
    }
    hour = hour + 2;
  } while (!(hour == 25 || (rise && set)));
  return {rise, set, above, rise ? RoundToClock(utrise) : 0, set ? RoundToClock(utset) : 0};
}

RiseSetPair RiseSetSearch(int object, double latitude, double longitude, double gmt, int16_t year,
                          int16_t month, int16_t day) {
  const double lonWest = -longitude;
  const double phi = latitude;
  const double z = gmt / 24;
  const double mjd0 = ModifiedJulianDate(year, month, day) - z;
  const RiseSetClocks c = SearchRiseSet(object, mjd0, lonWest, CosDeg(phi), SinDeg(phi), ReferenceAltitude(object));
  RiseSetPair r;
  if (!c.rise && !c.set) {
    r.rise = r.set = c.above ? QStringLiteral("up") : QStringLiteral("down");
    return r;
  }
  if (c.rise) r.rise = FormatClock(c.riseClock);
  if (c.set) r.set = FormatClock(c.setClock);
  return r;
}

QString RiseSetTime(const QString& latitude, const QString& longitude, const QString& gmt,
                    const QString& eventCode, int16_t year, int16_t month, int16_t day) {
  const int object = eventCode.startsWith(QLatin1Char('M')) ? 1 : eventCode.startsWith(QLatin1Char('N')) ? 3 : 2;
  const double lon = ToNumber(longitude);
  const double lat = ToNumber(latitude);
  const double g = ToNumber(gmt);
  const RiseSetPair p = RiseSetSearch(object, lat, lon, g, year, month, day);
  if (p.rise == QLatin1String("up") || p.rise == QLatin1String("down")) return p.rise;
  if (eventCode.endsWith(QLatin1Char('R'))) return p.rise;
  if (eventCode.endsWith(QLatin1Char('S'))) return p.set;
  return QString();
}
