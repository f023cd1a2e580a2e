#include "astro/mSunMoon.h"

#include <cmath>

#include "astro/mCalendar.h"

namespace {
// The series are fitted with these literals; keep them as written.
constexpr double kPi2 = 6.283185307;
constexpr double kArc = 206264.8062;
constexpr double kCosEps = 0.91748;
constexpr double kSinEps = 0.39778;

Equatorial FromEcliptic(double x, double v, double w) {
  const double y = kCosEps * v - kSinEps * w;
  const double z = kSinEps * v + kCosEps * w;
  const double rho = std::sqrt(1 - z * z);
  Equatorial e;
  e.dec = (360 / kPi2) * std::atan(z / rho);
  e.ra = (48 / kPi2) * std::atan(y / (x + rho));
  if (e.ra < 0) e.ra = e.ra + 24;
  return e;
}
}  // namespace

Equatorial MoonPosition(double T) {
  using std::sin;
  const double L0 = FracPart(0.606433 + 1336.855225 * T);
  const double l = kPi2 * FracPart(0.374897 + 1325.55241 * T);
  const double ls = kPi2 * FracPart(0.993133 + 99.997361 * T);
  const double D = kPi2 * FracPart(0.827361 + 1236.853086 * T);
  const double F = kPi2 * FracPart(0.259086 + 1342.227825 * T);

  const double dL = 22640 * sin(l) - 4586 * sin(l - 2 * D) + 2370 * sin(2 * D) + 769 * sin(2 * l) -
                    668 * sin(ls) - 412 * sin(2 * F) - 212 * sin(2 * l - 2 * D) - 206 * sin(l + ls - 2 * D) +
                    192 * sin(l + 2 * D) - 165 * sin(ls - 2 * D) - 125 * sin(D) - 110 * sin(l + ls) +
                    148 * sin(l - ls) - 55 * sin(2 * F - 2 * D);
  const double S = F + (dL + 412 * sin(2 * F) + 541 * sin(ls)) / kArc;
  const double h = F - 2 * D;
  const double N = -526 * sin(h) + 44 * sin(l + h) - 31 * sin(h - l) - 23 * sin(ls + h) + 11 * sin(h - ls) -
                   25 * sin(F - 2 * l) + 21 * sin(F - l);

  const double lambda = kPi2 * FracPart(L0 + dL / 1296000);
  const double beta = (18520 * sin(S) + N) / kArc;

  const double cb = std::cos(beta);
  const double x = cb * std::cos(lambda);
  const double v = cb * std::sin(lambda);
  const double w = std::sin(beta);
  return FromEcliptic(x, v, w);
}

Equatorial SunPosition(double T) {
  const double M = kPi2 * FracPart(0.993133 + 99.997361 * T);
  const double DL = 6893 * std::sin(M) + 72 * std::sin(2 * M);
  const double L = kPi2 * FracPart(0.7859453 + M / kPi2 + (6191.2 * T + DL) / 1296000);
  const double sl = std::sin(L);
  const double x = std::cos(L);
  const double y = kCosEps * sl;
  const double z = kSinEps * sl;
  const double rho = std::sqrt(1 - z * z);
  Equatorial e;
  e.dec = (360 / kPi2) * std::atan(z / rho);
  e.ra = (48 / kPi2) * std::atan(y / (x + rho));
  if (e.ra < 0) e.ra = e.ra + 24;
  return e;
}

namespace {
// The right ascension of FromEcliptic is twice the arc tangent of y / (x + rho); its cosine
// and sine follow from the half-angle formulas without the arc tangent.
QuickDirection Direction(double x, double y, double z) {
  const double rho = std::sqrt(1 - z * z);
  const double s = x + rho;
  const double n2 = s * s + y * y;
  QuickDirection d;
  d.sinDec = z;
  d.cosDec = rho;
  d.cosRa = (s * s - y * y) / n2;
  d.sinRa = 2 * y * s / n2;
  // Near a right ascension of 12 h both parts are small and their errors turn the angle.
  d.sure = n2 >= 1e-8;
  return d;
}
}  // namespace

QuickDirection QuickMoonDirection(double T) {
  const double L0 = FracPart(0.606433 + 1336.855225 * T);
  const double l = kPi2 * FracPart(0.374897 + 1325.55241 * T);
  const double ls = kPi2 * FracPart(0.993133 + 99.997361 * T);
  const double D = kPi2 * FracPart(0.827361 + 1236.853086 * T);
  const double F = kPi2 * FracPart(0.259086 + 1342.227825 * T);

  // The terms' sines from those of the four arguments by the addition formulas.
  const SinCos a = QuickSinCos(l), b = QuickSinCos(ls), d = QuickSinCos(D), f = QuickSinCos(F);
  auto plus = [](SinCos x, SinCos y) { return SinCos{x.sin * y.cos + x.cos * y.sin, x.cos * y.cos - x.sin * y.sin}; };
  auto minus = [](SinCos x, SinCos y) { return SinCos{x.sin * y.cos - x.cos * y.sin, x.cos * y.cos + x.sin * y.sin}; };
  auto twice = [](SinCos x) { return SinCos{2 * x.sin * x.cos, x.cos * x.cos - x.sin * x.sin}; };
  const SinCos d2 = twice(d), l2 = twice(a), f2 = twice(f);
  const SinCos lMinus2D = minus(a, d2);
  const SinCos h = minus(f, d2);  // F - 2D

  const double dL = 22640 * a.sin - 4586 * lMinus2D.sin + 2370 * d2.sin + 769 * l2.sin - 668 * b.sin -
                    412 * f2.sin - 212 * minus(l2, d2).sin - 206 * plus(lMinus2D, b).sin +
                    192 * plus(a, d2).sin - 165 * minus(b, d2).sin - 125 * d.sin - 110 * plus(a, b).sin +
                    148 * minus(a, b).sin - 55 * minus(f2, d2).sin;
  const double S = F + (dL + 412 * f2.sin + 541 * b.sin) / kArc;
  const double N = -526 * h.sin + 44 * plus(a, h).sin - 31 * minus(h, a).sin - 23 * plus(b, h).sin +
                   11 * minus(h, b).sin - 25 * minus(f, l2).sin + 21 * minus(f, a).sin;

  const double lambda = kPi2 * FracPart(L0 + dL / 1296000);
  const double beta = (18520 * QuickSinCos(S).sin + N) / kArc;
  const SinCos lam = QuickSinCos(lambda), bet = QuickSinCos(beta);
  const double x = bet.cos * lam.cos;
  const double v = bet.cos * lam.sin;
  const double w = bet.sin;
  return Direction(x, kCosEps * v - kSinEps * w, kSinEps * v + kCosEps * w);
}

QuickDirection QuickSunDirection(double T) {
  const double M = kPi2 * FracPart(0.993133 + 99.997361 * T);
  const SinCos m = QuickSinCos(M);
  const double DL = 6893 * m.sin + 72 * (2 * m.sin * m.cos);
  const double L = kPi2 * FracPart(0.7859453 + M / kPi2 + (6191.2 * T + DL) / 1296000);
  const SinCos sc = QuickSinCos(L);
  return Direction(sc.cos, kCosEps * sc.sin, kSinEps * sc.sin);
}
