#include "astro/mQuickSky.h"

#include <cmath>
#include <cstdint>

#include "astro/mSunMoon.h"

namespace {
using namespace series;

// Two lanes: one SSE register, so nothing here depends on wider vector units.
typedef double Pair __attribute__((vector_size(16)));
typedef int64_t Mask __attribute__((vector_size(16)));

constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer

inline Pair Nearest(Pair x) { return (x + kShift) - kShift; }
inline Pair Floor(Pair x) {
  const Pair n = Nearest(x);
  return n > x ? n - 1 : n;
}
Pair Trunc(Pair x) { return x < 0 ? -Floor(-x) : Floor(x); }
// FracPart: x - trunc(x), plus one when negative.
Pair Frac(Pair x) { return x - Floor(x); }
Pair Sqrt(Pair x) { return Pair{std::sqrt(x[0]), std::sqrt(x[1])}; }

struct SinCos {
  Pair sin, cos;
};

// Within 1e-15 of sin and cos for |x| below 1e5.
[[gnu::always_inline]] inline SinCos SinCosOf(Pair x) {
  // x = n pi/2 + r with |r| <= pi/4; pi/2 in two parts, the first of 33 bits, so that n
  // times it is exact.
  constexpr double kTwoOverPi = 0.63661977236758134308;
  constexpr double kPio2Hi = 1.57079632673412561417e+00;
  constexpr double kPio2Lo = 6.07710050650619224932e-11;
  const Pair n = Nearest(x * kTwoOverPi);
  const Pair r = (x - n * kPio2Hi) - n * kPio2Lo;
  const Pair r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
  // Taylor series in Estrin's order (short chains); the first term left out is below 5e-17.
  const Pair ps = (-1.0 / 6 + r2 * (1.0 / 120)) + r4 * (-1.0 / 5040 + r2 * (1.0 / 362880)) +
                  r8 * ((-1.0 / 39916800 + r2 * (1.0 / 6227020800)) + r4 * (-1.0 / 1307674368000));
  const Pair pc = (-1.0 / 2 + r2 * (1.0 / 24)) + r4 * (-1.0 / 720 + r2 * (1.0 / 40320)) +
                  r8 * ((-1.0 / 3628800 + r2 * (1.0 / 479001600)) +
                        r4 * (-1.0 / 87178291200 + r2 * (1.0 / 20922789888000)));
  const Pair s = r + r * r2 * ps;
  const Pair c = 1 + r2 * pc;
  // The quadrant n mod 4 as 0 or 1 for its two bits, in arithmetic rather than masks.
  const Pair half = Floor(n * 0.5);
  const Pair odd = n - 2 * half;
  const Pair sign = 1 - 2 * (half - 2 * Floor(half * 0.5));
  return {sign * (s + odd * (c - s)), sign * (c - odd * (c + s))};
}

SinCos Plus(const SinCos& x, const SinCos& y) {
  return {x.sin * y.cos + x.cos * y.sin, x.cos * y.cos - x.sin * y.sin};
}
SinCos Minus(const SinCos& x, const SinCos& y) {
  return {x.sin * y.cos - x.cos * y.sin, x.cos * y.cos + x.sin * y.sin};
}
SinCos Twice(const SinCos& x) { return {2 * x.sin * x.cos, x.cos * x.cos - x.sin * x.sin}; }

struct Direction {
  Pair sinDec, cosDec, cosRa, sinRa;
  Mask sure;
};

// From the ecliptic components as FromEcliptic takes them. Its right ascension is twice the
// arc tangent of y / (x + rho), so the cosine and sine follow from the half-angle formulas.
Direction FromEcliptic(Pair x, Pair v, Pair w) {
  const Pair y = kCosEps * v - kSinEps * w;
  const Pair z = kSinEps * v + kCosEps * w;
  const Pair rho = Sqrt(1 - z * z);
  const Pair s = x + rho;
  const Pair n2 = s * s + y * y;
  // Near 12 h both parts are small and their errors would turn the angle.
  return {z, rho, (s * s - y * y) / n2, 2 * y * s / n2, n2 >= 1e-8};
}

Direction Moon(Pair T) {
  const Pair L0 = Frac(0.606433 + 1336.855225 * T);
  const SinCos a = SinCosOf(kPi2 * Frac(0.374897 + 1325.55241 * T));  // l
  const SinCos b = SinCosOf(kPi2 * Frac(0.993133 + 99.997361 * T));   // ls
  const SinCos d = SinCosOf(kPi2 * Frac(0.827361 + 1236.853086 * T)); // D
  const Pair F = kPi2 * Frac(0.259086 + 1342.227825 * T);
  const SinCos f = SinCosOf(F);
  // The terms' sines from those four by the addition formulas.
  const SinCos d2 = Twice(d), l2 = Twice(a), f2 = Twice(f);
  const SinCos lMinus2D = Minus(a, d2);
  const SinCos h = Minus(f, d2);  // F - 2D
  const Pair dL = 22640 * a.sin - 4586 * lMinus2D.sin + 2370 * d2.sin + 769 * l2.sin - 668 * b.sin - 412 * f2.sin -
                  212 * Minus(l2, d2).sin - 206 * Plus(lMinus2D, b).sin + 192 * Plus(a, d2).sin -
                  165 * Minus(b, d2).sin - 125 * d.sin - 110 * Plus(a, b).sin + 148 * Minus(a, b).sin -
                  55 * Minus(f2, d2).sin;
  const Pair S = F + (dL + 412 * f2.sin + 541 * b.sin) * (1 / kArc);
  const Pair N = -526 * h.sin + 44 * Plus(a, h).sin - 31 * Minus(h, a).sin - 23 * Plus(b, h).sin +
                 11 * Minus(h, b).sin - 25 * Minus(f, l2).sin + 21 * Minus(f, a).sin;
  const SinCos lambda = SinCosOf(kPi2 * Frac(L0 + dL * (1.0 / 1296000)));
  const SinCos beta = SinCosOf((18520 * SinCosOf(S).sin + N) * (1 / kArc));
  return FromEcliptic(beta.cos * lambda.cos, beta.cos * lambda.sin, beta.sin);
}

Direction Sun(Pair T) {
  const Pair M = kPi2 * Frac(0.993133 + 99.997361 * T);
  const SinCos m = SinCosOf(M);
  const Pair DL = 6893 * m.sin + 72 * (2 * m.sin * m.cos);
  const SinCos L = SinCosOf(kPi2 * Frac(0.7859453 + M * (1 / kPi2) + (6191.2 * T + DL) * (1.0 / 1296000)));
  return FromEcliptic(L.cos, L.sin, Pair{0, 0});
}

// LocalSiderealTime in hours.
Pair SiderealTime(Pair mjd, double lonWest) {
  const Pair mjd0 = Trunc(mjd);
  const Pair ut = (mjd - mjd0) * 24;
  const Pair t = (mjd0 - 51544.5) * (1.0 / 36525);
  const Pair gmst = 6.697374558 + 1.0027379093 * ut + (8640184.812866 + (0.093104 - 0.0000062 * t) * t) * t * (1.0 / 3600);
  return 24 * Frac((gmst - lonWest / 15) * (1.0 / 24));
}
}  // namespace

void QuickSinAltitudes(int object, double mjd0, int first, double lonWest, double cosPhi, double sinPhi, double sinh0,
                       double out[2]) {
  const Pair hour = {static_cast<double>(first), static_cast<double>(first + 1)};
  const Pair mjd = mjd0 + hour / 24;
  const Pair T = (mjd - 51544.5) / 36525;
  const Direction p = object == 1 ? Moon(T) : Sun(T);
  // The hour angle's cosine as that of the difference of sidereal time and right ascension,
  // with the factor CosDeg applies to both.
  const SinCos lst = SinCosOf(15 * SiderealTime(mjd, lonWest) * 0.0174532925199433);
  const Pair cosTau = lst.cos * p.cosRa + lst.sin * p.sinRa;
  const Pair v = p.sinDec * sinPhi + cosPhi * p.cosDec * cosTau - sinh0;
  const Pair nan = {std::nan(""), std::nan("")};
  const Pair r = p.sure ? v : nan;
  out[0] = r[0];
  out[1] = r[1];
}

double QuickSinAltitude(int object, double mjd0, double hour, double lonWest, double cosPhi, double sinPhi) {
  // mjd0 + hour / 24 as the pair's first lane works it out.
  const double mjd = mjd0 + hour / 24;
  double out[2];
  QuickSinAltitudes(object, mjd, 0, lonWest, cosPhi, sinPhi, 0, out);
  return out[0];
}
