/*
 * Runs the shared gSQL store against real files in a temporary folder and checks numbering,
 * lookup, replacement, saving and error reports. Most tests build a Store, which prepares the
 * folder and runs Init, then call gSQL and compare its status (0 for success, 1 for failure), the
 * bytes on disk and the messages recorded by TestHost(). gSQL and TestHost() outlive a single
 * test, so the message counts rely on each new TestDir clearing the host. The loaded document and
 * the file can differ: a failed save leaves the change in memory, and several tests depend on
 * that.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

#include "ScriptedHost.h"
#include "TestDir.h"
#include "store/EntryLayout.h"
#include "common/mErrors.h"
#include "store/XmlFile.h"
#include "store/cSQL.h"

namespace {

// Entries({"3"}) gives one record with NemboNo 3 and StartDate d3. Numbers are passed as text so
// that forms such as 012 can be stored. The result has no line breaks and no XML declaration, so a
// saved file can be compared with it byte for byte.
QByteArray Entries(std::initializer_list<const char*> numbers) {
  QByteArray x = "<data>";
  for (const char* n : numbers) x += QByteArray("<nembo><NemboNo>") + n + "</NemboNo><StartDate>d" + n + "</StartDate></nembo>";
  return x + "</data>";
}

// Builds ten fields per record, the same count the blank location has. Names go in unescaped, so
// they must not contain markup characters.
QByteArray Locations(std::initializer_list<std::pair<const char*, const char*>> locs) {
  QByteArray x = "<data>";
  for (auto& l : locs)
    x += QByteArray("<location><LocNo>") + l.first + "</LocNo><LocName>" + l.second +
         "</LocName><a/><b/><c/><d/><e/><f/><g>1</g><h/></location>";
  return x + "</data>";
}

// A store over a folder with the shipped templates and the given entry file.
struct Store {
  // Constructed before the constructor body runs, which sets the folder overrides that Init works
  // with.
  TestDir dir;
  explicit Store(const QByteArray& entries = "<data></data>") {
    // CopyData replaces files of the same name, so the test's entries have to be written after it,
    // and Init must come last to load them.
    dir.CopyData();
    dir.Write("nembo.xml", entries);
    EXPECT_EQ(dir.InitStore(), 0);
  }
  // Lists the loaded document and not the file, in stored order.
  QStringList Numbers() {
    RecordList l;
    EXPECT_EQ(gSQL.EntryList(l), 0);
    QStringList out;
    for (auto n : l) out << Field(n, 0);
    return out;
  }
  // Adds a blank entry and returns the number it was given.
  QString Insert() {
    // Key 0 asks for a copy of the blank record, whose number is "0". EntryUpdate writes the new
    // number into r itself, so field 0 can be returned. The status is not checked here: an insert
    // that fails before numbering shows as "0", while a failed save can still return a new number.
    cRecord r;
    EXPECT_EQ(gSQL.EntryGet(0, r), 0);
    gSQL.EntryUpdate(r.node());
    return r.Field(0);
  }
};

}  // namespace

TEST(Store, EmptyContainerListsNothingAndNumbersFromOne) {
  Store s;
  RecordList l;
  EXPECT_EQ(gSQL.EntryList(l), 0);
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(s.Insert(), "1");
  EXPECT_EQ(s.Insert(), "2");
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST(Store, NumberingFollowsTheLastRecord) {
  Store s(Entries({"1", "2", "5"}));
  // With 5 gone the last record is 2, so the next number is 2 + 1 = 3.
  EXPECT_EQ(gSQL.EntryDelete(5), 0);
  EXPECT_EQ(s.Insert(), "3");
  // Removing 2 from the middle leaves 3 as the last record, so the next number is 4 and the gap
  // stays.
  EXPECT_EQ(gSQL.EntryDelete(2), 0);
  EXPECT_EQ(s.Insert(), "4");
  EXPECT_EQ(s.Numbers(), QStringList({"1", "3", "4"}));
  // Building t while s is alive points gSQL at t's folder, so s must not be used for store calls
  // after this. Here the last record is still 5, which gives 6.
  Store t(Entries({"1", "2", "5"}));
  EXPECT_EQ(t.Insert(), "6");
}

TEST(Store, SavedFileHasTheStoredShape) {
  Store s;
  s.Insert();
  const QByteArray f = s.dir.Read("nembo.xml");
  EXPECT_TRUE(f.startsWith("<data><nembo><NemboNo>1</NemboNo>")) << f.constData();
  EXPECT_FALSE(f.contains('\n'));
  EXPECT_FALSE(f.contains("<?xml"));
  // What was written reads back the same.
  ASSERT_EQ(gSQL.Init(), 0);
  EXPECT_EQ(s.Numbers(), QStringList({"1"}));
}

TEST(Store, GetHandsOutIndependentCopies) {
  Store s(Entries({"3"}));
  cRecord a, b;
  ASSERT_EQ(gSQL.EntryGet(0, a), 0);
  ASSERT_EQ(gSQL.EntryGet(0, b), 0);
  EXPECT_EQ(FieldCount(a.node()), entry::kFieldCount);
  // a and b both come from the blank record. A date set in one must not appear in the other, nor
  // in the template behind them.
  a.SetField(entry::kStartDate, "2020-01-01");
  EXPECT_EQ(a.Field(0), "0");
  EXPECT_EQ(b.Field(entry::kStartDate), "");
  cRecord c;
  ASSERT_EQ(gSQL.EntryGet(3, c), 0);
  // Without an EntryUpdate the change stays in the copy, so a second get of record 3 still reads
  // d3.
  c.SetField(1, "changed");
  cRecord d;
  ASSERT_EQ(gSQL.EntryGet(3, d), 0);
  EXPECT_EQ(d.Field(1), "d3");
}

// The key 12 is matched as the text "12". In the first store the lookup passes over "012", which a
// numeric comparison would have taken first, and finds d12. In the second store only "012" is
// left, so the get fails with one report.
TEST(Store, KeysCompareAsText) {
  Store s(Entries({"012", "12"}));
  cRecord r;
  ASSERT_EQ(gSQL.EntryGet(12, r), 0);
  EXPECT_EQ(r.Field(1), "d12");
  Store t(Entries({"012"}));
  EXPECT_EQ(gSQL.EntryGet(12, r), 1);
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_TRUE(TestHost().messages[0].text.startsWith("An error has occurred in Nembo in cSQL.EntryGet\r\n"));
}

TEST(Store, ReplaceKeepsPositionAndInsertHappensOnce) {
  Store s(Entries({"1", "3", "7"}));
  cRecord r;
  ASSERT_EQ(gSQL.EntryGet(3, r), 0);
  r.SetField(1, "new");
  ASSERT_EQ(gSQL.EntryUpdate(r.node()), 0);
  EXPECT_EQ(s.Numbers(), QStringList({"1", "3", "7"}));
  EXPECT_TRUE(s.dir.Read("nembo.xml").contains("<NemboNo>3</NemboNo><StartDate>new</StartDate>"));

  cRecord n;
  ASSERT_EQ(gSQL.EntryGet(0, n), 0);
  ASSERT_EQ(gSQL.EntryUpdate(n.node()), 0);
  // The last number was 7, so the insert writes 8 into n. Because n now carries a real number, the
  // next EntryUpdate replaces record 8 instead of adding another.
  EXPECT_EQ(n.Field(0), "8");
  n.SetField(1, "second save");
  ASSERT_EQ(gSQL.EntryUpdate(n.node()), 0);
  // EntryUpdate stored a copy of n, so this later change does not reach the store.
  n.SetField(1, "never saved");
  EXPECT_EQ(s.Numbers(), QStringList({"1", "3", "7", "8"}));
  cRecord back;
  ASSERT_EQ(gSQL.EntryGet(8, back), 0);
  EXPECT_EQ(back.Field(1), "second save");
}

TEST(Store, LiveListChangesReachTheFileWithTheNextSave) {
  Store s(Entries({"1", "2"}));
  RecordList l;
  ASSERT_EQ(gSQL.EntryList(l), 0);
  // The list holds nodes of the loaded document, not copies, so this edit changes the stored
  // record at once and the file only when something saves.
  SetField(l[0], 1, "edited in place");
  EXPECT_FALSE(s.dir.Read("nembo.xml").contains("edited in place"));
  ASSERT_EQ(gSQL.EntryUpdate(l[0]), 0);  // the stored record itself
  EXPECT_TRUE(s.dir.Read("nembo.xml").contains("edited in place"));
  EXPECT_EQ(Field(l[0], 1), "edited in place");  // the listed node is still good
  ASSERT_EQ(gSQL.EntryDelete(99), 0);            // nothing removed, file rewritten
  EXPECT_EQ(s.Numbers(), QStringList({"1", "2"}));
}

TEST(Store, LocationNameGet) {
  TestDir dir;
  dir.CopyData();
  dir.Write("location.xml", Locations({{"1", "Jetty"}, {"4", "Reef"}}));
  ASSERT_EQ(dir.InitStore(), 0);
  EXPECT_EQ(gSQL.LocationNameGet("4"), "Reef");
  EXPECT_TRUE(TestHost().messages.empty());
  ASSERT_EQ(gSQL.LocationDelete(4), 0);
  // A failed lookup returns the text "1", not an empty string. The returned value alone cannot be
  // told from a location of that name; the report shows the failure.
  EXPECT_EQ(gSQL.LocationNameGet("4"), "1");
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_TRUE(TestHost().messages[0].text.startsWith("An error has occurred in Nembo in cSQL.LocationNameGet"));
  cRecord blank;
  ASSERT_EQ(gSQL.LocationGet(0, blank), 0);
  EXPECT_EQ(FieldCount(blank.node()), 10);
  EXPECT_EQ(blank.Field(8), "1");
  ASSERT_EQ(gSQL.LocationUpdate(blank.node()), 0);
  EXPECT_EQ(blank.Field(0), "2");  // after the last stored record, 1
}

// Files a user could end up with. Each leaves its document empty: the list fails with
// one report, and the file on disk is never touched.
// The files are in tests/data/store/damaged, for every test of damaged files to share.
TEST(Store, BadDataFiles) {
  struct Case {
    std::string what;
    QByteArray content;
  };
  std::vector<Case> cases;
  const QDir damaged(QStringLiteral(NEMBO_TEST_DATA "/store/damaged"));
  for (const QFileInfo& fi : damaged.entryInfoList({"*.xml"}, QDir::Files, QDir::Name)) {
    QFile f(fi.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << fi.fileName().toStdString();
    cases.push_back({fi.fileName().toStdString(), f.readAll()});
  }
  // Without this check an unreadable folder would give no cases and the test would pass without
  // testing anything. The number must change when a damaged file is added or removed.
  ASSERT_EQ(cases.size(), 8u);
  for (const auto& c : cases) {
    Store s(c.content);
    RecordList l;
    EXPECT_EQ(gSQL.EntryList(l), 1) << c.what;
    EXPECT_TRUE(l.empty()) << c.what;
    EXPECT_EQ(s.Insert(), "0") << c.what;  // the insert fails too and numbers nothing
    EXPECT_EQ(gSQL.EntryDelete(1), 1) << c.what;
    // One report each for the list, the insert and the delete. The EntryGet inside Insert adds
    // none, because the blank record comes from its own file, which is intact.
    EXPECT_EQ(TestHost().CountTitled("Nembo Error"), 3) << c.what;
    EXPECT_TRUE(TestHost().messages[0].text.contains("cSQL.EntryList")) << c.what;
    EXPECT_EQ(s.dir.Read("nembo.xml"), c.content) << c.what;
  }
}

TEST(Store, MissingOrDirectoryDataFile) {
  TestDir dir;
  dir.CopyData();
  QFile::remove(dir.File("nembo.xml"));
  QFile::remove(dir.File("location.xml"));
  // A directory under the data file's name exists but cannot be read as a document, so it has to
  // behave like a missing file.
  QDir(dir.path()).mkdir("location.xml");
  ASSERT_EQ(dir.InitStore(), 0);  // missing files do not fail Init
  RecordList l;
  EXPECT_EQ(gSQL.EntryList(l), 1);
  EXPECT_EQ(gSQL.LocationList(l), 1);
  cRecord r;
  ASSERT_EQ(gSQL.LocationGet(0, r), 0);  // the template still works
  EXPECT_EQ(gSQL.LocationUpdate(r.node()), 1);
  EXPECT_FALSE(QFile::exists(dir.File("nembo.xml")));  // never created
  EXPECT_EQ(gSQL.FieldList(l), 0);
  EXPECT_EQ(l.size(), 36u);
}

TEST(Store, MissingTemplate) {
  TestDir dir;
  dir.CopyData();
  QFile::remove(dir.File("nemboblank.xml"));
  dir.Write("nembo.xml", Entries({"1"}));
  ASSERT_EQ(dir.InitStore(), 0);
  cRecord r;
  // Only the blank record depends on the template; stored records come from nembo.xml and stay
  // readable.
  EXPECT_EQ(gSQL.EntryGet(0, r), 1);
  EXPECT_EQ(gSQL.EntryGet(1, r), 0);
}

TEST(Store, UnreadableLastNumberAndShortRecords) {
  // The last number is x, so no next number can be formed. The insert must fail before it appends
  // or saves anything, which leaves the copy's number at "0".
  Store s("<data><nembo><NemboNo>1</NemboNo></nembo><nembo><NemboNo>x</NemboNo></nembo></data>");
  const QByteArray before = s.dir.Read("nembo.xml");
  EXPECT_EQ(s.Insert(), "0");
  EXPECT_EQ(s.Numbers(), QStringList({"1", "x"}));  // nothing appended
  EXPECT_EQ(s.dir.Read("nembo.xml"), before);

  // A record without fields cannot be stored or read by position; nothing crashes.
  pugi::xml_document d;
  pugi::xml_node bare = d.append_child("nembo");
  EXPECT_EQ(gSQL.EntryUpdate(bare), 1);
  RecordList l;
  ASSERT_EQ(gSQL.EntryList(l), 0);
  // The first record has a single field, so position 5 does not exist and the read throws instead
  // of returning an empty text.
  EXPECT_THROW(Field(l[0], 5), RunError);
}

TEST(Store, ReadOnlyFileFailsAndKeepsTheChangeForLater) {
  Store s(Entries({"1"}));
  const QByteArray before = s.dir.Read("nembo.xml");
  // Takes away the write permission so that the save fails after the insert has already changed
  // the loaded document.
  QFile::setPermissions(s.dir.File("nembo.xml"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  EXPECT_EQ(s.Insert(), "2");  // numbered in memory ...
  EXPECT_EQ(TestHost().CountTitled("Nembo Error"), 1);
  EXPECT_TRUE(TestHost().messages[0].text.contains("cSQL.EntryUpdate"));
  EXPECT_EQ(s.dir.Read("nembo.xml"), before);  // ... but the file is unchanged
  // The failed save must not have given the file its write permission back.
  EXPECT_EQ(QFile::permissions(s.dir.File("nembo.xml")) & QFileDevice::WriteOwner, 0);
  QFile::setPermissions(s.dir.File("nembo.xml"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // No record has number 99, but the delete still saves the whole document, including record 2
  // from the failed save.
  ASSERT_EQ(gSQL.EntryDelete(99), 0);  // the next save writes the kept change
  EXPECT_TRUE(s.dir.Read("nembo.xml").contains("<NemboNo>2</NemboNo>"));
}

TEST(Store, InterruptedSaveLeavesTheOldFile) {
  Store s(Entries({"1", "2"}));
  const QByteArray before = s.dir.Read("nembo.xml");
  // Makes the save break off after 20 bytes. The setting has to go back to -1 before the last
  // delete, whose save must succeed.
  SetSaveFaultAfterBytes(20);
  EXPECT_EQ(gSQL.EntryDelete(1), 1);
  SetSaveFaultAfterBytes(-1);
  EXPECT_EQ(s.dir.Read("nembo.xml"), before);
  // The wildcard also catches a temporary file that has a suffix after the name; hidden files are
  // listed too.
  EXPECT_EQ(QDir(s.dir.path()).entryList({"nembo.xml*"}, QDir::Files | QDir::Hidden).size(), 1);  // no leftovers
  ASSERT_EQ(gSQL.EntryDelete(99), 0);
  // Record 1 had already left the loaded document when the save failed, so this save writes record
  // 2 alone.
  EXPECT_EQ(s.dir.Read("nembo.xml"), Entries({"2"}));
}

TEST(Store, SaveKeepsPermissions) {
  Store s(Entries({"1"}));
  const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
  QFile::setPermissions(s.dir.File("nembo.xml"), perms);
  s.Insert();
  // The mask keeps Qt's owner, group and other bits and drops the user bits (0x0700), which Qt
  // reports for the current user and which perms does not contain.
  EXPECT_EQ(QFile::permissions(s.dir.File("nembo.xml")) & 0x7077, perms & 0x7077);
}

TEST(Store, FieldUpdateReplacesByNumber) {
  TestDir dir;
  dir.CopyData();
  ASSERT_EQ(dir.InitStore(), 0);
  RecordList l;
  ASSERT_EQ(gSQL.FieldList(l), 0);
  SetField(l[2], 3, "Began");
  ASSERT_EQ(gSQL.FieldUpdate(l[2]), 0);
  EXPECT_TRUE(dir.Read("field.xml").contains("<FieldNo>3</FieldNo><FieldName>StartTime</FieldName><FieldDesc>Start Time</FieldDesc><FieldLabel>Began</FieldLabel>"));
  pugi::xml_document d;
  // A number that matches no record is an error here: FieldUpdate replaces existing fields and
  // does not add one.
  pugi::xml_node f = d.append_child("field");
  f.append_child("FieldNo").text().set("99");
  EXPECT_EQ(gSQL.FieldUpdate(f), 1);
}

TEST(Store, SavedReportsByNumber) {
  TestDir dir;
  dir.CopyData();
  ASSERT_EQ(dir.InitStore(), 0);
  // Every pass saves a fresh copy of the blank report, so each is an insert. The checks below need
  // the three to be numbered 1 to 3.
  for (const char* desc : {"one", "two", "three"}) {
    cRecord r;
    ASSERT_EQ(gSQL.ReportGet(0, r), 0);
    r.SetField(1, desc);
    ASSERT_EQ(gSQL.ReportUpdate(r.node()), 0);
  }
  ASSERT_EQ(gSQL.ReportDelete(1), 0);
  cRecord r;
  ASSERT_EQ(gSQL.ReportGet(3, r), 0);
  // After the delete only two reports are left, so finding number 3 shows that the lookup goes by
  // number and not by position.
  EXPECT_EQ(r.Field(1), "three");
  ASSERT_EQ(gSQL.ReportGet(0, r), 0);
  ASSERT_EQ(gSQL.ReportUpdate(r.node()), 0);
  EXPECT_EQ(r.Field(0), "4");
}

// The next number comes from the last record read as a 32-bit number; the record count
// is a 16-bit one.
TEST(Store, NumberingLimits) {
  auto many = [](int n) {
    QByteArray x = "<data>";
    for (int i = 1; i <= n; ++i) x += "<nembo><NemboNo>" + QByteArray::number(i) + "</NemboNo></nembo>";
    return x + "</data>";
  };
  // 40000 + 1 is beyond a signed 16-bit number but fine as a 32-bit one, while 2147483647 + 1 does
  // not fit in 32 bits and the insert fails. The highest zero-based index of 32768 records is
  // 32767, the largest signed 16-bit value; one record more goes past it.
  const struct {
    const char* what;
    QByteArray entries;
    const char* next;  // "0": the insert fails
  } cases[] = {
      {"above 16 bits", Entries({"1", "40000"}), "40001"},
      {"largest 32-bit", Entries({"2147483647"}), "0"},
      {"32768 records", many(32768), "32769"},
      {"32769 records", many(32769), "0"},
  };
  for (const auto& c : cases) {
    Store s(c.entries);
    EXPECT_EQ(s.Insert(), c.next) << c.what;
    EXPECT_EQ(TestHost().CountTitled("Nembo Error"), c.next == QLatin1String("0") ? 1 : 0) << c.what;
  }
}

// Every operation reports under its own name when its document has no container.
TEST(Store, FailuresNameTheOperation) {
  TestDir dir;  // no files at all
  ASSERT_EQ(dir.InitStore(), 0);
  pugi::xml_document d;
  pugi::xml_node rec = d.append_child("r");
  // Gives the record a number field of 0, so the update calls fail for the missing container and
  // not for a record without fields.
  rec.append_child("n").text().set("0");
  RecordList l;
  cRecord r;
  // Each call is brought to the same form, 1 for failure. LocationNameGet signals failure with the
  // text "1" and ReportLogData with a false result, so those two are translated.
  const struct {
    const char* routine;
    std::function<int32_t()> call;
  } cases[] = {
      {"EntryList", [&] { return gSQL.EntryList(l); }},
      {"EntryGet", [&] { return gSQL.EntryGet(0, r); }},
      {"EntryDelete", [&] { return gSQL.EntryDelete(1); }},
      {"EntryUpdate", [&] { return gSQL.EntryUpdate(rec); }},
      {"LocationList", [&] { return gSQL.LocationList(l); }},
      {"LocationGet", [&] { return gSQL.LocationGet(1, r); }},
      {"LocationUpdate", [&] { return gSQL.LocationUpdate(rec); }},
      {"LocationDelete", [&] { return gSQL.LocationDelete(1); }},
      {"LocationNameGet", [&] { return gSQL.LocationNameGet("1") == QLatin1String("1") ? 1 : 0; }},
      {"FieldList", [&] { return gSQL.FieldList(l); }},
      {"FieldUpdate", [&] { return gSQL.FieldUpdate(rec); }},
      {"ReportGet", [&] { return gSQL.ReportGet(0, r); }},
      {"ReportList", [&] { return gSQL.ReportList(l); }},
      {"ReportUpdate", [&] { return gSQL.ReportUpdate(rec); }},
      {"ReportDelete", [&] { return gSQL.ReportDelete(1); }},
      {"ReportLogData", [&] { return gSQL.ReportLogData("StartDate", "1", 0) ? 0 : 1; }},
  };
  for (const auto& c : cases) {
    // Cleared before each call so that the single message expected below can only come from that
    // call.
    TestHost().Clear();
    EXPECT_EQ(c.call(), 1) << c.routine;
    ASSERT_EQ(TestHost().messages.size(), 1u) << c.routine;
    EXPECT_TRUE(TestHost().messages[0].text.startsWith(QStringLiteral("An error has occurred in Nembo in cSQL.") +
                                                       c.routine + QStringLiteral("\r\n")))
        << c.routine;
  }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).contains("Nembo.log"));
  EXPECT_EQ(QDir(dir.path()).entryList({"*.xml"}, QDir::Files).size(), 0);  // nothing created
}
