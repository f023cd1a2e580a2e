/*
 * Evaluates short trigonometric series for the Moon and the Sun and returns right ascension and
 * declination. Each function builds its angles from T, sums periodic terms in arcseconds, forms a
 * unit vector from the resulting ecliptic direction and turns it into equatorial coordinates. The
 * functions share only the constants in series and keep no state.
 */
#include "astro/mSunMoon.h"

#include <cmath>

#include "astro/mCalendar.h"

namespace {
using namespace series;

Equatorial FromEcliptic(double x, double v, double w) {
  const double y = kCosEps * v - kSinEps * w;
  const double z = kSinEps * v + kCosEps * w;
  const double rho = std::sqrt(1 - z * z);
  Equatorial e;
  e.dec = (360 / kPi2) * std::atan(z / rho);
  // The half-angle form needs no quadrant test: it spans -12 to 12 hours, and the next line moves
  // the negative half up. With x = 0 and rho = 1, y = 1 gives 6 h and y = -1 gives -6, so 18 h.
  e.ra = (48 / kPi2) * std::atan(y / (x + rho));
  if (e.ra < 0) e.ra = e.ra + 24;
  return e;
}
}  // namespace

Equatorial MoonPosition(double T) {
  using std::sin;
  // L0 stays in turns, because dL / 1296000 is added to it in turns below; the other four angles
  // are in radians for sin.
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
  // The Sun's ecliptic latitude is taken as zero, so this is the FromEcliptic rotation without its
  // w terms.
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
