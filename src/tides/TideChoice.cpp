/*
 * Keeps the user's tide station per location in a text file and works out which station applies to
 * a location. An entry with a name picks that station, an entry with an empty name means no
 * station, and no entry leaves the choice to distance. Changes go through SetChoice, which reads
 * and rewrites the whole file.
 */
#include "TideChoice.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include "common/mMain.h"
#include "store/Values.h"

namespace tides {

QString ChoicesPath() { return GetDataPath() + QStringLiteral("/TideStations.txt"); }

StationChoices ReadChoices() {
  StationChoices out;
  QFile f(ChoicesPath());
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).chopped(0).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const qsizetype tab = line.indexOf('\t');
    // Trimming has already removed a trailing tab, so an entry with an empty name arrives as a
    // bare number and is stored with an empty string.
    bool ok = false;
    const int n = (tab < 0 ? line : line.left(tab)).trimmed().toInt(&ok);
    if (!ok) continue;
    out.insert(n, tab < 0 ? QString() : line.mid(tab + 1).trimmed());
  }
  return out;
}

bool WriteChoices(const StationChoices& choices) {
  QSaveFile f(ChoicesPath());
  // Without the fallback, a folder that allows no temporary file makes the save fail instead of
  // overwriting the old file in place.
  f.setDirectWriteFallback(false);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
  QByteArray text = "# Tide station of each location: location number, a tab, the station name (none when empty)\n";
  for (auto it = choices.begin(); it != choices.end(); ++it)
    text += QByteArray::number(it.key()) + '\t' + it.value().toUtf8() + '\n';
  if (f.write(text) != text.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

// A null pointer removes the entry; a pointer to an empty string stores "no station". Removing an
// absent entry succeeds without writing.
bool SetChoice(int locNo, const QString* stationName) {
  StationChoices c = ReadChoices();
  if (stationName)
    c.insert(locNo, *stationName);
  else if (c.remove(locNo) == 0)
    return true;
  return WriteChoices(c);
}

bool LocationCoordinates(const Location& loc, double& lat, double& lon) {
  bool ok1 = false, ok2 = false;
  lat = loc.LocLatt.trimmed().toDouble(&ok1);
  lon = loc.LocLong.trimmed().toDouble(&ok2);
  // Longitudes up to 360 either way are accepted because DistanceKm is periodic in them. NaN fails
  // the comparisons.
  return ok1 && ok2 && lat >= -90 && lat <= 90 && lon >= -360 && lon <= 360;
}

LocationStation StationFor(const TideCatalogue& catalogue, const Location& loc, const StationChoices& choices) {
  LocationStation out;
  double lat = 0, lon = 0;
  out.hasCoordinates = LocationCoordinates(loc, lat, lon);
  const int locNo = loc.LocNo.toInt();
  auto it = choices.find(locNo);
  if (it != choices.end()) {
    if (it->isEmpty()) {
      // Marked as chosen although no station is set, which tells a deliberate "none" from finding
      // nothing nearby.
      out.chosen = true;
      return out;
    }
    const int i = catalogue.find(*it);
    if (i >= 0) {
      out.station = i;
      out.chosen = true;
      if (out.hasCoordinates) out.km = DistanceKm(lat, lon, catalogue.station(i).latitude, catalogue.station(i).longitude);
      return out;
    }
    // A chosen station no longer in the data files: fall back to the automatic choice.
  }
  if (!out.hasCoordinates) return out;
  if (auto n = catalogue.nearest(lat, lon); n && n->km <= kAutoStationKm) {
    out.station = n->index;
    out.km = n->km;
  }
  return out;
}

}  // namespace tides
