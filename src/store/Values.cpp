/*
 * Turns records into plain structs of QStrings and back. A table of member pointers per struct
 * maps each position to its member, and both the converters and the at() accessors use these
 * tables, so position and member cannot drift apart between reading and writing. Entries and
 * locations also translate line breaks in some fields, while field definitions and saved reports
 * are copied as stored. The Load functions read whole lists through gSQL.
 */
#include "Values.h"

#include <array>

#include "cSQL.h"
#include "common/mErrors.h"
#include "store/EntryLayout.h"
#include "store/LocationLayout.h"
#include "store/ReportLayouts.h"

namespace {
// Stored text marks a line break as ~CL~; in memory it is a single "\n".
QString FromStored(const QString& s) {
  QString t = s;
  return t.replace(QStringLiteral("~CL~"), QStringLiteral("\n"));
}
QString ToStored(const QString& s) {
  QString t = s;
  // Windows line ends are reduced first; otherwise "a\r\nb" would be stored with a stray "\r"
  // before the mark. As it is, it becomes "a~CL~b".
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t.replace(QLatin1Char('\n'), QStringLiteral("~CL~"));
}

// The same five fields have the MultiLine rule in the log report, so a change here needs the
// matching change in RuleFor.
bool IsMultiLineEntryField(int i) {
  return i == entry::kTargetSpecies || i == entry::kBaitUsed || i == entry::kMethod ||
         i == entry::kFishCaught || i == entry::kObbos;
}
bool IsMultiLineLocationField(int i) { return i == loc::kLocDirections || i == loc::kLocDescription; }

template <class T, size_t N>
QString& Member(T& v, const std::array<QString T::*, N>& members, int position) {
  // N is the table's length, so the position is checked against the right struct before the member
  // pointer is used.
  if (position < 0 || position >= int(N)) throw RunError(ErrNo::MissingField, QStringLiteral("field %1").arg(position));
  return v.*members[position];
}

// The order must follow the positions in EntryLayout.h: index 16 is MoonPhase and index 20 is
// WindDir. Swapping two lines would still compile but would read and write the wrong fields.
const std::array<QString LogEntry::*, entry::kFieldCount> kEntryMembers = {
    &LogEntry::NemboNo,   &LogEntry::StartDate,   &LogEntry::EndDate,      &LogEntry::StartTime,
    &LogEntry::EndTime,   &LogEntry::LocNo,       &LogEntry::TideStart,    &LogEntry::TideEnd,
    &LogEntry::HighTide,  &LogEntry::HighTideHt,  &LogEntry::LowTide,      &LogEntry::LowTideHt,
    &LogEntry::SunRise,   &LogEntry::SunSet,      &LogEntry::MoonRise,     &LogEntry::MoonSet,
    &LogEntry::MoonPhase, &LogEntry::Prediction,  &LogEntry::AirTemp,      &LogEntry::WaterTemp,
    &LogEntry::WindDir,   &LogEntry::WindStrength, &LogEntry::Weather,     &LogEntry::WaterClarity,
    &LogEntry::TargetSpecies, &LogEntry::BaitUsed, &LogEntry::Method,      &LogEntry::FishAction,
    &LogEntry::FishCaught, &LogEntry::AirPressure, &LogEntry::Pressure,    &LogEntry::Obbos,
    &LogEntry::Major1,    &LogEntry::Major2,      &LogEntry::Minor1,       &LogEntry::Minor2,
    &LogEntry::Picture};

// Follows the positions in LocationLayout.h; the same rule of order applies.
const std::array<QString Location::*, loc::kFieldCount> kLocationMembers = {
    &Location::LocNo,   &Location::LocName, &Location::LocDirections, &Location::LocDescription,
    &Location::LocAccess, &Location::LocLatt, &Location::LocLong,     &Location::LocGMT,
    &Location::LocDST,  &Location::LocPicture};

// Follows the field positions in ReportLayouts.h.
const std::array<QString ReportField::*, field::kFieldCount> kFieldMembers = {
    &ReportField::FieldNo,    &ReportField::FieldName,     &ReportField::FieldDesc, &ReportField::FieldLabel,
    &ReportField::FieldWidth, &ReportField::FieldFontSize, &ReportField::FieldGrow, &ReportField::FieldDefault};

const std::array<QString SavedReport::*, rpt::kFieldCount> kReportMembers = {
    &SavedReport::RptNo, &SavedReport::RptDesc, &SavedReport::RptFieldNames, &SavedReport::RptFieldNos};

// Single-line records: every field as stored.
template <class T, size_t N>
T PlainFromRecord(pugi::xml_node record, const std::array<QString T::*, N>& members) {
  T v;
  // Throws MissingField when the record has fewer than N fields; further children are ignored.
  for (size_t i = 0; i < N; ++i) v.*members[i] = Field(record, int(i));
  return v;
}
template <class T, size_t N>
void PlainToRecord(const T& v, pugi::xml_node record, const std::array<QString T::*, N>& members) {
  // Writes in place, field by field, so a record that is too short has its earlier fields changed
  // before the throw.
  for (size_t i = 0; i < N; ++i) SetField(record, int(i), v.*members[i]);
}
}  // namespace

QString& ReportField::at(int position) { return Member(*this, kFieldMembers, position); }
const QString& ReportField::at(int position) const {
  // The cast only lets both versions share Member; the result goes out as a const reference and
  // nothing is written.
  return Member(const_cast<ReportField&>(*this), kFieldMembers, position);
}
QString& SavedReport::at(int position) { return Member(*this, kReportMembers, position); }
const QString& SavedReport::at(int position) const {
  return Member(const_cast<SavedReport&>(*this), kReportMembers, position);
}
QStringList SavedReport::names() const { return ReadNameList(RptFieldNames); }
// Converted anew on each call, and throws if an item is not a whole number.
QList<int> SavedReport::numbers() const { return ReadNumberList(RptFieldNos); }

ReportField ReportFieldFromRecord(pugi::xml_node record) { return PlainFromRecord(record, kFieldMembers); }
void ReportFieldToRecord(const ReportField& f, pugi::xml_node record) { PlainToRecord(f, record, kFieldMembers); }
SavedReport SavedReportFromRecord(pugi::xml_node record) { return PlainFromRecord(record, kReportMembers); }
void SavedReportToRecord(const SavedReport& r, pugi::xml_node record) { PlainToRecord(r, record, kReportMembers); }

QString& LogEntry::at(int position) { return Member(*this, kEntryMembers, position); }
const QString& LogEntry::at(int position) const { return Member(const_cast<LogEntry&>(*this), kEntryMembers, position); }
QString& Location::at(int position) { return Member(*this, kLocationMembers, position); }
const QString& Location::at(int position) const { return Member(const_cast<Location&>(*this), kLocationMembers, position); }

// The stored text is a signed percentage: the size is how full the moon is, and a minus sign means
// waning. Empty, non-numeric or out-of-range text gives no phase.
std::optional<LogEntry::Phase> LogEntry::moonPhase() const {
  const QString t = MoonPhase.trimmed();
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || v < -100.0 || v > 100.0) return std::nullopt;
  // "-0" is a waning new moon: the sign carries the direction even at zero.
  const bool waxing = !t.startsWith(QLatin1Char('-'));
  // Rounds the size to the nearest whole number: "-42.5" gives 43 waning, and "42.4" gives 42
  // waxing.
  return Phase{int(v < 0 ? -v + 0.5 : v + 0.5), waxing};
}

// The percent must not be negative, because the sign is added here as text. Zero and waning gives
// "-0", which moonPhase reads back as waning.
void LogEntry::setMoonPhase(int percent, bool waxing) {
  MoonPhase = (waxing ? QString() : QStringLiteral("-")) + QString::number(percent);
}

namespace {
// One walk over the record's fields: looking each up by position walks them again.
template <class T, size_t N, class MultiLine>
T FromRecord(pugi::xml_node record, const std::array<QString T::*, N>& members, MultiLine multiLine) {
  T v;
  size_t i = 0;
  // A null record skips the loop and ends in the MissingField throw below.
  if (record)
    for (pugi::xml_node c = record.first_child(); c && i < N; c = c.next_sibling()) {
      // Only elements advance i, which keeps the positions equal to those FieldNode counts.
      if (c.type() != pugi::node_element) continue;
      const QString t = NodeText(c);
      v.*members[i] = multiLine(int(i)) ? FromStored(t) : t;
      ++i;
    }
  // Here i is the number of fields found, which is also the first missing position: a record with
  // 30 fields reports "field 30".
  if (i < N) throw RunError(ErrNo::MissingField, QStringLiteral("field %1").arg(i));
  return v;
}

template <class T, size_t N, class MultiLine>
void ToRecord(const T& v, pugi::xml_node record, const std::array<QString T::*, N>& members, MultiLine multiLine) {
  // Mirrors FromRecord, but writes into the existing elements: none are created, and elements past
  // the last member stay untouched.
  size_t i = 0;
  if (record)
    for (pugi::xml_node c = record.first_child(); c && i < N; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      const QString& t = v.*members[i];
      SetNodeText(c, multiLine(int(i)) ? ToStored(t) : t);
      ++i;
    }
  // Found only after the walk, so the fields that do exist have already been overwritten; pass a
  // copy if the original must survive a failure.
  if (i < N) throw RunError(ErrNo::MissingField, QStringLiteral("field %1").arg(i));
}
}  // namespace

LogEntry EntryFromRecord(pugi::xml_node record) { return FromRecord(record, kEntryMembers, IsMultiLineEntryField); }

void EntryToRecord(const LogEntry& e, pugi::xml_node record) { ToRecord(e, record, kEntryMembers, IsMultiLineEntryField); }

Location LocationFromRecord(pugi::xml_node record) {
  return FromRecord(record, kLocationMembers, IsMultiLineLocationField);
}

void LocationToRecord(const Location& l, pugi::xml_node record) {
  ToRecord(l, record, kLocationMembers, IsMultiLineLocationField);
}

QVector<LogEntry> LoadEntries() {
  RecordList list;
  // A failed read and an empty log both return an empty vector, so a caller cannot tell them
  // apart.
  if (gSQL.EntryList(list) != 0) return {};  // already reported by the store
  QVector<LogEntry> out;
  out.reserve(int(list.size()));
  // One record with too few fields throws out of the whole load; it is not skipped.
  for (pugi::xml_node r : list) out.push_back(EntryFromRecord(r));
  return out;
}

QVector<Location> LoadLocations() {
  RecordList list;
  if (gSQL.LocationList(list) != 0) return {};
  QVector<Location> out;
  out.reserve(int(list.size()));
  for (pugi::xml_node r : list) out.push_back(LocationFromRecord(r));
  return out;
}

QVector<ReportField> LoadReportFields() {
  RecordList list;
  if (gSQL.FieldList(list) != 0) return {};
  QVector<ReportField> out;
  out.reserve(int(list.size()));
  // File order is kept, and BuildColumnLists relies on it: it takes field k from index k - 1.
  for (pugi::xml_node r : list) out.push_back(ReportFieldFromRecord(r));
  return out;
}

QVector<SavedReport> LoadReports() {
  RecordList list;
  if (gSQL.ReportList(list) != 0) return {};
  QVector<SavedReport> out;
  out.reserve(int(list.size()));
  for (pugi::xml_node r : list) out.push_back(SavedReportFromRecord(r));
  return out;
}

// Replaces the stored field definition whose number has the same text as f.FieldNo. Returns the
// store's status, nonzero on failure, but throws if no record has that number.
int32_t UpdateReportField(const ReportField& f) {
  RecordList list;
  if (const int32_t status = gSQL.FieldList(list); status != 0) return status;
  for (pugi::xml_node r : list)
    if (Field(r, field::kFieldNo) == f.FieldNo) {
      // The list holds the document's own nodes, so the new values go into a copy and reach the
      // store through FieldUpdate. Writing to r directly would change the document in memory even
      // if the update then failed.
      cRecord rec(r);
      ReportFieldToRecord(f, rec.node());
      return gSQL.FieldUpdate(rec.node());
    }
  throw RunError(ErrNo::RecordNotFound, f.FieldNo);
}
