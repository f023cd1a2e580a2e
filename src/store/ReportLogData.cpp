// The rows of the log report, read from the entry document.
#include <QHash>
#include <algorithm>
#include <cstring>

#include "cSQL.h"
#include "ReportDataTable.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "store/EntryLayout.h"
#include "store/cDescs.h"
#include "store/ReportLayouts.h"

namespace {
using Rule = ReportDataTable::Rule;

// Maps a field name to the way its stored text is shown. The comparison is exact, and a name in
// none of the tables, the empty one included, falls through to Plain. Text calls the description
// operation without a null check, so each name in kDesc and kDescCode needs one from
// cDescs::ForField.
Rule RuleFor(const QString& name) {
  static const char* const kDesc[] = {"WindDir", "WindStrength", "WaterClarity", "MoonPhase", "AirPressure"};
  static const char* const kDescCode[] = {"TideStart", "TideEnd", "Prediction", "FishAction", "Weather"};
  static const char* const kMulti[] = {"TargetSpecies", "BaitUsed", "Method", "FishCaught", "Obbos"};
  if (name == QLatin1String("LocNo")) return Rule::LocationName;
  for (const char* n : kDesc)
    if (name == QLatin1String(n)) return Rule::Desc;
  for (const char* n : kDescCode)
    if (name == QLatin1String(n)) return Rule::DescWithCode;
  for (const char* n : kMulti)
    if (name == QLatin1String(n)) return Rule::MultiLine;
  return Rule::Plain;
}

// An entry whose location number cannot be read belongs to no location.
bool AtLocation(pugi::xml_node entryRecord, int16_t location) {
  try {
    return ToNumber(Field(entryRecord, entry::kLocNo)) == location;
  } catch (const RunError& e) {
    // A record without the field stops the whole report; other read errors only leave this entry
    // out.
    if (e.number == static_cast<int>(ErrNo::MissingField)) throw;
    return false;
  }
}

// The element children of an entry, by position, up to the last one wanted.
void Children(pugi::xml_node entry, std::vector<pugi::xml_node>& children, int last) {
  children.clear();
  // Only elements count towards a position. With last = 5 the walk ends once six are held, so
  // later fields are never visited.
  for (pugi::xml_node f = entry.first_child(); f && static_cast<int>(children.size()) <= last; f = f.next_sibling())
    if (f.type() == pugi::node_element) children.push_back(f);
}
}  // namespace

QString ReportDataTable::Text(size_t column, const QString& stored) const {
  const Column& col = columns_[column];
  switch (col.rule) {
    // The key is the stored number text, and a number that was not looked up gives an empty name.
    case Rule::LocationName: return locationNames_.value(stored);
    case Rule::Desc: return (gDescs.*col.desc)(stored);
    case Rule::DescWithCode:
      // Only the first column keeps its code, as in "3-text" for code 3. Sort takes its keys from
      // that column, so they begin with the code.
      return column == 0 ? stored + QLatin1Char('-') + (gDescs.*col.desc)(stored) : (gDescs.*col.desc)(stored);
    case Rule::MultiLine: return CLToCrLf(stored);
    case Rule::Plain: break;
  }
  return stored;
}

void ReportDataTable::Fill(int r, std::vector<QString>& texts) const {
  texts.assign(columns_.size(), QString());
  // A blank table has no starts, so this must come before starts_ is indexed; the row stays all
  // empty texts.
  if (blank_) return;
  // A row's texts lie one after another in column order, each ended by a NUL. For "7", "" and "ab"
  // the steps are 2, 1 and 3 bytes, so an empty text still holds its place.
  const char* p = pool_.data() + starts_[static_cast<size_t>(r)];
  for (size_t j = 0; j < columns_.size(); ++j) {
    const size_t n = std::strlen(p);
    texts[j] = Text(j, QString::fromUtf8(p, static_cast<qsizetype>(n)));
    p += n + 1;
  }
}

void ReportDataTable::Sort(bool descending) {
  if (RowCount() < 2 || columns_.empty()) return;
  // The first texts are kept only while sorting.
  std::vector<std::pair<QString, size_t>> keyed;
  keyed.reserve(starts_.size());
  // A row's start is also the start of its first column's text, and the NUL ends the key there.
  for (size_t start : starts_) keyed.emplace_back(Text(0, QString::fromUtf8(pool_.data() + start)), start);
  ShellSort(keyed, [](const std::pair<QString, size_t>& k) -> const QString& { return k.first; }, descending);
  // Only the offsets change order; the texts stay where they are in the pool.
  for (size_t i = 0; i < keyed.size(); ++i) starts_[i] = keyed[i].second;
}

std::vector<std::vector<QString>> ReportDataTable::Texts() const {
  std::vector<std::vector<QString>> texts(static_cast<size_t>(RowCount()));
  for (int r = 0; r < RowCount(); ++r) Fill(r, texts[static_cast<size_t>(r)]);
  return texts;
}

std::optional<ReportDataTable> cSQL::ReportLogData(const QString& names, const QString& numbers, int16_t location) {
  ReportDataTable rows;
  const bool done = Trap("cSQL", "ReportLogData", [&] {
    const QStringList nameItems = ReadNameList(names);
    const QList<int> cols = ReadNumberList(numbers);
    const int n = static_cast<int>(cols.size());
    rows.columns_.reserve(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
      // The numbers decide how many columns there are. A missing name gives a Plain column, and
      // surplus names are ignored.
      const QString name = j < nameItems.size() ? nameItems[j] : QString();
      const Rule r = RuleFor(name);
      rows.columns_.push_back(
          {cols[j], r, (r == Rule::Desc || r == Rule::DescWithCode) ? cDescs::ForField(name) : nullptr});
    }

    const pugi::xml_node c = Container(kEntries);
    // Every entry is read and checked here, so that printing a row cannot fail; location
    // names are looked up once per number (at most one report of a missing location each).
    int lastChild = 0;
    for (const ReportDataTable::Column& col : rows.columns_) lastChild = std::max(lastChild, col.child);
    std::vector<pugi::xml_node> children;
    children.reserve(entry::kFieldCount);
    for (pugi::xml_node e = c.first_child(); e; e = e.next_sibling()) {
      if (e.type() != pugi::node_element) continue;
      // Location 0 takes every entry, without reading its location number.
      if (location != 0 && !AtLocation(e, location)) continue;
      // An offset stays valid when the pool grows and moves, which a pointer would not.
      rows.starts_.push_back(rows.pool_.size());
      Children(e, children, lastChild);
      for (const ReportDataTable::Column& col : rows.columns_) {
        // A negative position or one past the entry's last element fails the report instead of
        // leaving a gap in the row.
        if (col.child < 0 || col.child >= static_cast<int>(children.size()))
          throw RunError(ErrNo::MissingField, QStringLiteral("field %1").arg(col.child));
        // A stored text holds no NUL, so it ends each one.
        const char* text = children[static_cast<size_t>(col.child)].text().get();
        rows.pool_.append(text).push_back('\0');
        if (col.rule != Rule::LocationName) continue;
        const QString t = QString::fromUtf8(text);
        if (!rows.locationNames_.contains(t)) rows.locationNames_.insert(t, LocationNameGet(t));
      }
    }
    rows.pool_.shrink_to_fit();
    rows.blank_ = rows.starts_.empty();
  });
  // Rows may be partly filled after a failure, so none are handed out.
  if (!done) return std::nullopt;
  return rows;
}
