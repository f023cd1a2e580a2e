#pragma once
// Field definition and saved report records, and the two column lists of a report.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "store/Record.h"

namespace field {
enum : int { kFieldNo = 0, kFieldName = 1, kFieldDesc = 2, kFieldLabel = 3, kFieldWidth = 4,
             kFieldFontSize = 5, kFieldGrow = 6, kFieldDefault = 7, kFieldCount = 8 };
}
namespace rpt {
enum : int { kRptNo = 0, kRptDesc = 1, kRptFieldNames = 2, kRptFieldNos = 3, kFieldCount = 4 };
}

struct ReportField;

struct ReportColumnLists {
  QString names;    // FieldName of each column, joined by ","
  QString numbers;  // FieldNo of each column, joined by ","
};

// Builds the lists from field numbers in column order; field k is fields[k - 1].
// Throws RunError when a number has no field record, or when there are no columns
// (the lists would be empty).
ReportColumnLists BuildColumnLists(const QList<int>& fieldNos, const QVector<ReportField>& fields);

// Splits a list at ","; number items are converted to whole numbers (throws RunError).
QStringList ReadNameList(const QString& names);
QList<int> ReadNumberList(const QString& numbers);
