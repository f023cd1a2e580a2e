// The entry editor's rules, driven without any window.
#include <gtest/gtest.h>

#include <QFile>

#include "LogFixture.h"
#include "ScriptedHost.h"
#include "TestDir.h"
#include "astro/mDay.h"
#include "entries/EntryEditor.h"
#include "store/EntryLayout.h"
#include "store/LocationLayout.h"

using namespace entry;

namespace {

// The time zone is the same for every place. An empty lon stands for a coordinate the user never
// filled in.
Location Place(int no, const char* name, const char* lat, const char* lon) {
  return MakeLocation(no, name, {{loc::kLocLatt, lat}, {loc::kLocLong, lon}, {loc::kLocGMT, "10"}, {loc::kLocDST, "0"}});
}

// A complete stored entry at Sydney, so that opening it calculates nothing. Its target
// species hold a raw line break, as a hand edit leaves it, where the store writes "~CL~".
QByteArray SydneyLog(const char* start, const char* end) {
  // The prediction is stored as "02" on purpose, to show later that options are compared as
  // numbers and not as text. The sun times are left out.
  return LogXml({MakeEntry(1, {{kStartDate, start}, {kEndDate, end}, {kStartTime, "06:00"}, {kEndTime, "12:00"},
                               {kLocNo, "1"}, {kMoonPhase, "40"}, {kPrediction, "02"}, {kMajor1, "01:00"},
                               {kMajor2, "13:00"}, {kMinor1, "07:00"}, {kMinor2, "19:00"}, {kTargetSpecies, "x\ny"}})})
      .replace("x~CL~y", "x\ny");
}

class EntryEditorTest : public ::testing::Test {
 protected:
  TestDir dir;
  EntryEditor ed;
  // Open empties this list and the next one, so a test finds in them only what its own steps
  // caused.
  std::vector<std::pair<int, QString>> shown;  // calculated texts handed to the window
  std::vector<EntryEditor::Trigger> recalcs;

  // The files have to be in place before InitStore, which reads them. Sydney gets list index 0 and
  // Creek index 1, and these indexes, not the location numbers, are what CommitLocation takes.
  void Store(const QByteArray& log) {
    dir.CopyData();
    WriteLocations(dir, {Place(1, "Sydney", "-33.87", "151.21"), Place(2, "Creek", "-33.5", "")});
    dir.Write("nembo.xml", log);
    ASSERT_EQ(dir.InitStore(), 0);
  }
  // Hooks are attached first, then the locations and the entry are loaded, and number 0 starts a
  // new entry instead of opening a stored one. The change flag and both lists are reset last,
  // because opening may already have touched them.
  void Open(int16_t number) {
    ed.onShowText = [this](int field, const QString& text, bool) { shown.emplace_back(field, text); };
    ed.AddCalculation([this](EntryEditor::Trigger why) { recalcs.push_back(why); });
    ASSERT_TRUE(ed.LoadLocations());
    ASSERT_TRUE(ed.Fetch(number));
    if (number == 0) ed.StartNew(QDate(2000, 6, 21));
    else ed.OpenExisting(false);
    ed.SetChanged(false);
    shown.clear();
    recalcs.clear();
  }
  QString OnDisk(int field) const {
    const QByteArray xml = dir.Read("nembo.xml");
    const QString tag = QString::fromLatin1(kFieldNames[field]);
    const QString s = QString::fromUtf8(xml);
    const qsizetype a = s.indexOf("<" + tag + ">");
    if (a < 0) return "<none>";
    const qsizetype b = s.indexOf("</" + tag + ">", a);
    return s.mid(a + tag.size() + 2, b - a - tag.size() - 2);
  }
};

}  // namespace

TEST_F(EntryEditorTest, LeavingADateBox) {
  // In the fourth case the end typed as 2004-03-01 lies before the start, so it is pulled up to
  // 2004-03-05. The entry then counts as changed although its stored dates are the same as before.
  const struct {
    bool start;
    const char* typed;
    bool accepted;
    const char* text;  // the box afterwards
    const char* startDate;
    const char* endDate;
    bool changed;
  } cases[] = {
      {true, "2004-3-5", true, "2004-03-05", "2004-03-05", "2004-03-05", false},
      {true, "2004-02-30", false, "2004-02-30", "2004-03-05", "2004-03-05", false},
      {true, "2004-03-10", true, "2004-03-10", "2004-03-10", "2004-03-10", true},  // carries the end along
      {false, "2004-03-01", true, "2004-03-05", "2004-03-05", "2004-03-05", true},  // end before start
      {false, "2004-3-9", true, "2004-03-09", "2004-03-05", "2004-03-09", true},
  };
  Store(SydneyLog("2004-03-05", "2004-03-05"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case starts again from the stored entry. Nothing is saved in between, so the file stays
    // as Store wrote it.
    ed = EntryEditor();
    Open(1);
    QString text = QString::fromLatin1(c.typed);
    const QString other = QStringLiteral("2004-03-05");
    const EntryEditor::DateLeave r = ed.LeaveDate(c.start, text, other);
    EXPECT_EQ(r.accepted, c.accepted);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(ed.entry().StartDate, c.startDate);
    EXPECT_EQ(ed.entry().EndDate, c.endDate);
    EXPECT_EQ(ed.changed(), c.changed);
    // Only a start date that really changed sets off the calculations; an end date does not, even
    // when it changed.
    EXPECT_EQ(recalcs.size(), c.start && c.changed ? 1u : 0u);
  }
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(EntryEditorTest, NewStartDateRecalculatesTheDay) {
  Store(SydneyLog("2000-06-20", "2000-06-30"));
  Open(1);
  QString text = "2000-06-21";
  // The other box already shows a date after the new start, so the end date is not carried along
  // and only the start moves.
  ASSERT_TRUE(ed.LeaveDate(true, text, "2000-06-30").accepted);
  EXPECT_EQ(ed.entry().SunRise, "07:00");
  EXPECT_EQ(ed.entry().SunSet, "16:54");
  const DayMoon m = DayMoonPhase(QDate(2000, 6, 21));
  EXPECT_EQ(ed.entry().MoonPhase, m.moonPhase);
  // A calculated prediction is stored as a plain number, without the leading zero that the stored
  // entry had.
  EXPECT_EQ(ed.entry().Prediction, QString::number(m.prediction));
  // The window is handed every calculated box, and the hooked calculations run once.
  EXPECT_EQ(shown.size(), 8u);
  EXPECT_EQ(recalcs, std::vector<EntryEditor::Trigger>{EntryEditor::Trigger::StartDate});
  EXPECT_TRUE(ed.changed());
}

TEST_F(EntryEditorTest, OtherDateBoxThatIsNoDateIsReportedAndNothingStored) {
  Store(SydneyLog("2004-03-05", "2004-03-05"));
  Open(1);
  QString text = "2004-03-07";
  // The typed date is good, so the box may be left. The new start cannot be compared with "junk",
  // however, and the entry keeps its old dates.
  EXPECT_TRUE(ed.LeaveDate(true, text, "junk").accepted);
  EXPECT_EQ(ed.entry().StartDate, "2004-03-05");
  ASSERT_EQ(TestHost().CountTitled("Nembo Error"), 1);
  EXPECT_TRUE(TestHost().messages[0].text.contains("fEntry.txtStart_Validate"));
}

TEST_F(EntryEditorTest, LeavingATimeBox) {
  Store(SydneyLog("2004-03-05", "2004-03-05"));
  Open(1);
  // The rows build on each other, since one editor runs through them all: the refused "24:00"
  // leaves "06:05", which the row before had stored.
  const struct {
    const char* typed;
    bool ok;
    const char* stored;
  } cases[] = {{"630", false, "06:00"}, {"0630", true, "06:30"}, {"6:5", true, "06:05"}, {"24:00", false, "06:05"},
               {"12:60", false, "06:05"}, {"23:59", true, "23:59"}, {"never", true, "never"}, {":", true, ":"},
               {"", true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    QString t = QString::fromLatin1(c.typed);
    EXPECT_EQ(ed.LeaveTime(kStartTime, t, "txtTStart_Validate"), c.ok);
    EXPECT_EQ(ed.entry().StartTime, c.stored);
  }
  EXPECT_TRUE(ed.changed());
  // A changed time is a trigger for hooked calculations, not for the sun and moon data.
  EXPECT_EQ(recalcs.size(), 6u);
  EXPECT_TRUE(shown.empty());
}

TEST_F(EntryEditorTest, OptionAndTextRulesChangeOnlyWhatDiffers) {
  Store(SydneyLog("2004-03-05", "2004-03-05"));
  Open(1);
  ed.CommitOption(kPrediction, 2, "optPrediction_Click");  // "02" is option 2 already
  ed.CommitText(kTargetSpecies, "x\ny", "txtTarget_Validate");
  ed.PhaseChange("40", true);
  EXPECT_FALSE(ed.changed());
  EXPECT_EQ(ed.entry().Prediction, "02");
  // The second argument decides the sign: false stores the phase as "-45". Above, "40" with true
  // equals the stored text and therefore changes nothing.
  ed.PhaseChange("45", false);
  EXPECT_EQ(ed.entry().MoonPhase, "-45");
  EXPECT_TRUE(ed.changed());
}

TEST_F(EntryEditorTest, SaveWritesOnlyWhatChangedAndANewEntryOnce) {
  Store(SydneyLog("2004-03-05", "2004-03-05"));
  Open(1);
  ed.CommitText(kAirTemp, "18", "txtAirTemp_Validate");
  ASSERT_TRUE(ed.Save());
  EXPECT_FALSE(ed.changed());
  EXPECT_EQ(OnDisk(kAirTemp), "18");
  // An untouched field keeps its stored text, even one a box would write differently.
  EXPECT_EQ(OnDisk(kTargetSpecies), "x\ny");

  // A second editor adds an entry to the same store. It gets its number on the first save, 2
  // because 1 is taken, and the second save has to update that record, so the file ends with two
  // entries and not three.
  EntryEditor added;
  ASSERT_TRUE(added.LoadLocations());
  ASSERT_TRUE(added.Fetch(0));
  added.StartNew(QDate(2000, 6, 21));
  ASSERT_TRUE(added.Save());
  EXPECT_EQ(added.entry().NemboNo, "2");
  added.CommitText(kAirTemp, "12", "txtAirTemp_Validate");
  ASSERT_TRUE(added.Save());
  EXPECT_EQ(QString::fromUtf8(dir.Read("nembo.xml")).count("<nembo>"), 2);
}

TEST_F(EntryEditorTest, RefusedSaveKeepsTheChangeFlag) {
  Store(SydneyLog("2004-03-05", "2004-03-05"));
  Open(1);
  ed.CommitText(kAirTemp, "18", "txtAirTemp_Validate");
  // A read-only file makes the store's write fail. The flag must survive that, because it is what
  // lets the later Save write the same edit once the file is writable again.
  QFile::setPermissions(dir.File("nembo.xml"), QFileDevice::ReadOwner);
  EXPECT_FALSE(ed.Save());
  EXPECT_TRUE(ed.changed());
  EXPECT_GE(TestHost().CountTitled("Nembo Error"), 1);
  QFile::setPermissions(dir.File("nembo.xml"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_TRUE(ed.Save());
  EXPECT_EQ(OnDisk(kAirTemp), "18");
}

TEST_F(EntryEditorTest, LocationChangeAndMissingData) {
  Store(SydneyLog("2000-06-21", "2000-06-21"));
  Open(1);
  const QString sunRise = ed.entry().SunRise;
  ed.CommitLocation(1);  // Creek has no longitude
  EXPECT_EQ(ed.entry().LocNo, "2");
  EXPECT_EQ(TestHost().CountTitled("Location Data Missing"), 1);
  // Sun times need coordinates, so the old ones stay. The moon phase depends on the date alone and
  // is still worked out afresh.
  EXPECT_EQ(ed.entry().SunRise, sunRise);
  EXPECT_EQ(ed.entry().MoonPhase, DayMoonPhase(QDate(2000, 6, 21)).moonPhase);
  EXPECT_TRUE(ed.changed());
  EXPECT_EQ(recalcs, std::vector<EntryEditor::Trigger>{EntryEditor::Trigger::Location});
  // Choosing the same place again changes nothing.
  ed.SetChanged(false);
  ed.CommitLocation(1);
  EXPECT_FALSE(ed.changed());
}

TEST_F(EntryEditorTest, EntryWhoseLocationIsGone) {
  // No location has the number 9. The entry must keep that number all the same, so that opening it
  // does not lose what the user stored.
  Store(LogXml({MakeEntry(1, {{kStartDate, "2004-03-05"}, {kEndDate, "2004-03-05"}, {kLocNo, "9"}})}));
  Open(1);
  EXPECT_EQ(ed.SelectedPlace(), -1);
  EXPECT_EQ(TestHost().CountTitled("Location Not Found"), 1);
  // Its periods are missing, but there is no place to calculate them for.
  EXPECT_EQ(ed.entry().Major1, "");
  EXPECT_EQ(ed.entry().LocNo, "9");
  TestHost().Clear();
  EntryEditor quiet;
  ASSERT_TRUE(quiet.LoadLocations());
  ASSERT_TRUE(quiet.Fetch(1));
  // Passing true opens the same entry without the message that Open caused with false.
  quiet.OpenExisting(true);
  EXPECT_EQ(TestHost().CountTitled("Location Not Found"), 0);
}

TEST_F(EntryEditorTest, PickLists) {
  dir.Write("Species.txt", "Trout\r\n\r\nbass\r\nBream");
  // Blank lines are dropped, a last line without a line end still counts, and sorting ignores
  // case, so "bass" comes before "Bream". Methods.txt was never written here and gives an empty
  // list, not an error.
  EXPECT_EQ(EntryEditor::ReadPickList(dir.File("Species.txt")), QStringList({"bass", "Bream", "Trout"}));
  EXPECT_TRUE(EntryEditor::ReadPickList(dir.File("Methods.txt")).isEmpty());
  // Picks are added one to a line. A line break goes in front only where the text does not already
  // end with one, and names that are already there are added again.
  const struct {
    const char* before;
    QStringList chosen;
    const char* after;
  } cases[] = {{"", {"Bass", "Trout"}, "Bass\nTrout"},
               {"Bass\nTrout", {"Bass", "Trout"}, "Bass\nTrout\nBass\nTrout"},
               {"Worm\n", {"Squid"}, "Worm\nSquid"},
               {"Worm", {}, "Worm"}};
  for (const auto& c : cases) EXPECT_EQ(EntryEditor::AppendPicks(c.before, c.chosen), c.after);
  ASSERT_TRUE(EntryEditor::PickFor("Caught"));
  EXPECT_STREQ(EntryEditor::PickFor("Caught")->file, "Species.txt");
  EXPECT_EQ(EntryEditor::PickFor("Caught")->field, kFishCaught);
}
