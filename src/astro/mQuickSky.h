#pragma once
// Quick sines of the altitude: the series of MoonPosition and SunPosition evaluated with
// polynomial sines, four hours at a time, and no arc tangents. The rise and set search
// answers from them only where that is certain to be the answer of the exact samples.

// How far a quick value may be from SinAltitude. The quick sines are within 1e-15, and the
// series' own rounding of 2 pi and pi/180 moves the angles by under 2e-10 radians.
inline constexpr double kQuickError = 1e-8;
// Where kQuickError holds, with room to spare. Far beyond it, as with a longitude or GMT
// difference of a dozen digits (a location takes any), the angles' rounding outgrows it.
inline bool QuickSkyHolds(double mjd0, double lonWest) {
  return mjd0 >= -2e7 && mjd0 <= 2e7 && lonWest >= -1e4 && lonWest <= 1e4;
}

// SinAltitude(object, mjd0, hour, ...) - sinh0 for hour = first .. first + 3, each within
// kQuickError, or NaN where that is not certain (a right ascension near 12 h). Four lanes
// with AVX2, else two pairs; the values are the same.
void QuickSinAltitudes(int object, double mjd0, int first, double lonWest, double cosPhi, double sinPhi, double sinh0,
                       double out[4]);
// The same, always in pairs.
void QuickSinAltitudesSse2(int object, double mjd0, int first, double lonWest, double cosPhi, double sinPhi,
                           double sinh0, double out[4]);
// One of them.
double QuickSinAltitude(int object, double mjd0, double hour, double lonWest, double cosPhi, double sinPhi);
