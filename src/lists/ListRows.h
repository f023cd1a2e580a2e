#pragma once
// The rows the two lists show, made from the typed values.
#include "ListModel.h"
#include "store/Values.h"

extern const char* const kEntryListHeadings[9];

// From, To, Location, Start, End, Tide-Start, Tide-End, Rating, Action.
ListRow EntryListRow(const LogEntry& e, const QString& locationName);
// The fields a list row shows (and the number), read in one walk over the record; the
// rest stay empty. Throws RunError MissingField like EntryFromRecord.
LogEntry EntryListFields(pugi::xml_node record);
ListRow LocationListRow(const Location& l);
