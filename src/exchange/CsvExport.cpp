/*
 * Builds the CSV text of the log or of its locations in memory and writes it to disk. Columns
 * gives the header, and the exporters add their cells in the same order, so a change to one must
 * be made in the other. Coded values go out as texts from CodeTexts, the list the import also uses
 * to turn them back into codes.
 */
#include "exchange/CsvExport.h"

#include <QHash>
#include <QSaveFile>

#include "common/mErrors.h"
#include "store/EntryLayout.h"
#include "store/cDescs.h"
#include "exchange/Csv.h"
#include "store/LocationLayout.h"

namespace csv {

namespace {
// A name's index is the field's position: ExportLocations writes l.at(i) under name i, and the
// import takes the position from this order too.
const char* const kLocationNames[loc::kFieldCount] = {"LocNo",  "LocName", "LocDirections", "LocDescription", "LocAccess",
                                                      "LocLatt", "LocLong", "LocGMT",        "LocDST",         "LocPicture"};
}

QStringList Columns(Kind kind) {
  QStringList c;
  if (kind == Kind::Locations) {
    for (const char* n : kLocationNames) c << QString::fromLatin1(n);
    return c;
  }
  for (int i = 0; i < entry::kFieldCount; ++i) {
    c << QString::fromLatin1(entry::kFieldNames[i]);
    // LocName is no field of the entry record; ExportEntries adds its cell at the same point.
    if (i == entry::kLocNo) c << QStringLiteral("LocName");
  }
  return c;
}

QStringList CodeTexts(Kind kind, int position) {
  if (kind == Kind::Locations) {
    if (position == loc::kLocAccess) return {QStringLiteral("Land Based"), QStringLiteral("Boat Only"), QStringLiteral("Both")};
    return {};
  }
  // The moon phase is left out as a number rather than a code.
  if (position <= 0 || position >= entry::kFieldCount || position == entry::kMoonPhase) return {};
  const cDescs::DescFn fn = cDescs::ForField(QString::fromLatin1(entry::kFieldNames[position]));
  if (!fn) return {};
  QStringList texts;
  // Asks for the text of codes 0 to 9 and stops at the first "Not Set", so a text's index in the
  // list is its code.
  for (int code = 0; code < 10; ++code) {
    const QString t = (gDescs.*fn)(QString::number(code));
    if (t == QLatin1String("Not Set")) break;
    texts << t;
  }
  return texts;
}

namespace {
// Codes by field, looked up once per export rather than per cell.
struct CodeTable {
  QVector<QStringList> texts;
  explicit CodeTable(Kind kind, int count) {
    for (int i = 0; i < count; ++i) texts << CodeTexts(kind, i);
  }
  QString Text(int position, const QString& stored) const {
    const QStringList& t = texts[position];
    // A code is one character; the size test also keeps stored[0] off an empty string.
    if (t.isEmpty() || stored.size() != 1) return stored;
    // With three texts, "2" gives the third, while "7" or "A" (65 - 48 = 17) is out of range and
    // goes out unchanged.
    const int code = stored[0].unicode() - '0';
    return code >= 0 && code < t.size() ? t[code] : stored;
  }
};
}  // namespace

QString CodeToText(Kind kind, int position, const QString& stored) {
  const QStringList t = CodeTexts(kind, position);
  if (t.isEmpty() || stored.size() != 1) return stored;
  const int code = stored[0].unicode() - '0';
  return code >= 0 && code < t.size() ? t[code] : stored;
}

QByteArray ExportEntries(const QVector<LogEntry>& entries, const QVector<Location>& locations) {
  QHash<QString, QString> names;
  // If two locations share a number, the first one's name is used.
  for (const Location& l : locations)
    if (!names.contains(l.LocNo)) names.insert(l.LocNo, l.LocName);
  const CodeTable codes(Kind::Entries, entry::kFieldCount);
  QByteArray out = kBom;
  out.reserve(qsizetype(entries.size()) * 400 + 512);
  AppendRow(out, Columns(Kind::Entries));
  QStringList cells;
  for (const LogEntry& e : entries) {
    cells.clear();
    for (int i = 0; i < entry::kFieldCount; ++i) {
      cells << codes.Text(i, e.at(i));
      // An unknown number gives an empty name, but the cell is still added so that the row stays
      // in line with the header.
      if (i == entry::kLocNo) cells << names.value(e.LocNo);
    }
    AppendRow(out, cells);
  }
  return out;
}

QByteArray ExportLocations(const QVector<Location>& locations) {
  const CodeTable codes(Kind::Locations, loc::kFieldCount);
  QByteArray out = kBom;
  AppendRow(out, Columns(Kind::Locations));
  QStringList cells;
  for (const Location& l : locations) {
    cells.clear();
    for (int i = 0; i < loc::kFieldCount; ++i) cells << codes.Text(i, l.at(i));
    AppendRow(out, cells);
  }
  return out;
}

void WriteFile(const QString& path, const QByteArray& content) {
  QSaveFile f(path);
  // Without this, a failure to create the temporary file could lead to writing over the target in
  // place.
  f.setDirectWriteFallback(false);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    throw RunError(ErrNo::FileWrite, path + QStringLiteral(": ") + f.errorString());
  if (f.write(content) != content.size() || !f.flush()) {
    // Taken before cancelWriting, while it still describes the failed write.
    const QString why = f.errorString();
    f.cancelWriting();
    throw RunError(ErrNo::FileWrite, path + QStringLiteral(": ") + why);
  }
  // Until commit succeeds, the file that was at path keeps its old content.
  if (!f.commit()) throw RunError(ErrNo::FileWrite, path + QStringLiteral(": ") + f.errorString());
}

}  // namespace csv
