#pragma once
// Low-precision apparent geocentric positions of the Moon and the Sun.
#include <bit>
#include <cstdint>

struct Equatorial {
  double ra;   // right ascension, hours [0, 24)
  double dec;  // declination, degrees
};

// T: Julian centuries of 36525 days from MJD 51544.5.
Equatorial MoonPosition(double T);
Equatorial SunPosition(double T);

// The same positions as direction cosines, from the same series with quick sines and no
// arc tangents. They stay within about 1e-10 of the positions above, which is all a rise
// and set search needs to see where the exact ones cannot find an event. sure is false
// where the right ascension is too ill-conditioned to promise that.
struct QuickDirection {
  double sinDec, cosDec;  // of the declination
  double cosRa, sinRa;    // of the right ascension
  bool sure;
};
QuickDirection QuickMoonDirection(double T);
QuickDirection QuickSunDirection(double T);

struct SinCos {
  double sin, cos;
};
// Within 4e-16 of std::sin and std::cos for |x| up to 1e5. Inline: a quick sample takes
// eight of them.
inline SinCos QuickSinCos(double x) {
  // x = n pi/2 + r with |r| <= pi/4; pi/2 in two parts, the first of 33 bits, so that n
  // times it is exact.
  constexpr double kTwoOverPi = 0.63661977236758134308;
  constexpr double kPio2Hi = 1.57079632673412561417e+00;
  constexpr double kPio2Lo = 6.07710050650619224932e-11;
  constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to an integer
  const double shifted = x * kTwoOverPi + kShift;
  const double n = shifted - kShift;
  const unsigned quadrant = static_cast<unsigned>(std::bit_cast<uint64_t>(shifted)) & 3;
  const double r = (x - n * kPio2Hi) - n * kPio2Lo;
  const double r2 = r * r;
  // Taylor series: the first term left out is below 5e-17 on |r| <= pi/4.
  const double s =
      r + r * r2 *
              (-1.0 / 6 +
               r2 * (1.0 / 120 +
                     r2 * (-1.0 / 5040 +
                           r2 * (1.0 / 362880 +
                                 r2 * (-1.0 / 39916800 + r2 * (1.0 / 6227020800 + r2 * (-1.0 / 1307674368000)))))));
  const double c =
      1 + r2 * (-1.0 / 2 +
                r2 * (1.0 / 24 +
                      r2 * (-1.0 / 720 +
                            r2 * (1.0 / 40320 +
                                  r2 * (-1.0 / 3628800 +
                                        r2 * (1.0 / 479001600 +
                                              r2 * (-1.0 / 87178291200 + r2 * (1.0 / 20922789888000))))))));
  SinCos out{(quadrant & 1) ? c : s, (quadrant & 1) ? -s : c};
  if (quadrant & 2) {
    out.sin = -out.sin;
    out.cos = -out.cos;
  }
  return out;
}
