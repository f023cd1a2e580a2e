#pragma once
// Which tide station serves a location: the user's choice, kept in TideStations.txt in the
// data folder keyed by location number (location records keep their ten fields), or else
// the nearest station within 30 km.
#include <QMap>
#include <QString>

#include "TideCatalogue.h"

struct Location;

namespace tides {

inline constexpr double kAutoStationKm = 30.0;

// Location number -> station name; an empty name means the user chose no station.
using StationChoices = QMap<int, QString>;

QString ChoicesPath();
StationChoices ReadChoices();
// Atomic replace; false when the file could not be written.
bool WriteChoices(const StationChoices& choices);
// Sets or clears one location's choice (nullptr: back to automatic) and writes the file.
bool SetChoice(int locNo, const QString* stationName);

struct LocationStation {
  int station = -1;   // catalogue index, -1 for none
  double km = 0;      // distance from the location, when it has coordinates
  bool chosen = false;  // the user's choice rather than the automatic one
  bool hasCoordinates = false;
};

// Coordinates of a location as numbers; false when either is empty or not a number.
bool LocationCoordinates(const Location& loc, double& lat, double& lon);

LocationStation StationFor(const TideCatalogue& catalogue, const Location& loc, const StationChoices& choices);

}  // namespace tides
