/*
 * Converts a report's columns between field numbers and two parallel comma-joined lists, names and
 * numbers, which must keep the same order.
 */
#include "store/ReportLayouts.h"

#include "common/mErrors.h"
#include "common/mMain.h"
#include "store/Values.h"

ReportColumnLists BuildColumnLists(const QList<int>& fieldNos, const QVector<ReportField>& fields) {
  if (fieldNos.isEmpty()) throw RunError(ErrNo::InvalidArgument, QStringLiteral("a report needs at least one column"));
  ReportColumnLists l;
  for (int k : fieldNos) {
    // Numbers start at 1: with 8 fields, 8 reads fields[7], while 0 and 9 throw.
    if (k < 1 || k > static_cast<int>(fields.size())) throw RunError(ErrNo::RecordNotFound, QString::number(k));
    l.numbers += QString::number(k) + QLatin1Char(',');
    l.names += fields[k - 1].FieldName + QLatin1Char(',');
  }
  l.numbers.chop(1);
  l.names.chop(1);
  return l;
}

// An empty text gives one empty item, not an empty list.
QStringList ReadNameList(const QString& names) { return names.split(QLatin1Char(',')); }

QList<int> ReadNumberList(const QString& numbers) {
  QList<int> out;
  for (const QString& item : numbers.split(QLatin1Char(','))) out.append(ToInt16(item));
  return out;
}
