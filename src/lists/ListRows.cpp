#include "ListRows.h"

#include "store/cDescs.h"

const char* const kEntryListHeadings[9] = {"From", "To", "Location", "Start", "End",
                                           "Tide-Start", "Tide-End", "Rating", "Action"};

ListRow EntryListRow(const LogEntry& e, const QString& locationName) {
  ListRow r;
  r.key = QStringLiteral("K") + e.NemboNo;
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
