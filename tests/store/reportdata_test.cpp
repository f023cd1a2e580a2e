/*
 * Checks the table that gSQL.ReportLogData builds from the log: its cell texts, location filter,
 * failures and sort order. Entry makes the XML of one log entry, and Fixture writes such entries
 * with two known locations into a temporary folder before starting the store there. ReportLogData
 * then takes column names, the matching field numbers and a location number, and gives a table or,
 * on failure, an empty optional. The store and the host that collects messages are shared, so a
 * Fixture has to exist before gSQL is asked.
 */
#include <gtest/gtest.h>

#include "ScriptedHost.h"
#include "TestDir.h"
#include "common/mMain.h"
#include "store/EntryLayout.h"
#include "store/cSQL.h"

namespace {

// An entry with the given location number and a few coded fields.
QByteArray Entry(int no, const char* loc, const char* tideStart, const char* windDir, const char* obbos,
                 const char* date) {
  // The children are named f0, f1 and so on in index order, not by their field names, so the
  // values can be found by position alone. Values go in unescaped and must not contain markup.
  QByteArray x = "<nembo>";
  for (int i = 0; i < entry::kFieldCount; ++i) {
    QByteArray v;
    if (i == entry::kNemboNo) v = QByteArray::number(no);
    if (i == entry::kStartDate) v = date;
    if (i == entry::kLocNo) v = loc;
    if (i == entry::kTideStart) v = tideStart;
    if (i == entry::kWindDir) v = windDir;
    if (i == entry::kObbos) v = obbos;
    if (i == entry::kMoonPhase) v = "-7";
    x += "<f" + QByteArray::number(i) + ">" + v + "</f" + QByteArray::number(i) + ">";
  }
  return x + "</nembo>";
}

struct Fixture {
  TestDir dir;
  explicit Fixture(const QByteArray& entries) {
    dir.CopyData();
    dir.Write("location.xml",
              "<data><location><LocNo>3</LocNo><LocName>Breakwall</LocName><a/><b/><c/><d/><e/><f/><g>1</g><h/></location>"
              "<location><LocNo>5</LocNo><LocName>Creek</LocName><a/><b/><c/><d/><e/><f/><g>1</g><h/></location></data>");
    dir.Write("nembo.xml", "<data>" + entries + "</data>");
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
    // GoogleTest does not allow that in a constructor.
    EXPECT_EQ(dir.InitStore(), 0);
  }
};

// The texts of column c from top to bottom, in the table's present order; c counts from 0 and is
// not checked.
QStringList Column(const ReportDataTable& t, int c) {
  QStringList out;
  for (const auto& r : t.Texts()) out << r[static_cast<size_t>(c)];
  return out;
}

}  // namespace

TEST(ReportData, EmptyFileOrNoMatchGivesOneBlankRow) {
  Fixture f("");
  std::optional<ReportDataTable> t = gSQL.ReportLogData("StartDate,LocNo", "1,5", 0);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RowCount(), 1);
  EXPECT_EQ(t->Texts()[0], std::vector<QString>(2));
  Fixture g(Entry(1, "3", "", "", "", "2020-01-01"));
  // The one entry is at location 3, so filtering on 5 keeps nothing, and again a blank row stands
  // in.
  t = gSQL.ReportLogData("StartDate", "1", 5);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RowCount(), 1);
  EXPECT_EQ(t->Texts()[0][0], "");
}

TEST(ReportData, CellsByColumnRules) {
  Fixture f(Entry(1, "5", "2", "7", "a~CL~b", "2020-02-02") + Entry(2, "3", "1", "0", "", "2020-01-01"));
  // TideStart is asked for twice because its text depends on the place: code 2 gives "2-Bottom" in
  // the first column and plain "Bottom" further right.
  std::optional<ReportDataTable> t =
      gSQL.ReportLogData("TideStart,WindDir,LocNo,Obbos,TideStart,MoonPhase,StartDate", "6,20,5,31,6,16,1", 0);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RowCount(), 2);
  const std::vector<std::vector<QString>> rows = t->Texts();
  EXPECT_EQ(rows[0], (std::vector<QString>{"2-Bottom", "NW", "Creek", "a\r\nb", "Bottom", "Waning, 07%", "2020-02-02"}));
  EXPECT_EQ(rows[1][0], "1-Run Out");
  EXPECT_EQ(rows[1][2], "Breakwall");
  // WindDir first: its description alone.
  t = gSQL.ReportLogData("WindDir", "20", 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(Column(*t, 0), QStringList({"NW", "N"}));
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST(ReportData, LocationFilterIsNumeric) {
  Fixture f(Entry(1, "5", "", "", "", "a") + Entry(2, "3", "", "", "", "b") + Entry(3, "03", "", "", "", "c") +
            Entry(4, "abc", "", "", "", "d") + Entry(5, "", "", "", "", "e"));
  // The filter 3 keeps "3" and also "03", since both read as the same number; a comparison of
  // texts would lose entry 3.
  std::optional<ReportDataTable> t = gSQL.ReportLogData("StartDate", "1", 3);
  ASSERT_TRUE(t);
  EXPECT_EQ(Column(*t, 0), QStringList({"b", "c"}));  // the first kept entry fills row 0
  // Unreadable location numbers match no location and fail nothing.
  t = gSQL.ReportLogData("StartDate", "1", 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(Column(*t, 0), QStringList({"a", "b", "c", "d", "e"}));
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST(ReportData, MissingLocationIsReportedOncePerNumber) {
  Fixture f(Entry(1, "9", "", "", "", "a") + Entry(2, "9", "", "", "", "b") + Entry(3, "3", "", "", "", "c"));
  const std::optional<ReportDataTable> t = gSQL.ReportLogData("LocNo", "5", 0);
  ASSERT_TRUE(t);
  // Location 9 is not in the fixture, yet its two rows stay, showing "1", and the third row is
  // still looked up.
  EXPECT_EQ(Column(*t, 0), QStringList({"1", "1", "Breakwall"}));
  EXPECT_EQ(TestHost().CountTitled("Nembo Error"), 1);
}

TEST(ReportData, FailuresStopTheAssembly) {
  // The first entry is sound, so this also shows that one bad entry gives up the whole table, not
  // just its own row.
  Fixture f(Entry(1, "3", "", "", "", "a") + "<nembo><NemboNo>2</NemboNo></nembo>");
  EXPECT_FALSE(gSQL.ReportLogData("StartDate", "1", 0));  // an entry without the asked child
  EXPECT_FALSE(gSQL.ReportLogData("StartDate", "x", 0));  // a number item that is no number
  EXPECT_EQ(TestHost().CountTitled("Nembo Error"), 2);
  EXPECT_TRUE(TestHost().messages[0].text.startsWith("An error has occurred in Nembo in cSQL.ReportLogData"));
}

// The table sorts only where each row starts; its rows must come out in the order the
// sort gives when it moves whole rows of texts, equal first texts included, both ways.
TEST(ReportData, SortOrdersRowsAsTheirPrintedTexts) {
  // Dates repeat, and the NemboNo column tells equal ones apart, so a different order among ties
  // shows. With location 3, entries 2, 3, 5 and 6 remain, and 2 and 6 still share 2020-01-01.
  QByteArray entries;
  const char* dates[] = {"2021-05-01", "2020-01-01", "2021-05-01", "", "2019-12-31", "2020-01-01", "2021-05-01"};
  for (int i = 0; i < 7; ++i)
    entries += Entry(i + 1, i % 3 ? "3" : "5", i % 2 ? "1" : "2", "0", "", dates[i]);
  Fixture f(entries);
  for (const int16_t location : {0, 3})
    for (const bool descending : {false, true}) {
      // Fetched anew for each direction, so each sort starts from file order; a shell sort is not
      // stable, and its ties depend on where rows began.
      std::optional<ReportDataTable> t = gSQL.ReportLogData("StartDate,NemboNo,TideStart", "1,0,6", location);
      ASSERT_TRUE(t);
      // Taken before Sort, which reorders the table in place.
      std::vector<std::vector<QString>> whole = t->Texts();
      ShellSort(whole, [](const std::vector<QString>& row) -> const QString& { return row[0]; }, descending);
      t->Sort(descending);
      EXPECT_EQ(t->Texts(), whole) << location << descending;
      std::vector<QString> texts;
      t->Fill(t->RowCount() - 1, texts);
      EXPECT_EQ(texts, whole.back());
    }
  std::optional<ReportDataTable> t = gSQL.ReportLogData("StartDate", "1", 0);
  ASSERT_TRUE(t);
  t->Sort(false);
  EXPECT_EQ(Column(*t, 0), QStringList({"", "2019-12-31", "2020-01-01", "2020-01-01", "2021-05-01", "2021-05-01",
                                        "2021-05-01"}));
  EXPECT_TRUE(TestHost().messages.empty());
}
