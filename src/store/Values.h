#pragma once
// Typed values of the stored records. Members keep the stored text forms, except that
// multi-line texts hold "\n" line breaks (the files hold "~CL~"). Only the store turns
// records into values and back.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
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

// A column the log report can show (field.xml).
struct ReportField {
  QString FieldNo, FieldName;  // position in the designer's list, the entry field shown
  QString FieldDesc, FieldLabel;  // the name in the lists, the column heading
  QString FieldWidth, FieldFontSize, FieldGrow, FieldDefault;  // mm, points, "0"/"1", "0"/"1"

  QString& at(int position);
  const QString& at(int position) const;
  bool operator==(const ReportField&) const = default;
};

// A saved report (Rpt.xml): its name and its columns as two comma-separated lists.
struct SavedReport {
  QString RptNo, RptDesc, RptFieldNames, RptFieldNos;

  QString& at(int position);
  const QString& at(int position) const;
  // The lists split at ","; numbers throws RunError on an item that is no whole number.
  QStringList names() const;
  QList<int> numbers() const;
  bool operator==(const SavedReport&) const = default;
};

// Conversions between records and values. FromRecord throws RunError MissingField when
// the record has fewer fields than its layout; ToRecord writes every field of the layout
// into an existing record of that layout.
LogEntry EntryFromRecord(pugi::xml_node record);
void EntryToRecord(const LogEntry& e, pugi::xml_node record);
Location LocationFromRecord(pugi::xml_node record);
void LocationToRecord(const Location& l, pugi::xml_node record);
ReportField ReportFieldFromRecord(pugi::xml_node record);
void ReportFieldToRecord(const ReportField& f, pugi::xml_node record);
SavedReport SavedReportFromRecord(pugi::xml_node record);
void SavedReportToRecord(const SavedReport& r, pugi::xml_node record);

// Every entry and every location of the store, as values, in file order. Empty when the
// store could not list them (the store has reported it); throws RunError on a record
// that cannot be read.
QVector<LogEntry> LoadEntries();
QVector<Location> LoadLocations();
QVector<ReportField> LoadReportFields();
QVector<SavedReport> LoadReports();

// Writes f into the stored field record of its FieldNo and saves the field list; the
// store's status (0 when saved). Throws RunError when there is no such record.
int32_t UpdateReportField(const ReportField& f);
