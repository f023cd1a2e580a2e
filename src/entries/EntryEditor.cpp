/*
 * Holds one log entry while it is edited and carries its changes to the store. Fetch fills
 * record_, entry_ and stored_; the commit methods then write into entry_ and raise changed_, and
 * Save moves the fields that differ from stored_ into record_ before handing it to gSQL. A new
 * start date, place, or start or end time also goes through Recalculate, whose sun and moon
 * results land in entry_ and reach the window through callbacks. The commit methods run inside
 * Trap and do nothing once Drop has emptied record_.
 */
#include "EntryEditor.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

#include "EntryChecks.h"
#include "common/Host.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "store/EntryLayout.h"
#include "store/LocationLayout.h"
#include "store/cSQL.h"

namespace {

constexpr const char* kModule = "fEntry";

// Throws on an unreadable start date, so the calculation that asked for it ends in its Trap before
// it has stored anything.
QDate StartDateOf(const LogEntry& e) {
  const auto d = ReadDate(e.StartDate);
  if (!d) throw RunError(ErrNo::TypeMismatch, QStringLiteral("\"") + e.StartDate + QStringLiteral("\""));
  return *d;
}

// Calculated times are stored through LeaveTime like typed ones, so a failure is reported under
// the name of the box being filled.
const char* TimeRoutine(int field) {
  switch (field) {
    case entry::kSunRise: return "txtSunRise_Validate";
    case entry::kSunSet: return "txtSunSet_Validate";
    case entry::kMoonRise: return "txtMoonRise_Validate";
    case entry::kMoonSet: return "txtMoonSet_Validate";
    default: return "Time_Validate";
  }
}

const char* PeriodRoutine(int field) {
  switch (field) {
    case entry::kMajor1: return "txtMajor1_Validate";
    case entry::kMajor2: return "txtMajor2_Validate";
    case entry::kMinor1: return "txtMinor1_Validate";
    default: return "txtMinor2_Validate";
  }
}

// Targets and Caught offer the same species file but serve different fields, so the target text,
// not the file, identifies a pick list.
const EntryEditor::PickSource kPicks[] = {{"Targets", "Species.txt", entry::kTargetSpecies},
                                          {"Caught", "Species.txt", entry::kFishCaught},
                                          {"Bait", "Bait.txt", entry::kBaitUsed},
                                          {"Methods", "Methods.txt", entry::kMethod}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Loading

bool EntryEditor::LoadLocations() {
  bool any = false;
  Trap(kModule, "LoadLocations", [&] {
    RecordList list;
    // Returning before the clear keeps the places of an earlier load when the store fails.
    if (gSQL.LocationList(list) != 0) return;
    places_.clear();
    for (const pugi::xml_node& n : list) {
      bool ok = false;
      const int no = Field(n, loc::kLocNo).toInt(&ok);
      // A place without a numeric LocNo is still listed, so that indexes match the rows, but its
      // -1 is never matched by SelectedPlace.
      places_.push_back({Field(n, loc::kLocName), ok ? no : -1});
    }
    any = !places_.empty();
  });
  return any;
}

bool EntryEditor::Fetch(int16_t number) {
  cRecord r;
  // Nothing has been touched yet, so a failed fetch leaves the entry held so far as it was.
  if (gSQL.EntryGet(number, r) != 0) return false;
  number_ = number;
  entry_ = EntryFromRecord(r.node());
  // Both copies start out equal; from here on, a difference between them marks a field that Save
  // has to write.
  stored_ = entry_;
  record_ = std::move(r);
  changed_ = false;
  return true;
}

void EntryEditor::Drop() { record_.Reset(); }

// Unsaved edits are part of the result, because entry_ and not stored_ is written into it.
cRecord EntryEditor::WorkingRecord() const {
  if (!Live()) return cRecord();
  cRecord copy(record_.node());
  EntryToRecord(entry_, copy.node());
  return copy;
}

int EntryEditor::SelectedPlace() const {
  const int want = EmptyToNegative(entry_.LocNo);
  if (want < 0) return -1;
  for (size_t i = 0; i < places_.size(); ++i)
    if (places_[i].number == want) return static_cast<int>(i);
  return -1;
}

bool EntryEditor::HasAllPeriods() const {
  return !entry_.Major1.isEmpty() && !entry_.Major2.isEmpty() && !entry_.Minor1.isEmpty() &&
         !entry_.Minor2.isEmpty();
}

// The dates and the place must be set before Recalculate, since the moon phase reads StartDate and
// the rise and set times also need LocNo. With no places loaded, DoRiseSet finds none and leaves
// its fields alone.
void EntryEditor::StartNew(const QDate& today) {
  const QString day = DateText(today);
  entry_.StartDate = entry_.EndDate = day;
  entry_.StartTime = QStringLiteral("06:00");
  entry_.EndTime = QStringLiteral("12:00");
  // The calculations need the place the location box shows: the first one.
  if (!places_.empty()) entry_.LocNo = QString::number(places_.front().number);
  Recalculate(Trigger::NewEntry);
}

void EntryEditor::OpenExisting(bool quiet) {
  if (SelectedPlace() < 0 && !quiet)
    Host().MessageBox(QStringLiteral("The location of this entry is no longer in the location list.\r\n"
                                     "Choose a location for it in the Location box."),
                      QStringLiteral("Location Not Found"), MsgIcon::Information, MsgButtons::OK, MsgResult::OK);
  // One empty period is enough to rerun the whole calculation, which replaces the four sun and
  // moon times along with the periods when the location is known.
  if (!HasAllPeriods()) DoRiseSet();
  // A phase that is not a number (only a hand-edited file holds one) is recalculated.
  const QString phase = entry_.MoonPhase;
  // What counts is whether ToInt16 succeeds; the number itself is dropped.
  const bool numeric = !phase.isEmpty() && Ignore([&] { ToInt16(phase); });
  if (!numeric) DoMoonPhase();
}

// ---------------------------------------------------------------------------------------------
// Change flag and commits

void EntryEditor::SetChanged(bool on) {
  // onChange runs on every call, even when the flag keeps its value. The commits use this by
  // passing changed_ back in, so a listener must cope with repeated calls.
  changed_ = on;
  if (onChange) onChange();
}

// Raises the flag without telling anyone; callers finish with SetChanged so that onChange runs
// after the field is in place.
void EntryEditor::Store(int field, const QString& text) {
  if (entry_.at(field) == text) return;
  entry_.at(field) = text;
  changed_ = true;
}

void EntryEditor::Show(int field, const QString& text, bool accepted) {
  if (onShowText) onShowText(field, text, accepted);
}

void EntryEditor::CommitOption(int field, int index, const char* routine) {
  Trap(kModule, routine, [&] {
    if (!Live()) return;
    // The comparison is by number, so a field holding "02" keeps its spelling when option 2 is
    // clicked again.
    if (EmptyToNegative(entry_.at(field)) != index) Store(field, QString::number(index));
    SetChanged(changed_);
  });
}

void EntryEditor::CommitText(int field, const QString& text, const char* routine) {
  Trap(kModule, routine, [&] {
    if (!Live()) return;
    Store(field, text);
    SetChanged(changed_);
  });
}

bool EntryEditor::LeaveTime(int field, QString& text, const char* routine) {
  bool accept = false;
  Trap(kModule, routine, [&] {
    if (!Live()) return;
    QString t = text;
    accept = CheckTimeFormat(t);
    if (!accept) return;
    text = t;
    // Must be taken before Store, which makes the field equal to t.
    const bool differs = entry_.at(field) != t;
    Store(field, t);
    SetChanged(changed_);
    // The sun and moon boxes are left out because DoRiseSet commits its results through this
    // method; reacting to them would run the added calculations in the middle of its work, before
    // the periods are stored.
    if (differs && (field == entry::kStartTime || field == entry::kEndTime)) Recalculate(Trigger::Time);
  });
  return accept;
}

EntryEditor::DateLeave EntryEditor::LeaveDate(bool isStart, QString& text, const QString& other) {
  DateLeave r;
  Trap(kModule, isStart ? "txtStart_Validate" : "txtEnd_Validate", [&] {
    if (!Live()) return;
    QString t = text;
    if (!CheckDateFormat(t)) return;
    r.accepted = true;
    text = t;
    const QString startText = isStart ? text : other;
    const auto start = ReadDate(startText);
    const auto end = ReadDate(isStart ? other : text);
    if (!start || !end)
      throw RunError(ErrNo::TypeMismatch,
                     QStringLiteral("\"") + (start ? (isStart ? other : text) : startText) +
                         QStringLiteral("\" is not a date"));
    // With start 2024-05-10 and end 2024-05-08 the end becomes 2024-05-10, whichever box was left.
    // If that was the end box, text is replaced too, so the comparison below finds nothing more to
    // store.
    if (*start > *end) {
      entry_.EndDate = startText;
      changed_ = true;
      r.endPushed = true;
      if (!isStart) text = startText;
    }
    QString& field = isStart ? entry_.StartDate : entry_.EndDate;
    if (text != field) {
      // The field is set before Recalculate, which reads the start date from entry_ and not from
      // the text.
      field = text;
      changed_ = true;
      if (isStart) Recalculate(Trigger::StartDate);
    }
    SetChanged(changed_);
  });
  return r;
}

// Accepts the spellings ReadDate knows but answers as yyyy-mm-dd, crossing month ends: 2024-02-28
// plus one day gives 2024-02-29.
QString EntryEditor::StepDate(const QString& text, int days) {
  const auto d = ReadDate(text);
  if (!d) throw RunError(ErrNo::TypeMismatch, QStringLiteral("\"") + text + QStringLiteral("\" is not a date"));
  return DateText(d->addDays(days));
}

// Unlike CommitLocation this neither raises the flag nor recalculates. If the number differs from
// the stored one, it is written with the next save that some other change brings about.
void EntryEditor::AdoptPlace(int place) {
  if (place >= 0 && place < static_cast<int>(places_.size()))
    entry_.LocNo = QString::number(places_[static_cast<size_t>(place)].number);
}

void EntryEditor::CommitLocation(int place) {
  Trap(kModule, "cboLocation_Validate", [&] {
    if (!Live() || place < 0 || place >= static_cast<int>(places_.size())) return;
    const int no = places_[static_cast<size_t>(place)].number;
    if (no != EmptyToNegative(entry_.LocNo)) {
      // LocNo has to change first, because DoRiseSet finds the place through it.
      entry_.LocNo = QString::number(no);
      Recalculate(Trigger::Location);
      changed_ = true;
    }
    SetChanged(changed_);
  });
}

void EntryEditor::PhaseChange(const QString& percent, bool waxing) {
  Trap(kModule, "PhaseChange", [&] {
    if (!Live()) return;
    // The sign carries the direction: 35 with the tick is stored as "35", without it as "-35".
    Store(entry::kMoonPhase, (waxing ? QString() : QStringLiteral("-")) + percent);
    SetChanged(changed_);
  });
}

// ---------------------------------------------------------------------------------------------
// Calculations

void EntryEditor::Recalculate(Trigger why) {
  // Sun and moon data depend on day and place, so a new time skips them. The added calculations
  // run afterwards, in the order they were added, and can read the fresh values from entry_.
  if (why != Trigger::Time) DoTheCalcs();
  for (const auto& calc : calculations_) calc(why);
}

// The two calculations trap their own failures, so a failed moon phase does not keep rise and set
// from running. The entry is marked changed even when the results equal the old ones.
void EntryEditor::DoTheCalcs() {
  Trap(kModule, "DoTheCalcs", [&] {
    DoMoonPhase();
    DoRiseSet();
    SetChanged(true);
  });
}

void EntryEditor::DoMoonPhase() {
  Trap(kModule, "DoMoonPhase", [&] {
    if (!Live()) return;
    const DayMoon m = DayMoonPhase(StartDateOf(entry_));
    Store(entry::kMoonPhase, m.moonPhase);
    // The prediction follows the option rule: a code read as the same number is no change.
    if (EmptyToNegative(entry_.Prediction) != m.prediction) changed_ = true;
    // Assigned outside Store, so a mere respelling, such as "02" to "2", does not raise the flag
    // by itself.
    entry_.Prediction = QString::number(m.prediction);
    // The callback carries no values, so phase and prediction must both be in entry_ by now.
    if (onShowMoon) onShowMoon();
    SetChanged(changed_);
  });
}

void EntryEditor::DoRiseSet() {
  Trap(kModule, "DoRiseSet", [&] {
    if (!Live()) return;
    const int place = SelectedPlace();
    if (place < 0) return;
    cRecord where;
    if (gSQL.LocationGet(static_cast<int16_t>(places_[static_cast<size_t>(place)].number), where) != 0) return;
    const QString lat = where.Field(loc::kLocLatt).trimmed();
    const QString lon = where.Field(loc::kLocLong).trimmed();
    const QString gmt = where.Field(loc::kLocGMT).trimmed();
    const QString dst = where.Field(loc::kLocDST);
    // Daylight saving is not part of this check and is handed on as stored; a blank in one of the
    // other three ends the calculation with the old times kept.
    if (lat.isEmpty() || lon.isEmpty() || gmt.isEmpty()) {
      Host().MessageBox(QStringLiteral("Required information for the location is missing:\r\n"
                                       "to calculate sun/moon times, you need to fill in the\r\n"
                                       "latitude, longitude and GMT difference"),
                        QStringLiteral("Location Data Missing"), MsgIcon::Information, MsgButtons::OK,
                        MsgResult::OK);
      return;
    }
    const DayTimes t = DayRiseSet(lat, lon, gmt, dst, StartDateOf(entry_));
    // Calculated times pass the boxes' own check; one it refuses is shown marked, not stored.
    const std::pair<int, QString> times[] = {{entry::kSunRise, t.sunRise},
                                             {entry::kSunSet, t.sunSet},
                                             {entry::kMoonRise, t.moonRise},
                                             {entry::kMoonSet, t.moonSet}};
    for (const auto& [field, text] : times) {
      QString shown = text;
      // LeaveTime rewrites shown when it passes, so a calculated "6:05" appears as "06:05", while
      // a refused text is shown as it came.
      const bool ok = LeaveTime(field, shown, TimeRoutine(field));
      Show(field, shown, ok);
    }
    const std::pair<int, QString> periods[] = {
        {entry::kMajor1, t.major1}, {entry::kMajor2, t.major2}, {entry::kMinor1, t.minor1}, {entry::kMinor2, t.minor2}};
    for (const auto& [field, text] : periods) {
      // Periods skip the time check: CommitText takes the text as it is, so they are shown as
      // accepted.
      CommitText(field, text, PeriodRoutine(field));
      Show(field, text, true);
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Saving and deleting

bool EntryEditor::Save() {
  bool saved = false;
  Trap(kModule, "SaveData", [&] {
    // With nothing to save the result is false as well, so false alone does not mean that the
    // store refused.
    if (!changed_ || !Live()) return;
    // Only what changed is written, so untouched fields keep their stored text exactly.
    cRecord stored(record_.node());
    // This scratch record supplies the fields in their stored form; the loop picks out those that
    // differ.
    EntryToRecord(entry_, stored.node());
    // record_ keeps what is written even when the disk refuses it, so stored_ follows each
    // field at once: a change taken back before the next save is written back too.
    for (int i = 0; i < entry::kFieldCount; ++i)
      if (entry_.at(i) != stored_.at(i)) {
        SetField(record_.node(), i, stored.Field(i));
        stored_.at(i) = entry_.at(i);
      }
    const int32_t status = gSQL.EntryUpdate(record_.node());
    // A new entry has its number from the first save on, even one the disk refused.
    entry_.NemboNo = stored_.NemboNo = Field(record_.node(), entry::kNemboNo);
    // The flag stays set for another try. That try finds no differing fields if nothing was edited
    // since, but still sends record_, which already holds them.
    if (status != 0) return;
    saved = true;
    SetChanged(false);
  });
  return saved;
}

void EntryEditor::AskAndDelete() {
  const MsgResult a = Host().MessageBox(QStringLiteral("Are you sure you want to delete this record from the log?"),
                                        QStringLiteral("Delete Record?"), MsgIcon::Question, MsgButtons::YesNoCancel,
                                        MsgResult::Cancel);
  // No and Cancel both keep the entry; the number is the one given to Fetch.
  if (a == MsgResult::Yes) gSQL.EntryDelete(number_);
}

// ---------------------------------------------------------------------------------------------
// Pick lists

const EntryEditor::PickSource* EntryEditor::PickFor(const QString& target) {
  // The match is case-sensitive, and an unknown target gives null, which callers have to check.
  for (const PickSource& p : kPicks)
    if (target == QLatin1String(p.target)) return &p;
  return nullptr;
}

QStringList EntryEditor::ReadPickList(const QString& path) {
  QStringList items;
  // A missing file simply means an empty list, whereas one that exists but cannot be opened is an
  // error.
  if (!FileExist(path)) return items;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw RunError(ErrNo::FileRead, path);
  const QByteArray bytes = f.readAll();
  // UTF-8 when it decodes cleanly, otherwise the single-byte text the files started as.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  // Latin-1 gives every byte a character, so this second reading cannot fail.
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  for (const QString& s : text.split(QStringLiteral("\r\n")))
    if (!s.isEmpty()) items << s;
  // Items that differ only in case compare as equal and keep their order from the file.
  std::stable_sort(items.begin(), items.end(),
                   [](const QString& x, const QString& y) { return x.compare(y, Qt::CaseInsensitive) < 0; });
  return items;
}

// "Pike" with Perch and Roach chosen becomes three lines. Text that is empty or already ends in a
// newline gets no extra one, so no blank line appears.
QString EntryEditor::AppendPicks(QString text, const QStringList& chosen) {
  for (const QString& item : chosen) {
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    text += item;
  }
  return text;
}
