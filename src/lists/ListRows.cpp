/*
 * Turns entries and locations into list rows, and reads from an XML record just the fields such a
 * row needs. EntryListFields fills a LogEntry by field position, and EntryListRow turns one into
 * nine texts. Each row's key is "K" plus the record number, by which the list model finds the row
 * again.
 */
#include "ListRows.h"

#include "common/mErrors.h"
#include "store/EntryLayout.h"
#include "store/cDescs.h"

const char* const kEntryListHeadings[9] = {"From", "To", "Location", "Start", "End",
                                           "Tide-Start", "Tide-End", "Rating", "Action"};

ListRow EntryListRow(const LogEntry& e, const QString& locationName) {
  ListRow r;
  r.key = QStringLiteral("K") + e.NemboNo;
  // The order must match kEntryListHeadings, as a column is found by position alone.
  r.texts = {e.StartDate,
             e.EndDate,
             locationName,
             e.StartTime,
             e.EndTime,
             gDescs.TideStartDesc(e.TideStart),
             gDescs.TideEndDesc(e.TideEnd),
             e.Prediction + QStringLiteral(" - ") + gDescs.PredictionDesc(e.Prediction),
             e.FishAction + QStringLiteral(" - ") + gDescs.FishActionDesc(e.FishAction)};
  return r;
}

ListRow LocationListRow(const Location& l) {
  ListRow r;
  r.key = QStringLiteral("K") + l.LocNo;
  r.texts = {l.LocName};
  return r;
}

LogEntry EntryListFields(pugi::xml_node record) {
  LogEntry e;
  int i = 0;
  constexpr int kLast = entry::kFishAction;
  if (record)
    for (pugi::xml_node c = record.first_child(); c && i <= kLast; c = c.next_sibling()) {
      // Only elements count as fields; text or comments between them must not shift the positions.
      if (c.type() != pugi::node_element) continue;
      switch (i) {
        case entry::kNemboNo: case entry::kStartDate: case entry::kEndDate: case entry::kStartTime:
        case entry::kEndTime: case entry::kLocNo: case entry::kTideStart: case entry::kTideEnd:
        case entry::kPrediction: case entry::kFishAction:
          e.at(i) = NodeText(c);
          break;
        // A field the list does not show is counted but not read.
        default: break;
      }
      ++i;
    }
  // A record too short to show its row cannot be listed.
  if (i <= kLast) throw RunError(ErrNo::MissingField, QStringLiteral("field %1").arg(i));
  return e;
}
