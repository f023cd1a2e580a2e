#pragma once
// Typed values of the stored records. Members keep the stored text forms, except that
// multi-line texts hold "\n" line breaks (the files hold "~CL~"). Only the store turns
// records into values and back.
#include <QString>
#include <QVector>
#include <optional>

#include "Record.h"

struct LogEntry {
  QString NemboNo;  // record number, "" for an entry not yet stored
  QString StartDate, EndDate;  // yyyy-mm-dd
  QString StartTime, EndTime;  // hh:mm
  QString LocNo;
  QString TideStart, TideEnd;  // codes, see cDescs
  QString HighTide, HighTideHt, LowTide, LowTideHt;
  QString SunRise, SunSet, MoonRise, MoonSet;
  QString MoonPhase;  // signed percent: "-45" is waning 45 %
  QString Prediction;
  QString AirTemp, WaterTemp;
  QString WindDir, WindStrength, Weather, WaterClarity;
  QString TargetSpecies, BaitUsed, Method;  // multi-line
  QString FishAction;
  QString FishCaught;  // multi-line
  QString AirPressure, Pressure;
  QString Obbos;  // multi-line
  QString Major1, Major2, Minor1, Minor2;  // "hh:mm-hh:mm" or empty
  QString Picture;

  // Field by record position (entry::k...), for code that walks all fields in order.
  QString& at(int position);
  const QString& at(int position) const;

  // The moon phase read from its signed text: percent 0..100 and waxing or waning.
  // Empty when the text is not a number.
  struct Phase { int percent; bool waxing; };
  std::optional<Phase> moonPhase() const;
  void setMoonPhase(int percent, bool waxing);

  bool operator==(const LogEntry&) const = default;
};

struct Location {
  QString LocNo, LocName;
  QString LocDirections, LocDescription;  // multi-line
  QString LocAccess;  // "0" or "1"
  QString LocLatt, LocLong, LocGMT, LocDST, LocPicture;

  QString& at(int position);
  const QString& at(int position) const;
  bool operator==(const Location&) const = default;
};

// Conversions between records and values. FromRecord throws RunError MissingField when
// the record has fewer fields than its layout; ToRecord writes every field of the layout
// into an existing record of that layout.
LogEntry EntryFromRecord(pugi::xml_node record);
void EntryToRecord(const LogEntry& e, pugi::xml_node record);
Location LocationFromRecord(pugi::xml_node record);
void LocationToRecord(const Location& l, pugi::xml_node record);

// Every entry and every location of the store, as values, in file order. Empty when the
// store could not list them (the store has reported it); throws RunError on a record
// that cannot be read.
QVector<LogEntry> LoadEntries();
QVector<Location> LoadLocations();
