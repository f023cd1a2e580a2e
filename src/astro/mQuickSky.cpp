#include "astro/mQuickSky.h"

#include <cmath>
#include <cstdint>

#include "astro/mSunMoon.h"

// The same code for two lanes (SSE2, every x86-64) and, where the processor has it, four
// (AVX2). The lanes do the same operations, so both give the same values.
namespace {
namespace sse2 {
using namespace series;
constexpr int kLanes = 2;
#include "astro/mQuickSkyLanes.inc"
}  // namespace sse2
}  // namespace

#if defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace {
namespace avx2 {
using namespace series;
constexpr int kLanes = 4;
#include "astro/mQuickSkyLanes.inc"
}  // namespace avx2
}  // namespace
#pragma GCC pop_options
#endif

namespace {
void TwoPairs(int object, double mjd0, int first, double lonWest, double cosPhi, double sinPhi, double sinh0,
              double out[4]) {
  sse2::Altitudes(object, mjd0, first, lonWest, cosPhi, sinPhi, sinh0, out);
  sse2::Altitudes(object, mjd0, first + 2, lonWest, cosPhi, sinPhi, sinh0, out + 2);
}
}  // namespace

void QuickSinAltitudes(int object, double mjd0, int first, double lonWest, double cosPhi, double sinPhi, double sinh0,
                       double out[4]) {
#if defined(__x86_64__)
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  if (wide) return avx2::Altitudes(object, mjd0, first, lonWest, cosPhi, sinPhi, sinh0, out);
#endif
  TwoPairs(object, mjd0, first, lonWest, cosPhi, sinPhi, sinh0, out);
}

void QuickSinAltitudesSse2(int object, double mjd0, int first, double lonWest, double cosPhi, double sinPhi,
                           double sinh0, double out[4]) {
  TwoPairs(object, mjd0, first, lonWest, cosPhi, sinPhi, sinh0, out);
}

double QuickSinAltitude(int object, double mjd0, double hour, double lonWest, double cosPhi, double sinPhi) {
  // mjd0 + hour / 24 as the first lane works it out.
  const double mjd = mjd0 + hour / 24;
  double out[4];
  QuickSinAltitudes(object, mjd, 0, lonWest, cosPhi, sinPhi, 0, out);
  return out[0];
}
