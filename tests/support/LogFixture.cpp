/*
 * Builds log and location files in memory from typed values and can put them in a test's folder.
 * Both kinds take one path: a template clones the shipped blank record once per value, a converter
 * fills the clone, and the document is serialised. Single records are cut out of a one-record
 * file, so they keep its layout.
 */
#include "LogFixture.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <string>

#include "TestDir.h"
#include "store/XmlFile.h"

namespace {

template <class T, class ToRecord>
QByteArray FileOf(const char* blankFile, const QVector<T>& values, ToRecord toRecord) {
  pugi::xml_document blank;
  const QString path = QStringLiteral(NEMBO_DATA_DIR "/") + QString::fromLatin1(blankFile);
  // EXPECT, as ASSERT cannot be used in a function that returns a value; after a failed load the
  // code runs on with a null record.
  EXPECT_TRUE(LoadDocument(blank, path)) << path.toStdString();
  const pugi::xml_node record = blank.child("data").first_child();
  pugi::xml_document doc;
  pugi::xml_node data = doc.append_child("data");
  // The deep copy leaves the blank untouched, so no value inherits fields from the one before.
  for (const T& v : values) toRecord(v, data.append_copy(record));
  const std::string bytes = SerialiseDocument(doc);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A file's records without the root element around them.
QByteArray Inner(const QByteArray& file) {
  const qsizetype from = file.indexOf('>') + 1, to = file.lastIndexOf("</data>");
  // A self-closed root has no closing tag: to is then -1, below from, and the result is empty.
  return to < from ? QByteArray() : file.mid(from, to - from);
}

}  // namespace

LogEntry MakeEntry(int no, FieldTexts fields) {
  LogEntry e;
  e.NemboNo = QString::number(no);
  // If a position is given twice, the later text wins.
  for (const auto& [position, text] : fields) e.at(position) = text;
  return e;
}

Location MakeLocation(int no, const QString& name, FieldTexts fields) {
  Location l;
  l.LocNo = QString::number(no);
  l.LocName = name;
  for (const auto& [position, text] : fields) l.at(position) = text;
  return l;
}

QByteArray LogXml(const QVector<LogEntry>& entries) { return FileOf("nemboblank.xml", entries, EntryToRecord); }

QByteArray LocationsXml(const QVector<Location>& locations) {
  return FileOf("locationblank.xml", locations, LocationToRecord);
}

QByteArray EntryRecordXml(const LogEntry& e) { return Inner(LogXml({e})); }
QByteArray LocationRecordXml(const Location& l) { return Inner(LocationsXml({l})); }

void WriteLog(TestDir& dir, const QVector<LogEntry>& entries) { dir.Write(QStringLiteral("nembo.xml"), LogXml(entries)); }

void WriteLocations(TestDir& dir, const QVector<Location>& locations) {
  dir.Write(QStringLiteral("location.xml"), LocationsXml(locations));
}
