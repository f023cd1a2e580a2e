// Golden data files: what the store reads it writes back byte for byte, through the
// typed values and the store's own updates.
#include <gtest/gtest.h>

#include <QFile>

#include "LogFixture.h"
#include "ScriptedHost.h"
#include "TestDir.h"
#include "common/mMain.h"
#include "store/Values.h"
#include "store/cSQL.h"

namespace {

QByteArray Golden(const QString& name) {
  QFile f(QStringLiteral(NEMBO_TEST_DATA "/store/golden/") + name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return f.readAll();
}

}  // namespace

TEST(Golden, EveryRecordWrittenBackGivesTheSameBytes) {
  TestDir dir;
  dir.CopyData();
  const char* files[] = {"nembo.xml", "location.xml", "Rpt.xml"};
  for (const char* f : files) dir.Write(f, Golden(f));
  const QByteArray fields = dir.Read("field.xml");  // the shipped one
  ASSERT_EQ(dir.InitStore(), 0);

  const QVector<LogEntry> entries = LoadEntries();
  ASSERT_EQ(entries.size(), 2);
  for (const LogEntry& e : entries) {
    cRecord r;
    ASSERT_EQ(gSQL.EntryGet(ToInt16(e.NemboNo), r), 0);
    EntryToRecord(e, r.node());
    ASSERT_EQ(gSQL.EntryUpdate(r.node()), 0);
  }
  const QVector<Location> locations = LoadLocations();
  ASSERT_EQ(locations.size(), 2);
  for (const Location& l : locations) {
    cRecord r;
    ASSERT_EQ(gSQL.LocationGet(ToInt16(l.LocNo), r), 0);
    LocationToRecord(l, r.node());
    ASSERT_EQ(gSQL.LocationUpdate(r.node()), 0);
  }
  const QVector<SavedReport> reports = LoadReports();
  ASSERT_EQ(reports.size(), 2);
  for (const SavedReport& s : reports) {
    cRecord r;
    ASSERT_EQ(gSQL.ReportGet(ToInt16(s.RptNo), r), 0);
    SavedReportToRecord(s, r.node());
    ASSERT_EQ(gSQL.ReportUpdate(r.node()), 0);
  }
  const QVector<ReportField> columns = LoadReportFields();
  ASSERT_EQ(columns.size(), 36);
  RecordList stored;
  ASSERT_EQ(gSQL.FieldList(stored), 0);
  for (const ReportField& f : columns) {
    cRecord r(stored.at(static_cast<size_t>(ToInt16(f.FieldNo) - 1)));
    ReportFieldToRecord(f, r.node());
    ASSERT_EQ(gSQL.FieldUpdate(r.node()), 0);
  }

  for (const char* f : files) EXPECT_EQ(dir.Read(f), Golden(f)) << f;
  EXPECT_EQ(dir.Read("field.xml"), fields);
  EXPECT_TRUE(TestHost().messages.empty());

  // The values hold the texts a window shows.
  EXPECT_EQ(entries[0].TargetSpecies, "Bream\nFlathead");
  EXPECT_EQ(entries[0].Method, "Float\n\nDrift");
  EXPECT_EQ(entries[0].BaitUsed, "Nippers & worms");
  ASSERT_TRUE(entries[0].moonPhase());
  EXPECT_FALSE(entries[0].moonPhase()->waxing);  // "-0": a waning new moon
  EXPECT_EQ(entries[0].Picture, QString::fromUtf8("/home/user/Pictures/bream \u00e9.jpg"));
  EXPECT_EQ(entries[1].Obbos, "");
  EXPECT_EQ(locations[0].LocDirections, "Left at the servo\nthen 2 km");
  EXPECT_EQ(locations[1].LocName, QString::fromUtf8("Lac L\u00e9man \u2013 rive nord"));
  EXPECT_EQ(reports[1].RptDesc, "Weather & catch");
  EXPECT_EQ(reports[1].numbers(), QList<int>({22, 20, 28}));
}

// The tests' log and location files are made from values the way the store writes them:
// the golden files' values give the golden bytes back.
TEST(Golden, FixtureFilesAreTheStoresOwn) {
  TestDir dir;
  dir.CopyData();
  for (const char* f : {"nembo.xml", "location.xml"}) dir.Write(f, Golden(f));
  ASSERT_EQ(dir.InitStore(), 0);
  const QVector<LogEntry> entries = LoadEntries();
  const QVector<Location> locations = LoadLocations();
  ASSERT_EQ(entries.size(), 2);
  ASSERT_EQ(locations.size(), 2);
  EXPECT_EQ(LogXml(entries), Golden("nembo.xml"));
  EXPECT_EQ(LocationsXml(locations), Golden("location.xml"));
}
