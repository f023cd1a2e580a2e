#pragma once
// Low-precision apparent geocentric positions of the Moon and the Sun.

namespace series {
// The series are fitted with these literals; keep them as written.
inline constexpr double kPi2 = 6.283185307;
inline constexpr double kArc = 206264.8062;
inline constexpr double kCosEps = 0.91748;
inline constexpr double kSinEps = 0.39778;
}  // namespace series

struct Equatorial {
  double ra;   // right ascension, hours [0, 24)
  double dec;  // declination, degrees
};

// T: Julian centuries of 36525 days from MJD 51544.5.
Equatorial MoonPosition(double T);
Equatorial SunPosition(double T);
