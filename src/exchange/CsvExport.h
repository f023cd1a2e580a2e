#pragma once
// The log and the locations as CSV files for spreadsheets: UTF-8 with a byte-order mark,
// a header row of the field names, coded values as their texts.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "store/Values.h"

namespace csv {

enum class Kind { Entries, Locations };

// The header row: the record's field names in record order; an entry file has the
// location's name (LocName) right after its number (LocNo).
QStringList Columns(Kind kind);
// The texts of a coded field by code ("Top", "Run Out", ...); empty for other fields.
QStringList CodeTexts(Kind kind, int position);
// The export text of a stored code: its text, the stored text itself when it is no code.
QString CodeToText(Kind kind, int position, const QString& stored);

QByteArray ExportEntries(const QVector<LogEntry>& entries, const QVector<Location>& locations);
QByteArray ExportLocations(const QVector<Location>& locations);

// Replaces path atomically; throws RunError FileWrite when it cannot be written.
void WriteFile(const QString& path, const QByteArray& content);

}  // namespace csv
