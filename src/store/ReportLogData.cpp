// The rows of the log report, assembled from the entry document.
#include <QHash>

#include "cSQL.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "store/EntryLayout.h"
#include "store/cDescs.h"
#include "store/ReportLayouts.h"

namespace {
// How a column's stored text becomes the cell's text; the rule is chosen by field name, not by
// position.
enum class Rule { Plain, LocationName, Desc, DescWithCode, MultiLine };

// The comparison is exact, including case. A name found in none of the lists is shown as stored,
// so a new coded field must be added here to be described.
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
    // A record without the location field is malformed and ends the whole report. A number that
    // cannot be converted only leaves its entry out.
    if (e.number == static_cast<int>(ErrNo::MissingField)) throw;
    return false;
  }
}
}  // namespace

// The two lists work in pairs: the number says which child to read and the name says how to show
// it. With names "StartDate,Weather" and numbers "1,22", child 1 is shown as stored and child 22
// gets its description. Location 0 takes every entry.
std::optional<ReportRows> cSQL::ReportLogData(const QString& names, const QString& numbers, int16_t location) {
  ReportRows table;
  const bool done = Trap("cSQL", "ReportLogData", [&] {
    const QStringList nameItems = ReadNameList(names);
    const QList<int> cols = ReadNumberList(numbers);
    const int n = static_cast<int>(cols.size());
    struct Column {
      int child;
      Rule rule;
      cDescs::DescFn desc;
    };
    // Rules and description functions are settled once per column here, so the loop over entries
    // does no name matching.
    std::vector<Column> columns;
    columns.reserve(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j) {
      // When there are fewer names than numbers, the extra columns get an empty name and so the
      // Plain rule.
      const QString name = j < nameItems.size() ? nameItems[j] : QString();
      const Rule r = RuleFor(name);
      columns.push_back({cols[j], r, (r == Rule::Desc || r == Rule::DescWithCode) ? cDescs::ForField(name) : nullptr});
    }

    table.Reset(n);
    const pugi::xml_node c = Container(kEntries);
    // One lookup (and at most one report of a missing location) per location number.
    QHash<QString, QString> locationNames;
    // Reset has already left a first row to fill, so AppendRow is called only from the second kept
    // entry on. If no entry matches, that first row stays as Reset made it.
    bool kept = false;
    for (pugi::xml_node e = c.first_child(); e; e = e.next_sibling()) {
      if (e.type() != pugi::node_element) continue;
      if (location != 0 && !AtLocation(e, location)) continue;
      if (kept) table.AppendRow();
      kept = true;
      // Taken after AppendRow so that it refers to the row just added.
      std::vector<QString>& row = table.rows.back();
      // Walk the entry's children once; the columns then pick by position.
      std::vector<pugi::xml_node> children;
      children.reserve(entry::kFieldCount);
      for (pugi::xml_node f = e.first_child(); f; f = f.next_sibling())
        if (f.type() == pugi::node_element) children.push_back(f);
      for (int j = 0; j < n; ++j) {
        const Column& col = columns[static_cast<size_t>(j)];
        // The number lists come from saved text, so a position may lie outside the record; that
        // stops the report instead of leaving a blank cell.
        if (col.child < 0 || col.child >= static_cast<int>(children.size()))
          throw RunError(ErrNo::MissingField, QStringLiteral("field %1").arg(col.child));
        const QString t = NodeText(children[static_cast<size_t>(col.child)]);
        switch (col.rule) {
          case Rule::LocationName: {
            // Keyed by the stored text, so a location shared by many entries is looked up once per
            // report.
            auto it = locationNames.find(t);
            if (it == locationNames.end()) it = locationNames.insert(t, LocationNameGet(t));
            row[static_cast<size_t>(j)] = *it;
            break;
          }
          case Rule::Desc: row[static_cast<size_t>(j)] = (gDescs.*col.desc)(t); break;
          case Rule::DescWithCode:
            // Only the first column keeps the code: a stored "3" described as D gives "3-D" there
            // and plain "D" in any later column.
            row[static_cast<size_t>(j)] = j == 0 ? t + QLatin1Char('-') + (gDescs.*col.desc)(t) : (gDescs.*col.desc)(t);
            break;
          case Rule::MultiLine: row[static_cast<size_t>(j)] = CLToCrLf(t); break;
          case Rule::Plain: row[static_cast<size_t>(j)] = t; break;
        }
      }
    }
  });
  // Rows built before a failure are discarded, so the caller gets the whole table or none.
  if (!done) return std::nullopt;
  return table;
}
