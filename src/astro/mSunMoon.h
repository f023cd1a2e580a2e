#pragma once
// Low-precision apparent geocentric positions of the Moon and the Sun.

struct Equatorial {
  double ra;   // right ascension, hours [0, 24)
  double dec;  // declination, degrees
};

// T: Julian centuries of 36525 days from MJD 51544.5.
Equatorial MoonPosition(double T);
Equatorial SunPosition(double T);
