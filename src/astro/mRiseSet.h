#pragma once
// Rise and set of the Sun and the Moon on a local calendar day.
#include <QString>
#include <cstdint>

// Sine of the altitude of object (1 Moon, 2 Sun, 3 Sun for nautical twilight) at the local
// hour after mjd0 (the UT of local midnight); lonWest positive towards the west.
double SinAltitude(int object, double mjd0, double hour, double lonWest, double cosPhi, double sinPhi);

struct QuadFit {
  int nz;      // roots within [-1, 1]
  double xe;   // abscissa of the extremum
  double ye;   // value of the extremum
  double z1;   // with one root inside the interval, that root
  double z2;
};
// The parabola through (-1, ym), (0, y0), (+1, yp).
QuadFit FitQuadratic(double ym, double y0, double yp);

// What FitQuadratic gives for any samples within error of these, where that is certain:
// its nz, the signs it tests, and z1 and z2 to within radius.
struct SureFit {
  bool sure;         // false: only the exact samples can tell
  int nz;
  bool firstBelow;   // static_cast<float>(ym) < 0
  bool vertexBelow;  // static_cast<float>(ye) < 0, when nz is 2
  double z1, z2;     // z1 the root inside when nz is 1
  double radius;
};
SureFit FitQuadraticWithin(double ym, double y0, double yp, double error);

// "hh:mm" local clock time, "up", "down", or "" when only the other event of the pair
// happens that day. eventCode: "R"/"S" Sun, "MR"/"MS" Moon, "NR"/"NS" nautical twilight.
// Throws RunError TypeMismatch when latitude, longitude or gmt is not a number.
QString RiseSetTime(const QString& latitude, const QString& longitude, const QString& gmt,
                    const QString& eventCode, int16_t year, int16_t month, int16_t day);

// One search as numbers: the rise and the set as hhmm clock numbers (RoundToClock), or
// neither, in which case above tells whether the body was up at local midnight.
struct RiseSetClocks {
  bool rise, set, above;
  int32_t riseClock, setClock;
};
// mjd0: the UT of local midnight; sinh0: the object's reference altitude (ReferenceAltitude).
// The quick samples decide where they are certain to decide as the exact ones would: steps
// that keep clear of the horizon, and events whose minute cannot change. Anywhere else the
// exact samples are taken, so the answer is always that of the plain search.
RiseSetClocks SearchRiseSet(int object, double mjd0, double lonWest, double cosPhi, double sinPhi, double sinh0);
// Sine of the reference altitude of object: Moon +8', Sun -50', nautical twilight -12 degrees.
double ReferenceAltitude(int object);

// Both answers of one search, for callers that want the rise and the set of the same body.
struct RiseSetPair {
  QString rise;  // as RiseSetTime with event "R"
  QString set;   // as RiseSetTime with event "S"
};
RiseSetPair RiseSetSearch(int object, double latitude, double longitude, double gmt, int16_t year,
                          int16_t month, int16_t day);
