/*
 * Supplies two locations and two kinds of entry as plain structs and writes them through the
 * global store. StoreFixture expects an open, empty log: it saves the locations first, which then
 * get the numbers 1 and 2, and the entries refer to those numbers. The structs can also be used
 * alone, as expected values.
 */
#pragma once
// A small log for the CSV tests: two locations and entries with every field filled in
// the hard ways (line breaks, quotes, commas, non-ASCII letters, formula-looking text).
#include <QVector>

#include "store/EntryLayout.h"
#include "store/Values.h"
#include "store/cSQL.h"

inline Location FixtureLocation(int i) {
  Location l;
  l.LocNo = QStringLiteral("0");
  if (i == 0) {
    l.LocName = QStringLiteral("Bondi, \"North\" end");
    l.LocDirections = QStringLiteral("Along the coast road\nleft at the boat ramp, then 200 m");
    l.LocDescription = QStringLiteral("Rocky point – Überhang");
    l.LocAccess = QStringLiteral("2");
    l.LocLatt = QStringLiteral("-33.89");
    l.LocLong = QStringLiteral("151.27");
    l.LocGMT = QStringLiteral("10");
    l.LocDST = QStringLiteral("0");
    l.LocPicture = QStringLiteral("/home/angler/maps/bondi north.jpg");
  } else {
    l.LocName = QStringLiteral("Fjällsjön");
    l.LocDirections = QStringLiteral("=HYPERLINK(\"x\")");
    l.LocDescription = QStringLiteral("'quoted' and @home");
    l.LocAccess = QStringLiteral("");
    l.LocLatt = QStringLiteral("63.5");
    l.LocLong = QStringLiteral("-15.25");
    l.LocGMT = QStringLiteral("1");
    l.LocDST = QStringLiteral("1");
    l.LocPicture = QString();
  }
  return l;
}

inline LogEntry FixtureEntry(int i, const QString& locNo) {
  LogEntry e;
  // The texts stand in the order of the field indexes, because the loop below assigns them by
  // position. A new field in the middle needs its text at the same place here.
  const QString texts[entry::kFieldCount] = {
      "0",          "2004-03-05", "2004-03-06", "06:00",  "12:30", locNo, "3",   "0",
      "07:15",      "1.8 m",      "13:20",      "-0.3",   "06:46", "19:27", "never", "sets",
      "-45",        "2",          "-5",         "=18",    "7",     "",      "6",   "2",
      "Bream\nFlathead", "Prawns, \"green\"", "'float' @ dawn", "3", "Brassen\nÅland, Überfisch 鯛\n", "1",
      "+1013 hPa",  "Slow start\n\nfish came on at dusk", "11:11", "23:37", ":", "-",
      "C:\\pics\\a b,c.jpg"};
  for (int f = 0; f < entry::kFieldCount; ++f) e.at(f) = texts[f];
  // The second kind differs in its dates, leaves several fields empty, and has a "-0" whose sign
  // must survive.
  if (i == 1) {
    e.StartDate = e.EndDate = QStringLiteral("1999-12-31");
    e.StartTime = QStringLiteral("23:59");
    e.TideStart = e.TideEnd = e.WindDir = e.Weather = QString();
    e.MoonPhase = QStringLiteral("-0");
    e.Obbos = QStringLiteral("@cmd|' /C calc'!A0");
    e.Picture = QString();
  }
  return e;
}

// Stores the fixture through the store; the entries name the locations' numbers.
inline void StoreFixture(int entries = 2) {
  for (int i = 0; i < 2; ++i) {
    cRecord r;
    gSQL.LocationGet(0, r);
    LocationToRecord(FixtureLocation(i), r.node());
    gSQL.LocationUpdate(r.node());
  }
  for (int i = 0; i < entries; ++i) {
    cRecord r;
    gSQL.EntryGet(0, r);
    // Entries alternate between both kinds and both places: entry 0 goes to location 1, entry 1 to
    // location 2, entry 2 to location 1 again. With no entries asked for, only the locations are
    // stored.
    EntryToRecord(FixtureEntry(i % 2, QString::number(1 + i % 2)), r.node());
    gSQL.EntryUpdate(r.node());
  }
}
