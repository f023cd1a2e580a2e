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

SureFit FitQuadraticWithin(double ym, double y0, double yp, double error) {
  SureFit f{false, 0, false, false, 0, 0, 0};
  const double a = 0.5 * (ym + yp) - y0;
  const double b = 0.5 * (yp - ym);
  const double k = y0;
  const double dis = b * b - 4 * a * k;
  // Well curved, crossing zero steeply, and ym's sign plain; elsewhere the exact samples
  // decide. (Also false for NaN.)
  if (!(std::fabs(a) >= 1e-6 && dis >= 1e-4 && std::fabs(ym) >= 2 * error)) return f;
  const double xe = -b / (2 * a);
  const double root = std::sqrt(dis);
  const double dx = 0.5 * root / std::fabs(a);
  const double z1 = xe - dx, z2 = xe + dx;
  // On |x| <= 2.02 the exact parabola is within P of this one (a, b and k within 2, 1 and 1
  // times error, and their rounding). Where the slope is +-root, its roots are then within
  // rm of these, one near each, as long as rm is small beside their distance; and the root
  // formula's rounding, in either, adds under fp.
  const double P = 12 * error;
  const double rm = 2.02 * P / root;
  constexpr double u = 1.2e-16;
  const double fp = 4 * u * (std::fabs(xe) + dx + 1) + 3 * u * (b * b + 4 * std::fabs(a * k)) / (2 * std::fabs(a) * root);
  const double R = rm + 2.2 * fp;
  if (!(R <= 0.005 && R < dx / 2)) return f;
  // A root counts where |z| <= 1 once rounded to single precision: only 1 + 2^-24 and below.
  constexpr double kOutside = 1 + 1.0 / (1 << 23);
  auto inside = [&](double z) { return std::fabs(z) + R <= 1 ? 1 : std::fabs(z) - R > kOutside ? 0 : -1; };
  const int in1 = inside(z1), in2 = inside(z2);
  if (in1 < 0 || in2 < 0) return f;
  const bool near1 = std::fabs(z1) <= 1.5, near2 = std::fabs(z2) <= 1.5;
  if (!near1 && !near2) return f;
  if (near1 != near2) {
    // The exact parabola's other root is not known to be near the far one here: it must not
    // reach zero on [-1.01, 1.01] away from the near root. Off the root's neighbourhood this
    // parabola has no root there, so its least size is at the ends of the pieces or the vertex.
    const double zn = near1 ? z1 : z2;
    auto p = [&](double x) { return (a * x + b) * x + k; };
    for (double x : {-1.01, 1.01, zn - R, zn + R, xe})
      if (std::fabs(x) <= 1.01 && std::fabs(x - zn) >= R && !(std::fabs(p(x)) >= 1.5 * P)) return f;
  }
  f.sure = true;
  f.nz = in1 + in2;
  f.firstBelow = ym < 0;
  f.vertexBelow = a > 0;  // the vertex is at -dis / 4a
  // With one root inside, FitQuadratic gives it as z1.
  f.z1 = f.nz == 1 && in2 ? z2 : z1;
  f.z2 = z2;
  f.radius = R;
  return f;
}

double ReferenceAltitude(int object) {
  const double sinh0Table[4] = {0, SinDeg(8.0 / 60), SinDeg(-50.0 / 60), SinDeg(-12)};
  return sinh0Table[object];
}

namespace {
// A search's samples at the whole hours 0..24, each worked out when first needed; the
// quick ones four at a time.
class Samples {
 public:
  Samples(int object, double mjd0, double lonWest, double cosPhi, double sinPhi, double sinh0)
      : object_(object), mjd0_(mjd0), lonWest_(lonWest), cosPhi_(cosPhi), sinPhi_(sinPhi), sinh0_(sinh0) {}
  double Exact(int h) {
    if (!(haveExact_ >> h & 1)) {
      exact_[h] = SinAltitude(object_, mjd0_, h, lonWest_, cosPhi_, sinPhi_) - sinh0_;
      haveExact_ |= 1u << h;
    }
    return exact_[h];
  }
  double Quick(int h) {
    const int four = h / 4;
    if (!(haveQuick_ >> four & 1)) {
      QuickSinAltitudes(object_, mjd0_, 4 * four, lonWest_, cosPhi_, sinPhi_, sinh0_, quick_ + 4 * four);
      haveQuick_ |= 1u << four;
    }
    return quick_[h];
  }

 private:
  int object_;
  double mjd0_, lonWest_, cosPhi_, sinPhi_, sinh0_;
  double exact_[25], quick_[28];
  uint32_t haveExact_ = 0, haveQuick_ = 0;
};

// The events a search has found, each with how far it may be from its exact time.
struct Events {
  bool rise = false, set = false;
  double utrise = 0, utset = 0, riseRadius = 0, setRadius = 0;
  // One step's fit of nz roots z1 <= z2: with one root the first sample's sign tells a rise
  // from a set, with two the vertex's.
  void Add(int hour, int nz, bool firstBelow, bool vertexBelow, double z1, double z2, double radius) {
    if (nz == 1) {
      if (firstBelow) {
        utrise = hour + z1;
        riseRadius = radius;
        rise = true;
      } else {
        utset = hour + z1;
        setRadius = radius;
        set = true;
      }
    }
    if (nz == 2) {
      utrise = hour + (vertexBelow ? z2 : z1);
      utset = hour + (vertexBelow ? z1 : z2);
      riseRadius = setRadius = radius;
      rise = true;
      set = true;
    }
  }
  bool Both() const { return rise && set; }
  RiseSetClocks Clocks(bool above) const {
    return {rise, set, above, rise ? RoundToClock(utrise) : 0, set ? RoundToClock(utset) : 0};
  }
};

// The search from the quick samples alone, where every step of it is certain to come out as
// from the exact ones: which steps hold events, of which kind, and the minute of each.
bool QuickSearch(Samples& y, RiseSetClocks& out) {
  const double q0 = y.Quick(0);
  if (!(std::fabs(q0) >= kClear)) return false;
  int hour = 1;
  Events e;
  do {
    const double ym = y.Quick(hour - 1), y0 = y.Quick(hour), yp = y.Quick(hour + 1);
    if (!ClearOfHorizon(ym, y0, yp)) {
      const SureFit q = FitQuadraticWithin(ym, y0, yp, kQuickError);
      if (!q.sure) return false;
      e.Add(hour, q.nz, q.firstBelow, q.vertexBelow, q.z1, q.z2, q.radius);
    }
    hour = hour + 2;
  } while (!(hour == 25 || e.Both()));
  // RoundToClock depends on ut only through this minute, which must not change anywhere the
  // exact time can be (the sum hour + z rounds too).
  auto minute = [](double ut) { return std::floor(ut * 60 + 0.5); };
  auto sure = [&](double ut, double r) { return minute(ut - r - 1e-12) == minute(ut + r + 1e-12); };
  if ((e.rise && !sure(e.utrise, e.riseRadius)) || (e.set && !sure(e.utset, e.setRadius))) return false;
  out = e.Clocks(q0 > 0);
  return true;
}

// The search as it is written, with exact samples; with quick, passing over the steps whose
// quick samples keep clear of the horizon.
RiseSetClocks ExactSearch(Samples& y, bool quick) {
  const double q0 = quick ? y.Quick(0) : 0;
  const bool above = quick && std::fabs(q0) >= kClear ? q0 > 0 : static_cast<float>(y.Exact(0)) > 0;
  int hour = 1;
  Events e;
  do {
    if (!quick || !ClearOfHorizon(y.Quick(hour - 1), y.Quick(hour), y.Quick(hour + 1))) {
      const double ym = y.Exact(hour - 1);
      const QuadFit q = FitQuadratic(ym, y.Exact(hour), y.Exact(hour + 1));
      e.Add(hour, q.nz, static_cast<float>(ym) < 0, static_cast<float>(q.ye) < 0, q.z1, q.z2, 0);
    }
    hour = hour + 2;
  } while (!(hour == 25 || e.Both()));
  return e.Clocks(above);
}
}  // namespace

RiseSetClocks SearchRiseSet(int object, double mjd0, double lonWest, double cosPhi, double sinPhi, double sinh0) {
  Samples y(object, mjd0, lonWest, cosPhi, sinPhi, sinh0);
  if (!QuickSkyHolds(mjd0, lonWest)) return ExactSearch(y, false);
  RiseSetClocks c;
  if (QuickSearch(y, c)) return c;
  return ExactSearch(y, true);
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
