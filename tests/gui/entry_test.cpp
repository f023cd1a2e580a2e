// The entry editor driven through its controls, with the store's files checked on disk.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <memory>
#include <optional>
#include <pugixml.hpp>

#include "LogFixture.h"
#include "ScriptedHost.h"
#include "TestDir.h"
#include "astro/mDay.h"
#include "store/EntryLayout.h"
#include "store/LocationLayout.h"
#include "entries/fEntry.h"
#include "locations/cPicturePanel.h"
#include "store/cSQL.h"

using namespace entry;

namespace {

// Drives a real entry window with simulated keys and clicks, then compares the places a value can
// be: the text in a box, the window's working record and nembo.xml in the test directory. A test
// fills and starts the store with SetUpStore, builds the window with Open, acts through the click
// and typing helpers, and reads the results with Rec and Disk. The store has to be up before Open,
// and a reply for the scripted host has to be queued before the click that raises the question.
// Typed text reaches the record when its box is left and passes its check, and the file only on a
// save. PickListTest builds on the same fixture but does the setup and the opening in SetUp.
const QColor kOrange(255, 224, 192);

// GMT difference and DST are fixed at 10 and 0, so locations differ only in number, name and
// coordinates. An empty coordinate stands for one not filled in, while a text such as "abc" is
// filled in but is no number.
Location Place(int no, const char* name, const char* lat, const char* lon) {
  return MakeLocation(no, name, {{loc::kLocLatt, lat}, {loc::kLocLong, lon}, {loc::kLocGMT, "10"}, {loc::kLocDST, "0"}});
}

// A new entry starts with this text in both date boxes, and it is also the form in which dates are
// kept in the record, so one string serves for both comparisons.
QString Today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// GoogleTest builds a new fixture object for each test, so no window or directory carries over.
// SetUpStore is called by the tests themselves rather than from SetUp, because they need different
// entries and locations.
class EntryTest : public ::testing::Test {
 protected:
  // Declared before the window on purpose: members are destroyed in reverse order, so the window
  // goes before the directory its store files live in.
  TestDir dir;

  // Shipped data, with Sydney (complete) and Creek (no longitude) as locations.
  void SetUpStore(const QVector<LogEntry>& entries = {}, std::optional<QVector<Location>> locations = {}) {
    // The order counts. Shipped data goes in first, the test's own locations and entries are
    // written after it, and the store is started last so that it starts with them.
    dir.CopyData();
    // No argument gives the two default locations, whereas an empty vector that was passed in
    // gives a store with none. A plain vector could not tell these two cases apart.
    WriteLocations(dir, locations ? *locations
                                  : QVector<Location>{Place(1, "Sydney", "-33.87", "151.21"), Place(2, "Creek", "-33.5", "")});
    WriteLog(dir, entries);
    // A failed ASSERT_ returns from this helper only, not from the calling test. It also needs a
    // function returning void, which is why Open below uses EXPECT_ instead.
    ASSERT_EQ(dir.InitStore(), 0);
  }

  // Still set after a refused Open, so a test can inspect the record of a window that was never
  // shown.
  std::unique_ptr<fEntry> w;

  // Number 0 starts a new entry and any other number opens the stored entry with it. Returns false
  // when Prepare declines, which includes every delete request whatever the answer, so callers
  // that go on to use the controls assert the result.
  bool Open(int16_t number, bool del = false) {
    // A second Open in one test replaces the window. The new one reads its entry again, which is
    // how the tests check what was really stored.
    w = std::make_unique<fEntry>();
    if (!w->Prepare(number, del)) return false;
    w->show();
    w->activateWindow();
    // The focus checks depend on this wait: QApplication::focusWidget() is null until a window of
    // the application is active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    return true;
  }

  // The working record, not the file: it can be ahead of the disk after a box is left and behind
  // the screen while a box is still being typed in.
  QString Rec(int field) const { return w->WorkingRecord().Field(field); }

  // Entries on disk, each as its 37 field texts.
  std::vector<QStringList> Disk() const {
    // Parsed from the file again on each call, so two calls around a click can be compared.
    // Parsing it here, without the store, also keeps a value held only in the store's memory from
    // passing as saved.
    pugi::xml_document doc;
    const QByteArray bytes = dir.Read("nembo.xml");
    EXPECT_TRUE(doc.load_buffer(bytes.constData(), bytes.size()));
    std::vector<QStringList> out;
    for (pugi::xml_node n : doc.child("data").children("nembo")) {
      QStringList f;
      // Fields are taken by position, not by element name, so a field constant works as an index
      // only while the children stand in field order. An element without text still adds an empty
      // string and keeps the later positions right.
      for (pugi::xml_node c : n.children()) f << QString::fromUtf8(c.text().get());
      out.push_back(f);
    }
    return out;
  }

  // Types into a box the way a user does (replacing its text), then leaves it with Tab.
  void TypeAndLeave(QWidget* box, const QString& text) {
    // Moving the focus here already makes the previous box run its check. If that box fails it
    // takes the focus back.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);  // filtered boxes refuse it: clear below
    if (auto* e = qobject_cast<QLineEdit*>(box)) e->clear();
    if (auto* p = qobject_cast<QPlainTextEdit*>(box)) p->clear();
    QTest::keyClicks(box, text);
    // Leaving is what starts the check and the copy into the record, so the state after this call
    // is either a committed value or a held box.
    QTest::keyClick(box, Qt::Key_Tab);
  }

  void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
  void ClickLabel(QWidget* l) { QTest::mouseClick(l, Qt::LeftButton); }
  // Looks the button up by its group id. The ids are the numbers stored in the record: choosing
  // weather button 3 stores "3".
  QAbstractButton* Option(QButtonGroup* g, int i) { return g->button(i); }
  // Clicks the tab bar instead of setting the index, so that a box that fails its check has the
  // chance to refuse the switch as it would for a user.
  void ShowTab(int i) {
    QTabBar* bar = w->sstEntry->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
  }
};

}  // namespace

TEST_F(EntryTest, AddWithNoLocationsRefusesWithAMessage) {
  // An empty list is passed explicitly; leaving the argument out would bring in Sydney and Creek.
  SetUpStore({}, QVector<Location>{});
  EXPECT_FALSE(Open(0));
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(TestHost().messages[0].text, "You need to add some locations prior to adding log entries!");
  EXPECT_EQ(TestHost().messages[0].title, "No Locations Entered!");
  EXPECT_EQ(TestHost().messages[0].icon, MsgIcon::Information);
}

TEST_F(EntryTest, AddOpensWithDefaultsAndCleanCloseAddsNothing) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  EXPECT_EQ(w->sstEntry->currentIndex(), 0);
  EXPECT_TRUE(w->lblNote->isVisible());
  EXPECT_EQ(w->general->txtStart->text(), Today());
  EXPECT_EQ(w->general->txtEnd->text(), Today());
  EXPECT_EQ(w->general->txtTStart->text(), "06:00");
  EXPECT_EQ(w->general->txtTEnd->text(), "12:00");
  EXPECT_EQ(w->general->cboLocation->currentText(), "Sydney");
  EXPECT_EQ(QApplication::focusWidget(), w->general->txtStart);
  EXPECT_FALSE(w->cmdOK->isEnabled());
  // Filling in the defaults and the calculated times must not count as a change, or closing an
  // untouched window would ask about saving.
  EXPECT_FALSE(w->Changed());

  // The calculated boxes hold exactly what the day's almanac gives, in box and record.
  const DayTimes t = DayRiseSet("-33.87", "151.21", "10", "0", QDate::currentDate());
  // The expected values come from the same almanac functions, so this part proves that they reach
  // the right box and field. Fixed clock times are checked in the Sydney midwinter test.
  const DayMoon m = DayMoonPhase(QDate::currentDate());
  const std::pair<QLineEdit*, std::pair<int, QString>> calc[] = {
      {w->general->txtSunRise, {kSunRise, t.sunRise}},    {w->general->txtSunSet, {kSunSet, t.sunSet}},
      {w->general->txtMoonRise, {kMoonRise, t.moonRise}}, {w->general->txtMoonSet, {kMoonSet, t.moonSet}},
      {w->general->txtMajor1, {kMajor1, t.major1}},       {w->general->txtMajor2, {kMajor2, t.major2}},
      {w->general->txtMinor1, {kMinor1, t.minor1}},       {w->general->txtMinor2, {kMinor2, t.minor2}}};
  // Box and record are compared separately, because a value could be shown without being stored or
  // the other way round.
  for (const auto& [box, fv] : calc) {
    EXPECT_EQ(box->text(), fv.second) << box->objectName().toStdString();
    EXPECT_EQ(Rec(fv.first), fv.second) << box->objectName().toStdString();
  }
  EXPECT_EQ(w->general->txtMoon->text(), QString::number(m.percent));
  EXPECT_EQ(w->general->chkMoon->isChecked(), m.waxing);
  EXPECT_EQ(Rec(kMoonPhase), m.moonPhase);
  // The prediction is held as a number in the record and shown as the button with that id, hence
  // two checks of one value.
  EXPECT_EQ(Rec(kPrediction), QString::number(m.prediction));
  EXPECT_TRUE(w->general->optPrediction->button(m.prediction)->isChecked());
  EXPECT_EQ(Rec(kLocNo), "1");
  EXPECT_EQ(Rec(kStartDate), Today());
  EXPECT_EQ(Rec(kStartTime), "06:00");
  // A new entry carries number 0 until it is first saved; the next test finds 1 on disk after the
  // save.
  EXPECT_EQ(Rec(kNemboNo), "0");
  for (int f : {kTideStart, kWeather, kAirTemp, kTargetSpecies, kObbos, kPicture}) EXPECT_EQ(Rec(f), "");
  // A button group answers -1 when nothing is checked, which matches the empty fields above.
  for (QButtonGroup* g : {w->general->optTideSt, w->weather->optWeather, w->weather->optWindDir, w->general->optAction}) EXPECT_EQ(g->checkedId(), -1);

  Click(w->cmdCancel);
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_TRUE(Disk().empty());
}

// After the first save the window has to remember that its entry now exists. Otherwise the second
// click would add another one instead of replacing the 18 with 21.
TEST_F(EntryTest, SaveTwiceAddsOneEntryAndUpdatesIt) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  TypeAndLeave(w->weather->txtAirTemp, "18");
  EXPECT_TRUE(w->cmdOK->isEnabled());
  Click(w->cmdOK);
  EXPECT_FALSE(w->cmdOK->isEnabled());
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(Disk().size(), 1u);
  EXPECT_EQ(Disk()[0][kNemboNo], "1");
  EXPECT_EQ(Disk()[0][kAirTemp], "18");
  EXPECT_EQ(Disk()[0][kStartDate], Today());
  EXPECT_EQ(Disk()[0][kSunRise], Rec(kSunRise));

  TypeAndLeave(w->weather->txtAirTemp, "21");
  Click(w->cmdOK);
  ASSERT_EQ(Disk().size(), 1u);
  EXPECT_EQ(Disk()[0][kAirTemp], "21");
  // A save writes the full set of fields, empty ones included, which the lookup by position in
  // Disk relies on.
  EXPECT_EQ(Disk()[0].size(), kFieldCount);
}

TEST_F(EntryTest, SaveThenChangeThenCloseAnsweredNoKeepsTheFirstSave) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  TypeAndLeave(w->weather->txtPressure, "1015");
  Click(w->cmdOK);
  // An option goes into the record as soon as it is clicked, with no box to leave, so Save lights
  // again at once.
  Click(Option(w->general->optAction, 3));
  EXPECT_TRUE(w->cmdOK->isEnabled());
  // Queued first because the question is raised and answered while the click is being handled.
  TestHost().answers.push_back(MsgResult::No);
  Click(w->cmdCancel);
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(TestHost().messages[0].title, "Save Changes");
  EXPECT_EQ(TestHost().messages[0].text, "You have changed data in this screen.\r\nDo you want to save the changes?");
  EXPECT_EQ(TestHost().messages[0].buttons, MsgButtons::YesNo);
  EXPECT_FALSE(w->isVisible());
  ASSERT_EQ(Disk().size(), 1u);
  // The 1015 belongs to the first save and stays; only the action chosen after it is dropped by
  // No.
  EXPECT_EQ(Disk()[0][kPressure], "1015");
  EXPECT_EQ(Disk()[0][kFishAction], "");
}

TEST_F(EntryTest, CloseAnsweredYesSavesAndTitleBarCloseDiscards) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  TypeAndLeave(w->weather->txtWaterTemp, "12");
  TestHost().answers.push_back(MsgResult::Yes);
  Click(w->cmdCancel);
  ASSERT_EQ(Disk().size(), 1u);
  EXPECT_EQ(Disk()[0][kWaterTemp], "12");

  // The entry just saved received number 1, so it can be opened again under that number.
  ASSERT_TRUE(Open(1));
  TypeAndLeave(w->weather->txtWaterTemp, "15");
  TestHost().messages.clear();
  // Closing through the window frame takes another path than cmdCancel: no question, and the 15
  // typed a moment ago is dropped while the file keeps 12.
  w->close();
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_EQ(Disk()[0][kWaterTemp], "12");
}

TEST_F(EntryTest, DeleteAskedAndAnswered) {
  // Phase and periods are filled in so that opening has nothing to calculate. The same set of
  // values recurs in later tests for that reason.
  SetUpStore({MakeEntry(1, {{kStartDate, "2004-03-05"}, {kEndDate, "2004-03-05"}, {kLocNo, "1"}, {kMoonPhase, "20"},
                       {kMajor1, "01:00"}, {kMajor2, "13:00"}, {kMinor1, "07:00"}, {kMinor2, "19:00"}})});
  // No and Cancel must have the same effect, so both run on the same entry; the file still holding
  // it after the first round is what makes the second one possible.
  for (MsgResult a : {MsgResult::No, MsgResult::Cancel}) {
    TestHost().messages.clear();
    TestHost().answers.push_back(a);
    EXPECT_FALSE(Open(1, true));
    EXPECT_TRUE(w->WorkingRecord().IsNull()) << "the working record is dropped";
    ASSERT_EQ(TestHost().messages.size(), 1u);
    EXPECT_EQ(TestHost().messages[0].text, "Are you sure you want to delete this record from the log?");
    EXPECT_EQ(TestHost().messages[0].title, "Delete Record?");
    EXPECT_EQ(TestHost().messages[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(TestHost().messages[0].defaultButton, MsgResult::Cancel);
    EXPECT_EQ(Disk().size(), 1u);
  }
  TestHost().answers.push_back(MsgResult::Yes);
  // Open is false here too. A delete finishes inside Prepare, and there is no window to show
  // whichever answer is given.
  EXPECT_FALSE(Open(1, true));
  EXPECT_TRUE(Disk().empty());
}

TEST_F(EntryTest, EditOpensCleanAndShowsStoredValuesAsTheyAre) {
  // Several values are ones the editor would not write itself, such as weather 9, a minor period
  // of ":" and a moonrise of "never". The entry uses Creek, which has no longitude, so any
  // calculation on opening would show up as a missing-data message.
  SetUpStore({MakeEntry(1, {{kStartDate, "2004-03-05"}, {kEndDate, "2004-03-06"}, {kStartTime, "05:30"},
                       {kLocNo, "2"},        {kTideStart, "3"},  {kWeather, "9"},       {kWindDir, "7"},
                       {kSunRise, "06:11"},  {kSunSet, "19:01"}, {kMoonRise, "never"},  {kMoonSet, "sets"},
                       {kMoonPhase, "-45"},  {kPrediction, "2"}, {kMajor1, "01:00"},    {kMajor2, "13:00"},
                       {kMinor1, "07:00"},   {kMinor2, ":"},     {kTargetSpecies, "Bass~CL~Trout"},
                       {kPressure, "1015 rising fast"}})});
  const auto before = Disk();
  ASSERT_TRUE(Open(1));
  EXPECT_FALSE(w->cmdOK->isEnabled());
  EXPECT_EQ(w->general->cboLocation->currentText(), "Creek");
  EXPECT_EQ(w->general->optTideSt->checkedId(), 3);
  EXPECT_EQ(w->weather->optWeather->checkedId(), -1) << "a hand-edited 9 selects nothing";
  EXPECT_EQ(w->weather->optWindDir->checkedId(), 7);
  EXPECT_EQ(w->general->optPrediction->checkedId(), 2);
  EXPECT_EQ(w->general->txtSunRise->text(), "06:11");
  EXPECT_EQ(w->general->txtMoonRise->text(), "never");
  EXPECT_EQ(w->general->txtMinor2->text(), ":");
  // The sign of the stored phase carries the direction and the digits the lit share: -45 is shown
  // as 45 with the waxing box left unticked.
  EXPECT_EQ(w->general->txtMoon->text(), "45");
  EXPECT_FALSE(w->general->chkMoon->isChecked());
  // Line breaks are kept as ~CL~ in the record, so "Bass~CL~Trout" becomes two lines in the box.
  EXPECT_EQ(w->comments->txtTarget->toPlainText(), "Bass\nTrout");
  EXPECT_EQ(w->weather->txtPressure->text(), "1015 rising fast");
  // Opening must not tidy the record. The 9 that selects no button is still "9" here and would
  // survive a save.
  for (int f = 0; f < kFieldCount; ++f) EXPECT_EQ(Rec(f), before[0][f]) << kFieldNames[f];
  // No location data is asked for when nothing needs calculating.
  EXPECT_TRUE(TestHost().messages.empty());

  // Clicking the option already selected changes nothing.
  Click(Option(w->general->optTideSt, 3));
  EXPECT_FALSE(w->Changed());
  Click(w->cmdCancel);
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_EQ(Disk(), before);
}

TEST_F(EntryTest, EmptyPhaseAndPeriodsAreCalculatedOnOpeningButNotStored) {
  // With phase and periods left empty, opening has to work them out for display, yet the file must
  // stay as it was unless the user changes something.
  SetUpStore({MakeEntry(1, {{kStartDate, "2000-06-21"}, {kEndDate, "2000-06-21"}, {kLocNo, "1"}})});
  ASSERT_TRUE(Open(1));
  const DayMoon m = DayMoonPhase(QDate(2000, 6, 21));
  EXPECT_EQ(w->general->txtMoon->text(), QString::number(m.percent));
  EXPECT_EQ(Rec(kMoonPhase), m.moonPhase);
  EXPECT_EQ(w->general->txtSunRise->text(), "07:00");
  // Values filled in by the calculation are in boxes and record but do not count as a change, so
  // Close asks nothing.
  EXPECT_FALSE(w->cmdOK->isEnabled());
  Click(w->cmdCancel);
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_EQ(Disk()[0][kMoonPhase], "");
  EXPECT_EQ(Disk()[0][kSunRise], "");
}

// Fixed clock times for one known day pin down the calculation itself, with Sydney's coordinates,
// GMT difference 10 and no daylight saving.
TEST_F(EntryTest, SydneyMidwinterSunTimesAndRecalculationOnDateChange) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  TypeAndLeave(w->general->txtStart, "2000-06-21");
  EXPECT_EQ(w->general->txtStart->text(), "2000-06-21");
  EXPECT_EQ(w->general->txtSunRise->text(), "07:00");
  EXPECT_EQ(w->general->txtSunSet->text(), "16:54");
  EXPECT_EQ(Rec(kSunRise), "07:00");
  EXPECT_EQ(Rec(kSunSet), "16:54");
  const DayMoon m = DayMoonPhase(QDate(2000, 6, 21));
  EXPECT_EQ(Rec(kMoonPhase), m.moonPhase);
  EXPECT_EQ(Rec(kPrediction), QString::number(m.prediction));
  Click(w->cmdOK);
  ASSERT_EQ(Disk().size(), 1u);
  EXPECT_EQ(Disk()[0][kSunRise], "07:00");
  EXPECT_EQ(Disk()[0][kSunSet], "16:54");
  EXPECT_EQ(Disk()[0][kStartDate], "2000-06-21");
  // The end date follows the start only when it would otherwise fall before it. Here it is today,
  // long after 2000-06-21.
  EXPECT_EQ(Disk()[0][kEndDate], Today()) << "an earlier start leaves the end date alone";
}

TEST_F(EntryTest, LocationWithoutLongitudeGivesTheMissingDataMessage) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  // Gives the times of a fixed day first, so that there is something definite to find unchanged
  // after the switch to Creek.
  TypeAndLeave(w->general->txtStart, "2000-06-21");
  const QString sunRise = w->general->txtSunRise->text(), major = w->general->txtMajor1->text();
  TestHost().messages.clear();

  w->general->cboLocation->setFocus();
  ASSERT_EQ(w->general->cboLocation->currentIndex(), 0);
  QTest::keyClick(w->general->cboLocation, Qt::Key_Down);  // the next location, as the arrow key picks it
  ASSERT_EQ(w->general->cboLocation->currentIndex(), 1);
  QTest::keyClick(w->general->cboLocation, Qt::Key_Tab);
  // Exactly one message for the arrow key and the Tab together: a choice that has already been
  // handled is not reported again on leaving.
  ASSERT_EQ(TestHost().CountTitled("Location Data Missing"), 1);
  const MessageCall& msg = TestHost().messages[0];
  EXPECT_EQ(msg.text,
            "Required information for the location is missing:\r\nto calculate sun/moon times, you need to fill in "
            "the\r\nlatitude, longitude and GMT difference");
  EXPECT_EQ(msg.icon, MsgIcon::Information);
  // The choice of location is kept even though nothing can be calculated for it.
  EXPECT_EQ(Rec(kLocNo), "2");
  EXPECT_EQ(w->general->txtSunRise->text(), sunRise);
  EXPECT_EQ(w->general->txtMajor1->text(), major);
  EXPECT_TRUE(w->Changed());

  // Changing the date there: the phase moves on, the times stay.
  TestHost().messages.clear();
  TypeAndLeave(w->general->txtStart, "2000-07-05");
  EXPECT_EQ(TestHost().CountTitled("Location Data Missing"), 1);
  // The phase depends on the date alone, so it can be updated without coordinates. Sun and moon
  // times cannot, and they keep their earlier values instead of going blank.
  EXPECT_EQ(Rec(kMoonPhase), DayMoonPhase(QDate(2000, 7, 5)).moonPhase);
  EXPECT_EQ(w->general->txtSunRise->text(), sunRise);
  EXPECT_EQ(Rec(kSunRise), sunRise);
}

TEST_F(EntryTest, CoordinatesThatAreNotNumbersAreReportedAndTheEditorStaysUsable) {
  // "abc" gets past the test for missing data because it is filled in, and then fails when it is
  // needed as a number. That gives an error report naming the routine, not the missing-data
  // message.
  SetUpStore({}, QVector<Location>{Place(1, "Bad", "abc", "151")});
  ASSERT_TRUE(Open(0));
  ASSERT_GE(TestHost().CountTitled("Nembo Error"), 1);
  EXPECT_TRUE(TestHost().messages[0].text.contains("fEntry.DoRiseSet"));
  TypeAndLeave(w->weather->txtAirTemp, "20");
  Click(w->cmdOK);
  ASSERT_EQ(Disk().size(), 1u);
  EXPECT_EQ(Disk()[0][kAirTemp], "20");
}

TEST_F(EntryTest, LocationNotInTheListBeepsAndHoldsTheFocus) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  w->general->cboLocation->setFocus();
  // Selecting the text first makes the typed name replace "Sydney" instead of being added to it.
  w->general->cboLocation->lineEdit()->selectAll();
  QTest::keyClicks(w->general->cboLocation, "Nowhere");
  // Beeps are counted from here, so only those caused by leaving the box matter.
  const int beeps = TestHost().beeps;
  QTest::keyClick(w->general->cboLocation, Qt::Key_Tab);
  EXPECT_EQ(TestHost().beeps, beeps + 1);
  EXPECT_EQ(QApplication::focusWidget(), w->general->cboLocation);
  Click(w->cmdCancel);
  EXPECT_TRUE(w->isVisible()) << "Close does nothing while the location box fails";
  // The rejected name never reaches the record, which still points to Sydney.
  EXPECT_EQ(Rec(kLocNo), "1");

  // A name typed in another case is that location.
  w->general->cboLocation->lineEdit()->selectAll();
  QTest::keyClicks(w->general->cboLocation, "creek");
  QTest::keyClick(w->general->cboLocation, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), w->general->cboLocation);
  // The box takes over the spelling from the list, and the record stores the location's number
  // rather than the typed name.
  EXPECT_EQ(w->general->cboLocation->currentText(), "Creek");
  EXPECT_EQ(Rec(kLocNo), "2");
}

TEST_F(EntryTest, ChoosingAnotherLocationLightsSaveAndSaveStoresIt) {
  SetUpStore({MakeEntry(1, {{kStartDate, "2004-03-05"}, {kEndDate, "2004-03-05"}, {kLocNo, "1"}, {kMoonPhase, "20"},
                            {kMajor1, "01:00"}, {kMajor2, "13:00"}, {kMinor1, "07:00"}, {kMinor2, "19:00"}})});
  // Save follows the arrow keys here before the box is left, by comparing the shown location with
  // the stored one: Creek lights it, and going back up to Sydney puts it out.
  ASSERT_TRUE(Open(1));
  QComboBox* box = w->general->cboLocation;
  QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
  QTest::keyClick(box, Qt::Key_Down);
  ASSERT_EQ(box->currentText(), "Creek");
  EXPECT_TRUE(w->cmdOK->isEnabled());
  QTest::keyClick(box, Qt::Key_Up);
  EXPECT_FALSE(w->cmdOK->isEnabled()) << "back on the stored location";
  QTest::keyClick(box, Qt::Key_Down);
  // The focus is still in the location box, so this click has to commit the choice before it
  // saves.
  Click(w->cmdOK);
  EXPECT_EQ(Disk()[0][kLocNo], "2");
  EXPECT_FALSE(w->cmdOK->isEnabled());
  EXPECT_FALSE(w->Changed());
}

TEST_F(EntryTest, MouseWheelChangesTheLocationOnlyWhileTheBoxHasTheFocus) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  // An angle of -120 is one notch of a standard wheel, turned towards the user, which moves one
  // item down the list. The event is sent straight to the box, so it arrives there even when
  // another control has the focus.
  auto wheel = [this] {
    const QPoint c = w->general->cboLocation->rect().center();
    QWheelEvent e(c, w->general->cboLocation->mapToGlobal(c), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->general->cboLocation, &e);
  };
  // Passing over the box: what it shows stays what the record holds.
  w->general->txtTideHighHt->setFocus();
  wheel();
  EXPECT_EQ(w->general->cboLocation->currentText(), "Sydney");
  EXPECT_EQ(Rec(kLocNo), "1");
  // In the box, the wheel chooses and leaving commits.
  w->general->cboLocation->setFocus();
  wheel();
  EXPECT_EQ(w->general->cboLocation->currentText(), "Creek");
  QTest::keyClick(w->general->cboLocation, Qt::Key_Tab);
  EXPECT_EQ(Rec(kLocNo), "2");
}

TEST_F(EntryTest, EntryWhoseLocationIsGoneOpensWithNoneSelected) {
  // The store holds locations 1 and 2 only, so 7 matches nothing.
  SetUpStore({MakeEntry(1, {{kStartDate, "2004-03-05"}, {kEndDate, "2004-03-05"}, {kLocNo, "7"}, {kMoonPhase, "20"},
                       {kMajor1, "01:00"}, {kMajor2, "13:00"}, {kMinor1, "07:00"}, {kMinor2, "19:00"}})});
  ASSERT_TRUE(Open(1));
  EXPECT_EQ(TestHost().CountTitled("Location Not Found"), 1);
  EXPECT_EQ(w->general->cboLocation->currentIndex(), -1);
  // The unknown number stays in the record until the user picks a location, so opening and closing
  // the entry does not lose it.
  EXPECT_EQ(Rec(kLocNo), "7");
  EXPECT_FALSE(w->cmdOK->isEnabled());
  // The box cannot be left empty; choosing one stores it and calculates for it.
  w->general->cboLocation->setFocus();
  QTest::keyClick(w->general->cboLocation, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w->general->cboLocation);
  QTest::keyClicks(w->general->cboLocation, "Sydney");
  QTest::keyClick(w->general->cboLocation, Qt::Key_Tab);
  EXPECT_EQ(Rec(kLocNo), "1");
  // The calculation uses the entry's own start date, 2004-03-05, not today's.
  EXPECT_EQ(w->general->txtSunRise->text(), DayRiseSet("-33.87", "151.21", "10", "0", QDate(2004, 3, 5)).sunRise);
  EXPECT_TRUE(w->cmdOK->isEnabled());
}

TEST_F(EntryTest, WaningMoonOf45PercentReopensUnticked) {
  // A day whose moon is 45 % lit and waning.
  QDate day(2000, 1, 1);
  // Searches for a suitable day instead of fixing one, so the test does not depend on a particular
  // calendar date. The loop ends at 2003 if none is found, and the assertion below turns that into
  // a clear failure.
  for (; day.year() < 2003; day = day.addDays(1)) {
    const DayMoon m = DayMoonPhase(day);
    if (m.percent == 45 && !m.waxing) break;
  }
  ASSERT_LT(day.year(), 2003);
  SetUpStore();
  ASSERT_TRUE(Open(0));
  TypeAndLeave(w->general->txtStart, day.toString("yyyy-MM-dd"));
  EXPECT_EQ(w->general->txtMoon->text(), "45");
  EXPECT_FALSE(w->general->chkMoon->isChecked());
  EXPECT_EQ(Rec(kMoonPhase), "-45");
  Click(w->cmdOK);
  ASSERT_EQ(Disk().size(), 1u);
  EXPECT_EQ(Disk()[0][kMoonPhase], "-45");
  // The entry is saved, so this closes without a question and needs no queued answer.
  Click(w->cmdCancel);

  ASSERT_TRUE(Open(1));
  EXPECT_EQ(w->general->txtMoon->text(), "45");
  EXPECT_FALSE(w->general->chkMoon->isChecked());
  // The whole round trip: 45 and unticked become -45 on disk and come back as 45 and unticked,
  // without the reopened entry counting as changed.
  EXPECT_EQ(Rec(kMoonPhase), "-45");
  EXPECT_FALSE(w->cmdOK->isEnabled());
}

TEST_F(EntryTest, WeatherTabFocusesTheLastWeatherChoice) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  ShowTab(1);
  EXPECT_FALSE(w->lblNote->isVisible());
  // With no weather chosen yet, the first button gets the focus. Once button 3 has been clicked,
  // coming back to the tab goes to that one.
  EXPECT_EQ(QApplication::focusWidget(), Option(w->weather->optWeather, 0));
  Click(Option(w->weather->optWeather, 3));
  EXPECT_EQ(Rec(kWeather), "3");
  ShowTab(2);
  EXPECT_EQ(QApplication::focusWidget(), w->comments->txtTarget);
  ShowTab(3);
  // The picture tab hands the focus to Close.
  EXPECT_EQ(QApplication::focusWidget(), w->cmdCancel);
  ShowTab(0);
  EXPECT_TRUE(w->lblNote->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), w->general->txtStart);
  ShowTab(1);
  EXPECT_EQ(QApplication::focusWidget(), Option(w->weather->optWeather, 3));
  EXPECT_EQ(w->weather->LastWeather(), 3);
}

// The cases build on one another. A start of 2004-03-10 after an end of 2004-03-05 pulls the end
// up to the 10th, the start then goes back to the 5th and leaves the end at the 10th, and an end
// of 2004-03-01 is raised to the start. Changing the order changes the expected texts.
TEST_F(EntryTest, DateBoxCases) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  struct Case {
    const char* box;  // "s" start, "e" end
    const char* typed;
    const char* start;  // expected box texts after leaving
    // Null means the end date is not compared. The first cases use it because the end date still
    // holds today's date.
    const char* end;
    // A held box keeps the focus, turns orange, beeps once and leaves the record as it was.
    bool held;
  };
  const Case cases[] = {
      {"s", "2004-3-5", "2004-03-05", nullptr, false},
      {"s", "2004-02-30", "2004-02-30", nullptr, true},
      {"s", "2004-03-01", "2004-03-01", nullptr, false},
      {"e", "2004-03-05", "2004-03-01", "2004-03-05", false},
      {"s", "2004-03-10", "2004-03-10", "2004-03-10", false},
      {"s", "2004-03-05", "2004-03-05", "2004-03-10", false},
      {"e", "2004-03-01", "2004-03-05", "2004-03-05", false},
      {"e", "2004.3.9", "2004-03-05", "2004-03-09", false},
      {"s", "2004a-03/-0x6", "2004-03-06", "2004-03-09", false},  // letters and "/" never reach the box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    QLineEdit* box = *c.box == 's' ? w->general->txtStart : w->general->txtEnd;
    // Read before typing, so that a rejected date can be shown to have left the record alone.
    const QString before = *c.box == 's' ? Rec(kStartDate) : Rec(kEndDate);
    const int beeps = TestHost().beeps;
    TypeAndLeave(box, c.typed);
    EXPECT_EQ(w->general->txtStart->text(), c.start);
    if (c.end) {
      EXPECT_EQ(w->general->txtEnd->text(), c.end);
    }
    if (c.held) {
      EXPECT_EQ(QApplication::focusWidget(), box);
      EXPECT_EQ(box->palette().color(QPalette::Base), kOrange);
      EXPECT_EQ(TestHost().beeps, beeps + 1);
      EXPECT_EQ(*c.box == 's' ? Rec(kStartDate) : Rec(kEndDate), before);
    } else {
      EXPECT_NE(QApplication::focusWidget(), box);
      EXPECT_NE(box->palette().color(QPalette::Base), kOrange);
      // After an accepted date both pairs are compared, since one box can move the other.
      EXPECT_EQ(Rec(kStartDate), w->general->txtStart->text());
      EXPECT_EQ(Rec(kEndDate), w->general->txtEnd->text());
    }
  }
  // A pasted text goes past the filter and is checked on leaving like a typed one.
  w->general->txtEnd->setFocus();
  w->general->txtEnd->setText("5th March");
  QTest::keyClick(w->general->txtEnd, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w->general->txtEnd);
  EXPECT_EQ(Rec(kEndDate), "2004-03-09");
}

TEST_F(EntryTest, TimeBoxCases) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  struct Case {
    const char* typed;
    const char* shown;
    bool held;
  };
  // Four digits without a colon are split into hours and minutes, and single digits are padded, so
  // "0630" becomes 06:30 and "6:5" becomes 06:05. Three digits are refused. Hours end at 23 and
  // minutes at 59, while a lone ":" and an empty box pass as no time. The last case must be an
  // accepted one, or the box would hold the focus against the next box in the loop.
  const Case cases[] = {
      {"630", "630", true},     {"0630", "06:30", false}, {"6:5", "06:05", false},  {"24:00", "24:00", true},
      {"12:60", "12:60", true}, {"23:59", "23:59", false}, {":", ":", false},        {"", "", false},
      {"ab7:1x5", "07:15", false},  // letters never reach a time box
  };
  // Three boxes from different groups on the tab, to show that the rules are shared and that each
  // box writes its own field.
  for (QLineEdit* box : {w->general->txtTStart, w->general->txtTideLow, w->general->txtMoonSet}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(box->objectName().toStdString() + " " + c.typed);
      const int beeps = TestHost().beeps;
      const QString field = box == w->general->txtTStart ? Rec(kStartTime) : box == w->general->txtTideLow ? Rec(kLowTide) : Rec(kMoonSet);
      TypeAndLeave(box, c.typed);
      EXPECT_EQ(box->text(), c.shown);
      const QString now = box == w->general->txtTStart ? Rec(kStartTime) : box == w->general->txtTideLow ? Rec(kLowTide) : Rec(kMoonSet);
      // Comparing two truth values checks both directions at once: a held box must have the focus
      // and an accepted one must have lost it.
      EXPECT_EQ(QApplication::focusWidget() == box, c.held);
      EXPECT_EQ(box->palette().color(QPalette::Base) == kOrange, c.held);
      EXPECT_EQ(TestHost().beeps, beeps + (c.held ? 1 : 0));
      EXPECT_EQ(now, c.held ? field : QString::fromLatin1(c.shown));
    }
  }
  // A refused time is signalled by colour and beep alone; a message box would mean the check
  // itself had broken down.
  EXPECT_TRUE(TestHost().messages.empty());
  // The words the calculation writes pass unchanged.
  for (const char* word : {"never", "rises", "sets"}) {
    w->general->txtSunRise->setFocus();
    // Set directly, because letters typed at the keyboard would be filtered out.
    w->general->txtSunRise->setText(word);
    QTest::keyClick(w->general->txtSunRise, Qt::Key_Tab);
    EXPECT_EQ(Rec(kSunRise), word);
  }
}

TEST_F(EntryTest, TimeWithAnEmptyPartIsAReportedFailureAndHoldsEverything) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  // Without this change Save would be disabled, and the click on it further down would prove
  // nothing about the failing box.
  TypeAndLeave(w->weather->txtAirTemp, "9");  // Save enabled
  // A colon with nothing after it is treated differently from a plain wrong time such as 12:60:
  // the check breaks off with an error that is shown and written to Nembo.log. The box is held all
  // the same, and the record keeps the default 12:00.
  TypeAndLeave(w->general->txtTEnd, "12:");
  EXPECT_EQ(QApplication::focusWidget(), w->general->txtTEnd);
  EXPECT_EQ(w->general->txtTEnd->palette().color(QPalette::Base), kOrange);
  ASSERT_EQ(TestHost().CountTitled("Nembo Error"), 1);
  EXPECT_TRUE(TestHost().messages[0].text.contains("fEntry.CheckTimeFormat"));
  EXPECT_TRUE(dir.Read("Nembo.log").contains("CheckTimeFormat"));
  EXPECT_EQ(Rec(kEndTime), "12:00");

  // While the box fails, no button, tab or option does anything.
  TestHost().messages.clear();
  Click(Option(w->general->optAction, 1));
  EXPECT_EQ(Rec(kFishAction), "");
  ShowTab(1);
  EXPECT_EQ(w->sstEntry->currentIndex(), 0);
  Click(w->cmdOK);
  Click(w->cmdCancel);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), w->general->txtTEnd);
  EXPECT_TRUE(Disk().empty());

  // Fixed, the box lets go and the normal colour returns.
  w->general->txtTEnd->setText("1230");
  // A single click does it all: the box is left, "1230" is checked and becomes 12:30, and the
  // entry is saved.
  Click(w->cmdOK);
  EXPECT_EQ(w->general->txtTEnd->text(), "12:30");
  EXPECT_NE(w->general->txtTEnd->palette().color(QPalette::Base), kOrange);
  ASSERT_EQ(Disk().size(), 1u);
  EXPECT_EQ(Disk()[0][kEndTime], "12:30");
}

TEST_F(EntryTest, DateStepLabels) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  TypeAndLeave(w->general->txtStart, "2004-03-05");
  TypeAndLeave(w->general->txtEnd, "2004-03-05");
  // Parks the focus in a neutral box, so that each click on a label can be shown to leave it
  // there.
  w->general->txtTideHighHt->setFocus();
  struct Case {
    QWidget* label;
    const char* start;
    const char* end;
  };
  // Each row starts where the one before it ended, from 2004-03-05 in both boxes. The third row
  // moves the end to the 7th, which leaves room for the start to step back without touching it.
  const Case cases[] = {
      {w->general->lblStPlus, "2004-03-06", "2004-03-06"},   // carries the end date along
      {w->general->lblEndMinus, "2004-03-06", "2004-03-06"},  // cannot go below the start
      {w->general->lblEndPlus, "2004-03-06", "2004-03-07"},
      {w->general->lblStMinus, "2004-03-05", "2004-03-07"},
      {w->general->lblStMinus, "2004-03-04", "2004-03-07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label->objectName().toStdString());
    ClickLabel(c.label);
    EXPECT_EQ(w->general->txtStart->text(), c.start);
    EXPECT_EQ(w->general->txtEnd->text(), c.end);
    EXPECT_EQ(Rec(kStartDate), c.start);
    EXPECT_EQ(Rec(kEndDate), c.end);
    EXPECT_EQ(QApplication::focusWidget(), w->general->txtTideHighHt) << "a label takes no focus";
  }
  EXPECT_EQ(Rec(kMoonPhase), DayMoonPhase(QDate(2004, 3, 4)).moonPhase) << "a stepped start recalculates";

  // A box that holds no date: the step is a reported failure and leaves the box alone.
  w->general->txtStart->setFocus();
  w->general->txtStart->setText("2004-02-30");
  // The text "2004-02-30" cannot be stepped because it is no calendar day. The report names the
  // label's routine, not a box check.
  ClickLabel(w->general->lblStPlus);
  ASSERT_EQ(TestHost().CountTitled("Nembo Error"), 1);
  EXPECT_TRUE(TestHost().messages[0].text.contains("fEntry.lblStPlus_Click"));
  EXPECT_EQ(w->general->txtStart->text(), "2004-02-30");
}

TEST_F(EntryTest, CommentBoxesStoreLineBreaksEncoded) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  ShowTab(2);
  QTest::keyClicks(w->comments->txtTarget, "x");  // the change flag is set at once, before leaving
  EXPECT_TRUE(w->cmdOK->isEnabled());
  // Save lights with the first letter, but the record is filled only when the box is left. The tab
  // switch below does that for the "x".
  EXPECT_EQ(Rec(kTargetSpecies), "");
  ShowTab(1);
  w->weather->txtObbos->setFocus();
  QTest::keyClicks(w->weather->txtObbos, "a");
  QTest::keyClick(w->weather->txtObbos, Qt::Key_Return);
  QTest::keyClicks(w->weather->txtObbos, "b");
  QTest::keyClick(w->weather->txtObbos, Qt::Key_Tab);
  EXPECT_EQ(Rec(kObbos), "a~CL~b");
  EXPECT_EQ(Rec(kTargetSpecies), "x");
  // Typing stops at the limit, a line break counting as two characters.
  w->weather->txtObbos->setFocus();
  w->weather->txtObbos->clear();
  QTest::keyClicks(w->weather->txtObbos, QString(499, QLatin1Char('y')));
  QTest::keyClick(w->weather->txtObbos, Qt::Key_Return);
  // 499 letters plus a break counted as two would make 501, so the break is refused. One more
  // letter still fits, so of "zz" only the first goes in.
  EXPECT_EQ(w->weather->txtObbos->toPlainText(), QString(499, QLatin1Char('y')));
  QTest::keyClicks(w->weather->txtObbos, "zz");
  EXPECT_EQ(w->weather->txtObbos->toPlainText(), QString(499, QLatin1Char('y')) + "z");
  Click(w->cmdOK);
  // 499 y and one z: a full box is stored without loss.
  EXPECT_EQ(Disk()[0][kObbos].size(), 500);
  EXPECT_EQ(Disk()[0][kTargetSpecies], "x");
}

TEST_F(EntryTest, PasteIntoACommentBoxIsCutToTheLimitAtTheCursor) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  ShowTab(1);
  QPlainTextEdit* box = w->weather->txtObbos;
  box->setFocus();
  QTest::keyClicks(box, "ab");
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClicks(box, "cd");
  QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(box, Qt::Key_Right);
  // The cursor now stands after "ab", so the paste lands in the middle and the text behind it must
  // be kept.
  QTest::keyClick(box, Qt::Key_Right);
  // 6 counted so far; of the pasted text only what brings the count to 500 stays, each line
  // break counting two.
  QApplication::clipboard()->setText(QString(10, 'x') + "\n" + QString(2000, 'y') + "\nzzz");
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  // 6 of 500 are used, leaving 494. The ten x and a break take 12, so 482 y fit and the rest of
  // the clipboard is dropped.
  const QString kept = "ab" + QString(10, 'x') + "\n" + QString(482, 'y');
  EXPECT_EQ(box->toPlainText(), kept + "\ncd");
  // Document positions count a break as one, so the cursor is at 2 + 10 + 1 + 482 = 495, just
  // before the break that leads to "cd".
  EXPECT_EQ(box->textCursor().position(), kept.size()) << "the cursor stays at the end of what was kept";
  QTest::keyClick(box, Qt::Key_Tab);
  EXPECT_EQ(Rec(kObbos), QString(kept).replace("\n", "~CL~") + "~CL~cd");

  // A character of two UTF-16 units that only half fits goes whole, not half of it.
  box->setFocus();
  box->clear();
  QTest::keyClicks(box, QString(499, 'y'));
  // One visible character but two units: 499 + 2 is 501. Keeping the first unit would leave half a
  // surrogate pair, which is no valid text.
  QApplication::clipboard()->setText(QString::fromUtf8("\xF0\x9F\x90\x9F"));  // a fish
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(box->toPlainText(), QString(499, 'y'));
}

// ---- pick lists

class PickListTest : public EntryTest {
 protected:
  void SetUp() override {
    SetUpStore();
    // Unsorted, with an empty line, a name in lower case and no final line break, so that reading,
    // dropping and sorting all have something to do. A test can write another list later, since
    // the file is read when its label is clicked.
    dir.Write("Species.txt", "Trout\r\n\r\nBass\r\nbream");
    // Leaves one list without a file, for the tests of a missing list and of its edit label.
    QFile::remove(dir.File("Methods.txt"));
    ASSERT_TRUE(Open(0));
    ShowTab(2);
  }
  QStringList Items() const {
    QStringList s;
    for (int i = 0; i < w->comments->lstList->count(); ++i) s << w->comments->lstList->item(i)->text();
    return s;
  }
  void Choose(const QStringList& items) {
    for (const QString& t : items) {
      // The match is exact and has to be unique, so a wrong or repeated name stops here instead of
      // clicking some other row.
      const auto found = w->comments->lstList->findItems(t, Qt::MatchExactly);
      ASSERT_EQ(found.size(), 1);
      // Rows are drawn in the list's viewport, and visualItemRect gives positions relative to it.
      // Each click adds a row to the selection, so several items can be chosen in turn.
      QTest::mouseClick(w->comments->lstList->viewport(), Qt::LeftButton, {}, w->comments->lstList->visualItemRect(found[0]).center());
    }
  }
  // The list closes when anything else takes the focus; here a click into another box.
  void LeaveList() { QTest::mouseClick(w->comments->txtMethods->viewport(), Qt::LeftButton); }
};

TEST_F(PickListTest, ListIsReadSortedAndAppendsChosenItems) {
  ClickLabel(w->comments->lblDDTarget);
  ASSERT_TRUE(w->comments->lstList->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), w->comments->lstList);
  EXPECT_EQ(w->comments->PickTarget(), "Targets");
  // Sorting ignores case: by plain character codes "bream" would come after "Trout".
  EXPECT_EQ(Items(), (QStringList{"Bass", "bream", "Trout"}));
  EXPECT_EQ(w->comments->lstList->currentRow(), 0);
  // Just below its label.
  const QPoint below = w->comments->lblDDTarget->mapTo(w->comments->lstList->parentWidget(), QPoint(0, w->comments->lblDDTarget->height()));
  EXPECT_NEAR(w->comments->lstList->y(), below.y() + 3, 1);

  // Clicked in reverse on purpose. The items are appended in list order, not in the order of the
  // clicks.
  Choose({"Trout", "Bass"});
  LeaveList();
  EXPECT_FALSE(w->comments->lstList->isVisible());
  EXPECT_EQ(w->comments->txtTarget->toPlainText(), "Bass\nTrout");
  EXPECT_EQ(Rec(kTargetSpecies), "Bass~CL~Trout");
  EXPECT_TRUE(w->cmdOK->isEnabled());
  Click(w->cmdOK);
  ASSERT_EQ(Disk().size(), 1u);
  EXPECT_EQ(Disk()[0][kTargetSpecies], "Bass~CL~Trout");

  w->comments->txtCaught->setFocus();
  // Save is grey after the last click on it, and a disabled button takes no focus, so the list
  // would not close when it is clicked.
  QTest::keyClicks(w->comments->txtCaught, "Carp");  // Save enabled again
  ClickLabel(w->comments->lblDDTarget);
  Choose({"Bass", "Trout"});
  Click(w->cmdOK);  // Save takes the focus: the items go in and are saved at once
  // Items already in the box are added again; the list does not look for duplicates.
  EXPECT_EQ(w->comments->txtTarget->toPlainText(), "Bass\nTrout\nBass\nTrout");
  EXPECT_EQ(Disk()[0][kTargetSpecies], "Bass~CL~Trout~CL~Bass~CL~Trout");
}

TEST_F(PickListTest, TextEndingInALineBreakGetsNoEmptyLine) {
  QTest::mouseClick(w->comments->txtBait->viewport(), Qt::LeftButton);
  QTest::keyClicks(w->comments->txtBait, "Worm");
  QTest::keyClick(w->comments->txtBait, Qt::Key_Return);
  dir.Write("Bait.txt", "Prawn\r\nSquid\r\n");
  ClickLabel(w->comments->lblDDBait);
  EXPECT_EQ(w->comments->PickTarget(), "Bait");
  Choose({"Squid"});
  LeaveList();
  // The break typed after "Worm" already starts a new line. Adding another before the item would
  // leave an empty line between the two.
  EXPECT_EQ(w->comments->txtBait->toPlainText(), "Worm\nSquid");
  EXPECT_EQ(Rec(kBaitUsed), "Worm~CL~Squid");
}

TEST_F(PickListTest, ChosenItemsPastTheTypingLimitGoInWhole) {
  // 25 items of 10 characters: 250 plus 24 line breaks, past the 200 a user may type.
  QString file;
  QStringList all;
  // Two-digit numbers make each name exactly 10 characters long and keep the sorted order equal to
  // the numeric one, so the joined text can be compared directly.
  for (int i = 0; i < 25; ++i) {
    all << QStringLiteral("Species %1").arg(i, 2, 10, QLatin1Char('0'));
    file += all.last() + "\r\n";
  }
  dir.Write("Species.txt", file.toUtf8());
  ClickLabel(w->comments->lblDDTarget);
  ASSERT_EQ(w->comments->lstList->count(), 25);
  Choose(all);
  LeaveList();
  EXPECT_EQ(w->comments->txtTarget->toPlainText(), all.join('\n'));
  // The limit governs typing and pasting, not what the list adds, so all 25 names have to be in
  // the record and, after the save, in the file.
  EXPECT_EQ(Rec(kTargetSpecies), all.join("~CL~"));
  Click(w->cmdOK);
  ASSERT_EQ(Disk().size(), 1u);
  EXPECT_EQ(Disk()[0][kTargetSpecies], all.join("~CL~"));
  // Typing more is still refused.
  w->comments->txtTarget->setFocus();
  w->comments->txtTarget->moveCursor(QTextCursor::End);
  // The box is over its limit now. Further typing is refused, but what is there is not cut back.
  QTest::keyClicks(w->comments->txtTarget, "x");
  EXPECT_EQ(w->comments->txtTarget->toPlainText(), all.join('\n'));
}

TEST_F(PickListTest, OpeningAndClosingWithoutChoosingChangesNothing) {
  // Start from a clean window: the tab switch moved nothing into the record.
  ASSERT_FALSE(w->Changed());
  ClickLabel(w->comments->lblDDCaught);
  ASSERT_TRUE(w->comments->lstList->isVisible());
  EXPECT_EQ(Items(), (QStringList{"Bass", "bream", "Trout"})) << "one species file serves both boxes";
  // The list of a right-hand frame ends just inside that frame's left edge.
  EXPECT_LE(w->comments->lstList->geometry().right(), w->comments->txtCaught->parentWidget()->x() + 8);
  // Any move of the focus closes the list, and with nothing selected the box and the change flag
  // must stay untouched.
  w->comments->txtTarget->setFocus();
  EXPECT_FALSE(w->comments->lstList->isVisible());
  EXPECT_EQ(w->comments->txtCaught->toPlainText(), "");
  EXPECT_FALSE(w->Changed());
  EXPECT_FALSE(w->cmdOK->isEnabled());
}

TEST_F(PickListTest, AnotherLabelRefillsWithoutAppending) {
  ClickLabel(w->comments->lblDDTarget);
  Choose({"Bass"});
  dir.Write("Bait.txt", "Prawn");
  // A label takes no focus, so the list stays open and is filled anew. The selected "Bass" is
  // dropped with the old contents and never reaches the target box.
  ClickLabel(w->comments->lblDDBait);
  EXPECT_EQ(Items(), QStringList{"Prawn"});
  EXPECT_EQ(w->comments->txtTarget->toPlainText(), "");
  Choose({"Prawn"});
  LeaveList();
  EXPECT_EQ(w->comments->txtBait->toPlainText(), "Prawn");
  EXPECT_EQ(w->comments->txtTarget->toPlainText(), "");
}

TEST_F(PickListTest, MissingOrEmptyFileShowsNothing) {
  ClickLabel(w->comments->lblDDMethods);
  EXPECT_FALSE(w->comments->lstList->isVisible());
  // A file holding only line breaks yields no items and is treated like a missing one: no list,
  // and no message either.
  dir.Write("Bait.txt", "\r\n\r\n");
  ClickLabel(w->comments->lblDDBait);
  EXPECT_FALSE(w->comments->lstList->isVisible());
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(PickListTest, EditLabelsOpenTheirFile) {
  const std::pair<QWidget*, const char*> cases[] = {{w->comments->lblEditTargets, "Species.txt"},
                                                    {w->comments->lblEditCaught, "Species.txt"},
                                                    {w->comments->lblEditBait, "Bait.txt"},
                                                    {w->comments->lblEditMethods, "Methods.txt"}};
  for (const auto& [label, file] : cases) {
    TestHost().edited.clear();
    ClickLabel(label);
    // Both species labels lead to the same file. Methods.txt does not exist here, and its path is
    // handed over all the same.
    EXPECT_EQ(TestHost().edited, QStringList{dir.File(file)}) << file;
  }
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(EntryTest, TitleBarCloseAndEscapeWhileABoxFails) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  // 25 is no hour, so the box holds the focus for the rest of the test.
  TypeAndLeave(w->general->txtTStart, "25:00");
  ASSERT_EQ(QApplication::focusWidget(), w->general->txtTStart);
  // The keyboard cannot change the tab either.
  QTest::keyClick(w->general->txtTStart, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(w->sstEntry->currentIndex(), 0);
  QTest::keyClick(w->general->txtTStart, Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible()) << "Escape is no cancel button";
  // Unlike the Close button, which does nothing while a box fails, the window frame can always get
  // the user out. Nothing is saved and no question is asked.
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(TestHost().CountTitled("Save Changes") == 0);
  EXPECT_TRUE(Disk().empty());
}

TEST_F(EntryTest, LeavingAStartDateWhileTheEndDateIsNoDateIsAReportedFailure) {
  SetUpStore({MakeEntry(1, {{kStartDate, "2004-03-05"}, {kEndDate, ""}, {kLocNo, "1"}, {kMoonPhase, "hand-edited"},
                       {kMajor1, "01:00"}, {kMajor2, "13:00"}, {kMinor1, "07:00"}, {kMinor2, "19:00"}})});
  ASSERT_TRUE(Open(1));
  // A phase that is not a number is calculated afresh.
  EXPECT_EQ(Rec(kMoonPhase), DayMoonPhase(QDate(2004, 3, 5)).moonPhase);
  TypeAndLeave(w->general->txtStart, "2004-03-06");
  // Leaving the start date compares it with the end date. An empty end date gives nothing to
  // compare with, so the check ends in an error and the new start is not stored.
  ASSERT_EQ(TestHost().CountTitled("Nembo Error"), 1);
  EXPECT_TRUE(TestHost().messages[0].text.contains("fEntry.txtStart_Validate"));
  EXPECT_EQ(Rec(kStartDate), "2004-03-05");
  // Filling the end date puts things right.
  TypeAndLeave(w->general->txtEnd, "2004-03-07");
  // The start date is typed again because the first attempt never reached the record.
  TypeAndLeave(w->general->txtStart, "2004-03-06");
  EXPECT_EQ(Rec(kStartDate), "2004-03-06");
  EXPECT_EQ(Rec(kEndDate), "2004-03-07");
}

TEST_F(EntryTest, PictureTabLoadsRemovesAndStoresThePath) {
  QImage img(120, 90, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  SetUpStore();
  const QString pic = dir.File("catch.png");
  ASSERT_TRUE(img.save(pic));
  // The entry needs the path of a picture that already exists, and that path is known only once
  // the directory is set up. The log is therefore written a second time.
  WriteLog(dir, {MakeEntry(1, {{kStartDate, "2004-03-05"}, {kEndDate, "2004-03-05"}, {kLocNo, "1"}, {kMoonPhase, "20"},
                               {kMajor1, "01:00"}, {kMajor2, "13:00"}, {kMinor1, "07:00"}, {kMinor2, "19:00"},
                               {kPicture, pic}})});
  // The store is closed and started again so that it takes in the log just rewritten.
  gSQL.DeInit();
  ASSERT_EQ(dir.InitStore(), 0);
  ASSERT_TRUE(Open(1));
  ASSERT_NE(w->picture->picPanel, nullptr);
  EXPECT_TRUE(w->picture->picPanel->HasPicture());
  // Load and Remove exclude each other: with a picture present only Remove is available.
  EXPECT_TRUE(w->picture->picPanel->cmdRemove->isEnabled());
  EXPECT_FALSE(w->picture->picPanel->cmdLoad->isEnabled());
  EXPECT_EQ(w->picture->picPanel->FrameWidth(), 6720);
  EXPECT_EQ(w->picture->picPanel->FrameHeight(), 3435);
  EXPECT_NE(w->findChild<QWidget*>("picCatch"), nullptr);
  EXPECT_NE(w->findChild<QWidget*>("imgCatch"), nullptr);
  EXPECT_FALSE(w->cmdOK->isEnabled());

  ShowTab(3);
  Click(w->picture->picPanel->cmdRemove);
  EXPECT_EQ(Rec(kPicture), "");
  EXPECT_FALSE(w->picture->picPanel->HasPicture());
  EXPECT_TRUE(w->cmdOK->isEnabled());
  // The clicked button is disabled once the picture is gone, so the focus has to go somewhere
  // else.
  EXPECT_EQ(QApplication::focusWidget(), w->cmdCancel);

  // A cancelled dialog changes nothing; a chosen file is stored and saved.
  Click(w->cmdOK);
  EXPECT_EQ(Disk()[0][kPicture], "");
  // No file has been queued for the dialog, which counts as cancelling it.
  Click(w->picture->picPanel->cmdLoad);
  EXPECT_FALSE(w->Changed());
  ASSERT_EQ(TestHost().dialogs.size(), 1u);
  EXPECT_EQ(TestHost().dialogs[0].title, "Select the image to display");
  TestHost().files.push_back(pic);
  Click(w->picture->picPanel->cmdLoad);
  EXPECT_EQ(Rec(kPicture), pic);
  EXPECT_TRUE(w->picture->picPanel->HasPicture());
  Click(w->cmdOK);
  EXPECT_EQ(Disk()[0][kPicture], pic);
}

TEST_F(EntryTest, SaveLightsWhileTypingAndCommitsTheBoxFirst) {
  SetUpStore({MakeEntry(1, {{kStartDate, "2024-01-05"}, {kEndDate, "2024-01-05"}, {kLocNo, "1"}, {kHighTideHt, "1.2"},
                       {kMoonPhase, "40"}, {kMajor1, "01:00"}, {kMajor2, "13:00"}, {kMinor1, "07:00"},
                       {kMinor2, "19:00"}})});
  const struct {
    // A name rather than a pointer, because each round builds a new window and pointers into the
    // old one would be dead.
    const char* box;
    int field;
    const char* typed;
  } cases[] = {{"txtTideHighHt", kHighTideHt, "5"}, {"txtTideLow", kLowTide, "0630"}, {"txtAirTemp", kAirTemp, "18"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    ASSERT_TRUE(Open(1));
    auto* box = w->findChild<QLineEdit*>(c.box);
    ASSERT_TRUE(box);
    if (QString(c.box) == "txtAirTemp") ShowTab(1);
    QTest::mouseClick(box, Qt::LeftButton);
    // End puts the cursor behind the stored text, so the tide height 1.2 becomes 1.25 instead of
    // having the digit land wherever the click fell.
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClicks(box, c.typed);
    // Checked before the box is left: Save has to react to the typing itself, or the user could
    // not click it straight away.
    EXPECT_TRUE(w->cmdOK->isEnabled());
    // Read before the click. The tide time is the exception, since leaving the box rewrites 0630
    // as 06:30.
    const QString expected = c.field == kLowTide ? "06:30" : box->text();
    QTest::mouseClick(w->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(w->cmdOK->isEnabled());
    EXPECT_FALSE(w->Changed());
    EXPECT_EQ(Disk().at(0)[c.field], expected);
    w.reset();
  }
  // A letter typed and taken back leaves Save grey and Close asks nothing.
  ASSERT_TRUE(Open(1));
  QTest::mouseClick(w->general->txtTideHighHt, Qt::LeftButton);
  QTest::keyClicks(w->general->txtTideHighHt, "x");
  QTest::keyClick(w->general->txtTideHighHt, Qt::Key_Backspace);
  // The change is judged by comparing with the stored text, not by whether a key was pressed.
  EXPECT_FALSE(w->cmdOK->isEnabled());
  QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_FALSE(w->isVisible());
}

TEST_F(EntryTest, FailedCheckShowsWhatTheBoxExpects) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  const struct {
    QLineEdit* box;
    const char* typed;
    const char* hint;
    const char* mended;
  } cases[] = {{w->general->txtStart, "2004-02-30", "Date in yyyy-mm-dd format", "2004-02-28"},
               {w->general->txtTStart, "630", "Time in hh:mm format", "0630"},
               {w->general->txtTideHigh, "24:00", "Time in hh:mm format", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    QTest::mouseClick(c.box, Qt::LeftButton);
    c.box->clear();
    QTest::keyClicks(c.box, c.typed);
    // Trying to enter another box triggers the check, and the failing box must win the focus back.
    QTest::mouseClick(w->general->txtTideHighHt, Qt::LeftButton);
    EXPECT_TRUE(c.box->hasFocus());
    EXPECT_EQ(QToolTip::text(), c.hint);
    // Mended: the hint goes with the colour.
    c.box->clear();
    QTest::keyClicks(c.box, c.mended);
    QTest::keyClick(c.box, Qt::Key_Tab);
    EXPECT_FALSE(c.box->hasFocus());
    // A tooltip fades out with a delay after it is told to hide, so this waits up to two seconds
    // instead of looking once.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
  }
}

TEST_F(EntryTest, FailedSaveKeepsTheChangesForALaterSave) {
  SetUpStore();
  ASSERT_TRUE(Open(0));
  TypeAndLeave(w->weather->txtAirTemp, "17");
  // Read-only for its owner: writing fails, while Disk can still read the file.
  QFile::setPermissions(dir.File("nembo.xml"), QFileDevice::ReadOwner);
  Click(w->cmdOK);
  EXPECT_GE(TestHost().CountTitled("Nembo Error"), 1);
  // The change flag may be cleared only after a save that worked. Clearing it earlier would grey
  // the button and let Close drop the 17 without asking.
  EXPECT_TRUE(w->Changed());
  EXPECT_TRUE(w->cmdOK->isEnabled());
  EXPECT_TRUE(Disk().empty());

  // Close answered Yes while the file still refuses: nothing typed is thrown away.
  TestHost().answers.push_back(MsgResult::Yes);
  Click(w->cmdCancel);
  EXPECT_EQ(TestHost().CountTitled("Save Changes"), 1);
  // Yes means save and then close, so a save that fails has to stop the closing as well.
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->Changed());
  EXPECT_EQ(w->weather->txtAirTemp->text(), "17");

  QFile::setPermissions(dir.File("nembo.xml"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  TestHost().messages.clear();
  TestHost().answers.push_back(MsgResult::Yes);
  Click(w->cmdCancel);
  EXPECT_EQ(TestHost().CountTitled("Save Changes"), 1);
  ASSERT_EQ(Disk().size(), 1u);
  EXPECT_EQ(Disk()[0][kAirTemp], "17");
  // The two refused attempts used up no number and left no half-made entry behind, so the entry
  // gets number 1.
  EXPECT_EQ(Disk()[0][kNemboNo], "1");
}

TEST_F(EntryTest, ChangeTakenBackAfterARefusedSaveIsNotSavedLater) {
  SetUpStore({MakeEntry(1, {{kStartDate, "2004-03-05"}, {kEndDate, "2004-03-05"}, {kLocNo, "1"}, {kAirTemp, "12"},
                            {kMoonPhase, "20"}, {kMajor1, "01:00"}, {kMajor2, "13:00"}, {kMinor1, "07:00"},
                            {kMinor2, "19:00"}})});
  ASSERT_TRUE(Open(1));
  ShowTab(1);
  TypeAndLeave(w->weather->txtAirTemp, "17");
  // A second change that is not taken back. Without it the entry would equal the stored one again
  // and Save would have nothing to do.
  TypeAndLeave(w->weather->txtWaterTemp, "9");
  QFile::setPermissions(dir.File("nembo.xml"), QFileDevice::ReadOwner);
  Click(w->cmdOK);
  ASSERT_GE(TestHost().CountTitled("Nembo Error"), 1);
  QFile::setPermissions(dir.File("nembo.xml"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

  // The user puts the air temperature back as it was and saves again.
  TypeAndLeave(w->weather->txtAirTemp, "12");
  Click(w->cmdOK);
  EXPECT_FALSE(w->Changed());
  ASSERT_EQ(Disk().size(), 1u);
  // The 17 was part of the refused save. It must not linger from that attempt and be written along
  // with the water temperature.
  EXPECT_EQ(Disk()[0][kAirTemp], "12");
  EXPECT_EQ(Disk()[0][kWaterTemp], "9");
}
