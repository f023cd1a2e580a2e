#pragma once
// The rules of the entry editor, without widgets: the working entry, the change flag, what
// leaving each kind of box does, the sun and moon calculations, saving and deleting, and
// the pick lists. The window shows what this holds and hands it what the user does.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "astro/mDay.h"
#include "store/Record.h"
#include "store/Values.h"

class EntryEditor {
 public:
  // A location as the location box lists it; number -1 when its LocNo is not a number.
  struct Place {
    QString name;
    int number;
  };
  // Why the calculations run again.
  enum class Trigger { NewEntry, StartDate, Time, Location };

  // Loading. LoadLocations is false when there is no location (or the store failed);
  // Fetch is false when the store could not supply the entry (it has reported it).
  bool LoadLocations();
  bool Fetch(int16_t number);
  // A new entry: today in both dates, 06:00 and 12:00, the first location, then the
  // calculations.
  void StartNew(const QDate& today);
  // An entry being opened: the calculations of whatever it lacks (periods, moon phase).
  // Tells the user when its location is gone.
  void OpenExisting(bool quiet);
  void Drop();

  bool Live() const { return !record_.IsNull(); }
  bool IsNew() const { return number_ == 0; }
  const LogEntry& entry() const { return entry_; }
  // The working entry in its stored form (null once dropped).
  cRecord WorkingRecord() const;
  const std::vector<Place>& places() const { return places_; }
  // Index of the first place with the entry's LocNo, -1 for none.
  int SelectedPlace() const;
  // The stored periods are shown as they are only when all four are there.
  bool HasAllPeriods() const;

  // The change flag. onChange runs whenever it is set or cleared, so Save can follow.
  bool changed() const { return changed_; }
  void SetChanged(bool on);
  std::function<void()> onChange;

  // Commits. Each stores the value when it differs from the field and then sets the change
  // flag; the routine names are the handlers' under which failures are reported.
  void CommitOption(int field, int index, const char* routine);
  void CommitText(int field, const QString& text, const char* routine);  // box form ("\n")
  // Leaving a time box: false when the check fails (nothing is stored); a passing text
  // is normalised in place.
  bool LeaveTime(int field, QString& text, const char* routine);
  // Leaving a date box; other is the other date box's text. A start date later than the
  // end date carries the end date along; a new start date recalculates the day.
  struct DateLeave {
    bool accepted = false;   // the check passed; text holds the normalised date
    bool endPushed = false;  // the end date took the start date
  };
  DateLeave LeaveDate(bool isStart, QString& text, const QString& other);
  // The date text one step away; throws RunError when the text is no date.
  static QString StepDate(const QString& text, int days);
  // The place the location box shows once the entry is loaded becomes its LocNo, as is.
  void AdoptPlace(int place);
  // The chosen location (index into places): a different one recalculates the day.
  void CommitLocation(int place);
  // The moon phase pair changed: percent text and the Waxing tick, as shown.
  void PhaseChange(const QString& percent, bool waxing);

  // The calculations. Recalculate is the one place that runs everything a new day, place
  // or time needs: the sun and moon data (not for a time), then each added calculation.
  void Recalculate(Trigger why);
  void AddCalculation(std::function<void(Trigger)> calc) { calculations_.push_back(std::move(calc)); }
  void DoTheCalcs();
  void DoMoonPhase();
  void DoRiseSet();
  // Calculated values for the window: a box's text (accepted false when the time check
  // refused it, so it is shown marked and not stored), and the moon phase and prediction.
  std::function<void(int field, const QString& text, bool accepted)> onShowText;
  std::function<void()> onShowMoon;

  // Saving and deleting. Save is false when the store refused (the flag stays set).
  bool Save();
  void AskAndDelete();

  // Pick lists: which box and file each target serves, the file's items sorted, and the
  // text with the chosen items appended.
  struct PickSource {
    const char* target;
    const char* file;
    int field;
  };
  static const PickSource* PickFor(const QString& target);
  static QStringList ReadPickList(const QString& path);  // throws RunError FileRead
  static QString AppendPicks(QString text, const QStringList& chosen);

 private:
  void Store(int field, const QString& text);
  void Show(int field, const QString& text, bool accepted);

  cRecord record_;    // as the store gave it: the save writes the changed fields into it
  LogEntry entry_;    // the working entry
  LogEntry stored_;   // the entry as in record_
  int16_t number_ = 0;
  bool changed_ = false;
  std::vector<Place> places_;
  std::vector<std::function<void(Trigger)>> calculations_;
};
