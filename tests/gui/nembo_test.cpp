// The main log window and the start of the program, driven headless with the scripted host.
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "ListView.h"
#include "LogFixture.h"
#include "ScriptedHost.h"
#include "TestDir.h"
#include "app/fNembo.h"
#include "app/fSplash.h"
#include "app/mStart.h"
#include "common/CRegSettings.h"
#include "store/EntryLayout.h"
#include "store/LocationLayout.h"
#include "entries/fEntry.h"
#include "store/cSQL.h"

namespace {

// The coordinates and time zone are the same for every place, so tests tell locations apart by
// number and name alone.
Location Place(int no, const QString& name) {
  return MakeLocation(no, name, {{loc::kLocLatt, "-36.8"}, {loc::kLocLong, "174.7"}, {loc::kLocGMT, "12"},
                                 {loc::kLocDST, "1"}});
}

// One date serves as both start and end, so the From and To columns show the same text. Tide,
// rating and action stay as MakeEntry leaves them. The location number is not checked against any
// location, which lets a test build an entry whose location does not exist.
LogEntry Trip(int no, const QString& date, int loc) {
  return MakeEntry(no, {{entry::kStartDate, date}, {entry::kEndDate, date}, {entry::kStartTime, "06:00"},
                        {entry::kEndTime, "09:30"}, {entry::kLocNo, QString::number(loc)}});
}

// Nine is the number of list columns, From to Action. A column added to the list has to be counted
// here and in Arrows() too.
QStringList RowTexts(const QTreeView& v, int row) {
  QStringList t;
  for (int c = 0; c < 9; ++c) t << CellText(&v, row, c);
  return t;
}

// Tests call Store() first and then Open(), because the window reads its rows from the store while
// it is being opened. Tests of Main() skip both helpers and prepare the directory themselves. The
// message and dialog records are read through TestHost().
class NemboTest : public ::testing::Test {
 protected:
  // The setting lives in the global gSettings, not in the test directory, so a path saved by one
  // Tides test would otherwise reach the next test.
  void SetUp() override { gSettings.SaveSetting("Qorvi", "XTidePath", ""); }
  // The cleanup covers both ways a window can come about: the one made by Open() and the one made
  // by Main(). The empty opener takes back a replacement set by a test, so that later tests open
  // the real store again.
  void TearDown() override {
    window.reset();
    DestroyMainWindow();
    SetStoreOpener({});
  }

  // A program directory holding these entries and locations, the store opened on it.
  void Store(const QVector<LogEntry>& entries, const QVector<Location>& locations) {
    // The copied data includes a nembo.xml of its own, so the copy has to come first and the
    // test's log is then written over it. The store reads the files in InitStore(), which
    // therefore comes last.
    dir.CopyData();
    WriteLog(dir, entries);
    WriteLocations(dir, locations);
    // A fatal assertion needs a function returning void and leaves only that function, so the
    // calling test still goes on after a failure here.
    ASSERT_EQ(dir.InitStore(), 0);
  }

  // The wait uses EXPECT, not ASSERT, because a fatal assertion cannot be used in a function that
  // returns a value. The window has to be active before simulated clicks and focus behave as they
  // do for a user.
  fNembo& Open() {
    window = std::make_unique<fNembo>();
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return *window;
  }

  // Dereferences window, so it may be called only after Open().
  QTreeView& List() { return *window->lvwEntry; }

  // Reads the cells from the top row down as displayed, not in file order, which is what makes it
  // a check of the sort.
  QStringList Column(int c) {
    QStringList t;
    for (int i = 0; i < Rows(&List()); ++i) t << CellText(&List(), i, c);
    return t;
  }

  // The position comes from the header itself, so it stays right when widths change or the list is
  // scrolled. Eight pixels inside the left edge keeps the click off the border between two
  // sections, where a press would start a resize instead of a sort.
  void ClickHeader(int column) {
    QHeaderView* h = List().header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 8, h->height() / 2));
  }

  QPoint RowPoint(int row) { return RowRect(&List(), row).center(); }
  // Four pixels above the bottom edge of the list area. This is free of rows only while the rows
  // do not fill the window, so tests using it keep to a few entries.
  QPoint EmptyPoint() { return QPoint(20, List().viewport()->height() - 4); }

  // Which header shows which arrow: "" for none, "Up" or "Down".
  QStringList Arrows() {
    QStringList a;
    for (int c = 0; c < 9; ++c) {
      // QIcon has no equality operator, but copies of one icon share a cacheKey, so the key tells
      // which of the two arrows was set. An icon that is neither gives "?", which matches no
      // expectation and makes the comparison fail.
      const QIcon icon = HeaderIcon(&List(), c);
      if (icon.isNull())
        a << "";
      else if (icon.cacheKey() == window->ilSort.value("Up").cacheKey())
        a << "Up";
      else if (icon.cacheKey() == window->ilSort.value("Down").cacheKey())
        a << "Down";
      else
        a << "?";
    }
    return a;
  }

  // Returns a map so that a whole set of states is compared at once and a failure prints all of
  // them. Statistics (icoStats) is not among the keys, so these comparisons say nothing about it.
  std::map<QString, bool> Buttons() {
    std::map<QString, bool> s;
    for (const char* k : {"icoAdd", "icoEdit", "icoDelete", "Earth", "icoReports", "icoTides", "icoAbout"})
      s[k] = window->Button(k)->isEnabled();
    return s;
  }

  TestDir dir;
  std::unique_ptr<fNembo> window;
};

TEST_F(NemboTest, WindowHasItsCaptionToolbarColumnsAndPopup) {
  Store({}, {});
  fNembo& w = Open();
  EXPECT_EQ(w.windowTitle(), "Nembo - Fishing Log");
  // Statistics follows Reporting.
  const QStringList expected = {"icoAdd", "icoEdit", "icoDelete", "Earth", "icoReports", "icoStats", "icoTides", "icoAbout"};
  const QStringList captions = {"Add", "Edit", "Delete", "Locations", "Reporting", "Statistics", "Tides", "About"};
  const QStringList tips = {"Add Log Entry", "Edit Log Entry", "Delete Log Entry", "Locations", "Reporting", "Statistics",
                            "Tides", "About Nembo"};
  QStringList keys, texts, tooltips;
  for (QAction* a : w.tlbNembo->actions()) {
    // Separators carry no key or image and would shift the lists against the expected ones.
    if (a->isSeparator()) continue;
    keys << a->objectName();
    texts << a->text();
    tooltips << a->toolTip();
    EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    // An icon made from a file name is not null even if the file cannot be read. Only asking for a
    // pixmap shows that there is an image to draw.
    EXPECT_FALSE(a->icon().pixmap(32, 32).isNull()) << "image of " << a->objectName().toStdString() << " not drawn";
  }
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(texts, captions);
  EXPECT_EQ(tooltips, tips);
  QStringList headings;
  for (int c = 0; c < List().model()->columnCount(); ++c) headings << HeaderText(&List(), c);
  EXPECT_EQ(headings, QStringList({"From", "To", "Location", "Start", "End", "Tide-Start", "Tide-End", "Rating", "Action"}));
  EXPECT_EQ(List().toolTip(), "Right-click in the list area for options");
  EXPECT_EQ(w.Label1->text(), "(right click list for options, click on a column header to sort the data)");
  EXPECT_EQ(w.cmdExit->text(), "Exit");
  // Unlike the toolbar loop, this one keeps separators. A separator has an empty text, which is
  // the "" between Tides and Export CSV, so its position is checked as well.
  QStringList items;
  for (QAction* a : w.popPopup->actions()) items << a->text();
  // The seven commands with Statistics after Reports, then the CSV commands after a separator, Find last.
  EXPECT_EQ(items, QStringList({"Add", "Edit", "Delete", "Locations", "Reports", "Statistics", "About...", "Tides", "",
                                "Export CSV...", "Import CSV...", "Find"}));
  EXPECT_FALSE(w.ilSort.value("Up").pixmap(16, 16).isNull());
  EXPECT_FALSE(w.ilSort.value("Down").pixmap(16, 16).isNull());
}

TEST_F(NemboTest, ListShowsTextsCodesAndKeys) {
  LogEntry coded = Trip(1, "2024-03-02", 1);
  // Tide code 0 shows as "Top" and 3 as "Run In", while rating 2 and action 3 keep their number in
  // front: "2 - Good" and "3 - Hot!". Zero is a real tide code and must not be taken for a missing
  // value, which shows as "Not Set" in the second entry.
  coded.at(entry::kTideStart) = "0";
  coded.at(entry::kTideEnd) = "3";
  coded.at(entry::kPrediction) = "2";
  coded.at(entry::kFishAction) = "3";
  LogEntry empty = Trip(2, "2024-03-09", 2);
  // Two entries of a location that was deleted since.
  LogEntry lost1 = Trip(5, "2024-04-01", 7);
  LogEntry lost2 = Trip(6, "2024-04-02", 7);
  Store({coded, empty, lost1, lost2}, {Place(1, "Harbour Wall"), Place(2, "North Point")});
  Open();
  ASSERT_EQ(Rows(&List()), 4);
  EXPECT_EQ(RowTexts(List(), 0), QStringList({"2024-03-02", "2024-03-02", "Harbour Wall", "06:00", "09:30",
                                                           "Top", "Run In", "2 - Good", "3 - Hot!"}));
  EXPECT_EQ(RowTexts(List(), 1), QStringList({"2024-03-09", "2024-03-09", "North Point", "06:00", "09:30",
                                                           "Not Set", "Not Set", " - Not Set", " - Not Set"}));
  // For location 7, which the store does not hold, the column shows the text "1", neither the
  // missing number nor a blank.
  EXPECT_EQ(CellText(&List(), 2, 2), "1");
  EXPECT_EQ(CellText(&List(), 3, 2), "1");
  // The failed lookup is reported once for the missing number, not once per row.
  ASSERT_EQ(TestHost().CountTitled("Nembo Error"), 1);
  // The fatal assertion on the count comes first, because messages[0] must not be read when
  // nothing was reported. The same order is used wherever a test looks into a recorded list.
  EXPECT_TRUE(TestHost().messages[0].text.startsWith("An error has occurred in Nembo in cSQL.LocationNameGet"));
  // The entry numbers jump from 2 to 5, so these keys can come only from the entry number and not
  // from the row position, which would give K3 and K4.
  QStringList keys;
  for (int i = 0; i < 4; ++i) keys << RowKey(&List(), i);
  EXPECT_EQ(keys, QStringList({"K1", "K2", "K5", "K6"}));
  // The first row is selected after loading, and its key gives the entry number.
  EXPECT_TRUE(RowSelected(&List(), 0));
  EXPECT_EQ(window->SelectedEntryNo(), 1);
}

TEST_F(NemboTest, ARecordTooShortToListIsReportedAndTheRowsBeforeItStay) {
  dir.CopyData();
  // A record of two fields between two whole ones.
  QByteArray log = LogXml({Trip(1, "2024-03-02", 1), Trip(3, "2024-03-16", 1)});
  // "</nembo>" is 8 characters long and its first occurrence closes entry 1, so the short record
  // lands directly behind entry 1 and before entry 3.
  log.insert(log.indexOf("</nembo>") + 8, "<nembo><NemboNo>2</NemboNo><StartDate>2024-03-09</StartDate></nembo>");
  dir.Write("nembo.xml", log);
  WriteLocations(dir, {Place(1, "Harbour Wall")});
  // The store accepts the short record and reports success. The failure shows up only when the
  // window fills its list.
  ASSERT_EQ(dir.InitStore(), 0);
  Open();
  ASSERT_EQ(TestHost().CountTitled("Nembo Error"), 1);
  EXPECT_TRUE(TestHost().messages[0].text.startsWith("An error has occurred in Nembo in fNembo.LoadEntryList"));
  // Filling stops at the bad record, so entry 3 behind it is not listed either, although it is
  // complete.
  ASSERT_EQ(Rows(&List()), 1);
  EXPECT_EQ(CellText(&List(), 0, 0), "2024-03-02");
}

TEST_F(NemboTest, HeaderClicksSortAsTextWithoutCaseAndShowArrows) {
  // File order is not date order; location names differ in case.
  Store({Trip(1, "2024-05-01", 1), Trip(2, "2023-12-24", 2), Trip(3, "2024-01-15", 3)},
        {Place(1, "Zed Point"), Place(2, "apple Bay"), Place(3, "Bream Creek")});
  Open();
  // Opening sorted by date, oldest first.
  EXPECT_TRUE(window->Sorted());
  // The cells are compared as text. Dates written year first sort by time that way, so 2023-12-24
  // comes before 2024-01-15.
  EXPECT_EQ(Column(0), QStringList({"2023-12-24", "2024-01-15", "2024-05-01"}));
  EXPECT_EQ(Arrows(), QStringList({"Up", "", "", "", "", "", "", "", ""}));

  ClickHeader(2);
  // The lower-case name is the point here: comparing with case would put "Bream Creek" and "Zed
  // Point" before "apple Bay", since capitals sort before small letters.
  EXPECT_EQ(Column(2), QStringList({"apple Bay", "Bream Creek", "Zed Point"}));
  EXPECT_EQ(Arrows(), QStringList({"", "", "Up", "", "", "", "", "", ""}));
  EXPECT_TRUE(RowSelected(&List(), 0));

  // A second click on the same column turns the order round, whereas a click on another column
  // begins ascending.
  ClickHeader(2);
  EXPECT_EQ(window->SortOrder(), Qt::DescendingOrder);
  EXPECT_EQ(Column(2), QStringList({"Zed Point", "Bream Creek", "apple Bay"}));
  EXPECT_EQ(Arrows(), QStringList({"", "", "Down", "", "", "", "", "", ""}));
  EXPECT_TRUE(RowSelected(&List(), 0));
  // The selection goes to the top row after a sort and does not stay with an entry. In descending
  // order Zed Point is on top, which is entry 1.
  EXPECT_EQ(window->SelectedEntryNo(), 1);

  // Another column starts ascending again.
  ClickHeader(0);
  EXPECT_EQ(Column(0), QStringList({"2023-12-24", "2024-01-15", "2024-05-01"}));
  EXPECT_EQ(Arrows(), QStringList({"Up", "", "", "", "", "", "", "", ""}));
}

TEST_F(NemboTest, DeleteTakesTheSelectedRowsEntryAndTheReloadKeepsTheSort) {
  Store({Trip(1, "2024-05-01", 1), Trip(2, "2023-12-24", 2), Trip(3, "2024-01-15", 3), Trip(4, "2024-02-10", 4)},
        {Place(1, "Zed Point"), Place(2, "apple Bay"), Place(3, "Bream Creek"),
         Place(4, "Mullet Rock")});
  Open();
  ClickHeader(2);
  ClickHeader(2);
  // The rows now hold entries 1, 4, 3 and 2 from the top, so the row pressed next, row 2, belongs
  // to entry 3. Deleting by row position in the file or by row number would need to agree with the
  // key to pass.
  ASSERT_EQ(Column(2), QStringList({"Zed Point", "Mullet Rock", "Bream Creek", "apple Bay"}));
  QTest::mousePress(List().viewport(), Qt::LeftButton, {}, RowPoint(2));
  QTest::mouseRelease(List().viewport(), Qt::LeftButton, {}, RowPoint(2));
  ASSERT_EQ(window->SelectedEntryNo(), 3);
  // The answer has to be queued before the command is triggered, because the question is asked and
  // answered while trigger() runs.
  TestHost().answers.push_back(MsgResult::Yes);
  window->Button("icoDelete")->trigger();
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(TestHost().messages[0].text, "Are you sure you want to delete this record from the log?");
  // Reads the store itself, so the deletion is proved there and not just in the list. The
  // remaining entries keep their numbers and leave a gap at 3.
  RecordList left;
  ASSERT_EQ(gSQL.EntryList(left), 0);
  QStringList numbers;
  for (const auto& e : left) numbers << Field(e, entry::kNemboNo);
  EXPECT_EQ(numbers, QStringList({"1", "2", "4"}));
  // Reloaded in the order the user chose (not file order), with the first row selected.
  EXPECT_TRUE(window->Sorted());
  // In file order this would read Zed Point, apple Bay, Mullet Rock, so the expected order shows
  // that the descending sort survived the deletion.
  EXPECT_EQ(Column(2), QStringList({"Zed Point", "Mullet Rock", "apple Bay"}));
  EXPECT_EQ(Arrows(), QStringList({"", "", "Down", "", "", "", "", "", ""}));
  EXPECT_TRUE(RowSelected(&List(), 0));
  EXPECT_EQ(window->SelectedEntryNo(), 1);
  EXPECT_TRUE(List().isEnabled());
}

TEST_F(NemboTest, EnabledStatesWithoutLocationsOrEntries) {
  Store({}, {});
  Open();
  EXPECT_EQ(Rows(&List()), 0);
  // Add needs at least one location, Edit and Delete need an entry to act on, and Reports needs an
  // entry in the log. Locations, Tides and About depend on neither.
  const std::map<QString, bool> expected = {{"icoAdd", false}, {"icoEdit", false},   {"icoDelete", false},
                                            {"Earth", true},   {"icoReports", false}, {"icoTides", true},
                                            {"icoAbout", true}};
  EXPECT_EQ(Buttons(), expected);
  // An empty log is a normal state and must not be reported as a failed read.
  EXPECT_EQ(TestHost().messages.size(), 0u);
}

TEST_F(NemboTest, EnabledStatesWithLocationsAndNoEntries) {
  Store({}, {Place(1, "Harbour Wall")});
  Open();
  // Compared with the empty store, the one location switches on Add and nothing else.
  const std::map<QString, bool> expected = {{"icoAdd", true},  {"icoEdit", false},   {"icoDelete", false},
                                            {"Earth", true},   {"icoReports", false}, {"icoTides", true},
                                            {"icoAbout", true}};
  EXPECT_EQ(Buttons(), expected);
}

TEST_F(NemboTest, MousePressRecomputesStatesAndSelectsTheRowUnderIt) {
  Store({Trip(1, "2024-03-02", 1), Trip(2, "2024-03-09", 1)}, {Place(1, "Harbour Wall")});
  Open();
  EXPECT_TRUE(window->Button("icoEdit")->isEnabled());

  // A press below the last row has no entry under it, so Edit and Delete go off. Reports stays on,
  // because it depends on the log having entries and not on a row being pressed.
  QTest::mousePress(List().viewport(), Qt::LeftButton, {}, EmptyPoint());
  QTest::mouseRelease(List().viewport(), Qt::LeftButton, {}, EmptyPoint());
  EXPECT_FALSE(window->Button("icoEdit")->isEnabled());
  EXPECT_FALSE(window->Button("icoDelete")->isEnabled());
  EXPECT_TRUE(window->Button("icoReports")->isEnabled());
  EXPECT_TRUE(window->Button("icoAdd")->isEnabled());

  QTest::mousePress(List().viewport(), Qt::LeftButton, {}, RowPoint(1));
  QTest::mouseRelease(List().viewport(), Qt::LeftButton, {}, RowPoint(1));
  EXPECT_TRUE(window->Button("icoEdit")->isEnabled());
  EXPECT_TRUE(window->Button("icoDelete")->isEnabled());
  EXPECT_TRUE(RowSelected(&List(), 1));
  EXPECT_EQ(window->SelectedEntryNo(), 2);

  // A location removed behind the window's back shows at the next press.
  gSQL.LocationDelete(1);
  // A press without a release is enough, since the states are worked out on the press. Until then
  // Add still shows the state from when the location existed.
  QTest::mousePress(List().viewport(), Qt::LeftButton, {}, RowPoint(0));
  EXPECT_FALSE(window->Button("icoAdd")->isEnabled());
  EXPECT_EQ(window->SelectedEntryNo(), 1);
}

TEST_F(NemboTest, DoubleClickEditsTheEntryOfTheRow) {
  Store({Trip(1, "2024-03-02", 1), Trip(2, "2024-03-09", 1)}, {Place(1, "Harbour Wall")});
  Open();
  QString opened;
  bool greyed = false;
  // The editor is modal, so the double-click call does not return until the editor is closed. The
  // timer fires inside that nested event loop, looks at the editor and closes it; nothing after
  // the double-click could do so.
  auto* poll = new QTimer(window.get());
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    auto* e = qobject_cast<fEntry*>(QApplication::activeModalWidget());
    // The timer may fire before the editor is up. It then simply waits for its next turn.
    if (!e || !e->isVisible()) return;
    // Stopped before the editor is closed, so that the timer cannot fire again and handle the same
    // editor twice.
    poll->stop();
    opened = e->WorkingRecord().Field(entry::kNemboNo);
    greyed = !window->lvwEntry->isEnabled();
    e->close();
  });
  poll->start(10);
  // A real double-click starts with a press and a release.
  QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, RowPoint(1));
  QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, RowPoint(1));
  // Needed if the editor never came up. The timer belongs to the window, which lives until
  // TearDown, while the function it calls writes to local variables of this test.
  poll->stop();
  EXPECT_EQ(opened, "2");
  EXPECT_TRUE(greyed);
  EXPECT_TRUE(List().isEnabled());
  // The editor was closed without storing anything, so both rows are still there.
  EXPECT_EQ(Rows(&List()), 2);
}

TEST_F(NemboTest, AfterAddTheNewRowIsSelectedButEditWaitsForAMousePress) {
  Store({}, {Place(1, "Harbour Wall")});
  Open();
  EXPECT_FALSE(window->Button("icoEdit")->isEnabled());
  bool editorSeen = false;
  auto* poll = new QTimer(window.get());
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    auto* e = qobject_cast<fEntry*>(QApplication::activeModalWidget());
    if (!e || !e->isVisible()) return;
    poll->stop();
    editorSeen = true;
    // The entry as the editor would store it.
    cRecord added(e->WorkingRecord().node());
    // With number 0 the update adds a record instead of replacing one: the log was empty before,
    // and one row is listed afterwards.
    added.SetField(entry::kNemboNo, "0");
    added.SetField(entry::kStartDate, "2024-05-01");
    EXPECT_EQ(gSQL.EntryUpdate(added.node()), 0);
    e->close();
  });
  poll->start(10);
  window->Button("icoAdd")->trigger();
  poll->stop();
  ASSERT_TRUE(editorSeen);
  ASSERT_EQ(Rows(&List()), 1);
  EXPECT_EQ(CellText(&List(), 0, 0), "2024-05-01");
  EXPECT_TRUE(RowSelected(&List(), 0));
  // The row was selected by the window and not by a press, so the buttons still show the states of
  // the empty log. The press below works them out anew from the log and the row under the mouse.
  EXPECT_FALSE(window->Button("icoEdit")->isEnabled());
  EXPECT_FALSE(window->Button("icoReports")->isEnabled());
  QTest::mousePress(List().viewport(), Qt::LeftButton, {}, RowPoint(0));
  EXPECT_TRUE(window->Button("icoEdit")->isEnabled());
  EXPECT_TRUE(window->Button("icoDelete")->isEnabled());
  EXPECT_TRUE(window->Button("icoReports")->isEnabled());
}

TEST_F(NemboTest, DoubleClickOnAnEmptyListDoesNothing) {
  Store({}, {Place(1, "Harbour Wall")});
  Open();
  bool editorSeen = false;
  // Closes an editor that opens against expectation, because its modal loop would otherwise hold
  // the double-click below for good.
  QTimer::singleShot(50, [&] {
    if (auto* e = qobject_cast<fEntry*>(QApplication::activeModalWidget())) {
      editorSeen = true;
      e->close();
    }
  });
  QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, EmptyPoint());
  QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, EmptyPoint());
  // Waiting longer than the 50 ms of the timer makes sure it has fired before editorSeen is
  // checked and goes out of scope.
  QTest::qWait(100);
  EXPECT_FALSE(editorSeen);
  EXPECT_EQ(TestHost().messages.size(), 0u);
}

TEST_F(NemboTest, RightClickOnEmptySpaceShowsPopupWithoutEditAndDelete) {
  Store({Trip(1, "2024-03-02", 1)}, {Place(1, "Harbour Wall")});
  Open();
  // The press returns with the menu still open, so its items can be read afterwards and the test
  // has to close it.
  QTest::mousePress(List().viewport(), Qt::RightButton, {}, EmptyPoint());
  ASSERT_TRUE(window->popPopup->isVisible());
  QStringList enabled;
  for (QAction* a : window->miPopUp) enabled << (a->isEnabled() ? "on" : "off");
  // Add, Edit, Delete, Locations, Reports, About..., Tides
  EXPECT_EQ(enabled, QStringList({"on", "off", "off", "on", "on", "on", "on"}));
  EXPECT_FALSE(window->Button("icoEdit")->isEnabled());
  // Closed here so that the visibility check after the next press tells of a newly opened menu and
  // not of this one.
  window->popPopup->close();

  // Over a row, Edit and Delete come back.
  QTest::mousePress(List().viewport(), Qt::RightButton, {}, RowPoint(0));
  ASSERT_TRUE(window->popPopup->isVisible());
  EXPECT_TRUE(window->miPopUp[1]->isEnabled());
  EXPECT_TRUE(window->miPopUp[2]->isEnabled());
  window->popPopup->close();
}

TEST_F(NemboTest, RightClickWithoutLocationsOrEntriesKeepsOnlyTheAlwaysAvailableItems) {
  Store({}, {});
  Open();
  QTest::mousePress(List().viewport(), Qt::RightButton, {}, EmptyPoint());
  ASSERT_TRUE(window->popPopup->isVisible());
  QStringList enabled;
  for (QAction* a : window->miPopUp) enabled << (a->isEnabled() ? "on" : "off");
  // Locations, About and Tides are left on, the same three that stay on in the toolbar for an
  // empty store.
  EXPECT_EQ(enabled, QStringList({"off", "off", "off", "on", "off", "on", "on"}));
  window->popPopup->close();
}

// The first four flags set the scene and the last three fields say what must follow. With neither
// stored flag set, the path is the empty one from SetUp(). The two stored flags exclude each
// other, as the second would overwrite the path saved for the first.
struct TidesCase {
  const char* name;
  bool storedExists;       // a stored path naming an existing file
  bool storedMissing;      // a stored path naming no file
  bool choose;             // the dialog answer: a file, or cancel
  bool startSucceeds;
  bool dialogExpected;
  bool startExpected;
  int reportsExpected;
};

// Combines the window fixture with the case table, so each case gets its own directory, window and
// cleared path.
class TidesTest : public NemboTest, public ::testing::WithParamInterface<TidesCase> {};

TEST_P(TidesTest, Tides) {
  const TidesCase& c = GetParam();
  Store({}, {});
  Open();
  const QString program = dir.File("WXTide32.exe");
  dir.Write("WXTide32.exe", "#!/bin/sh\n");
  // The path is saved after the window was opened, so the command has to read the setting when it
  // runs and cannot rely on a value read at the start.
  if (c.storedExists) gSettings.SaveSetting("Qorvi", "XTidePath", program);
  if (c.storedMissing) gSettings.SaveSetting("Qorvi", "XTidePath", dir.File("gone/WXTide32.exe"));
  // An empty optional stands for cancelling the dialog. Where no dialog is expected the answer
  // stays unused, and the count below shows that nobody asked for it.
  TestHost().files.push_back(c.choose ? std::optional<QString>(program) : std::nullopt);
  TestHost().startSucceeds = c.startSucceeds;

  window->Button("icoTides")->trigger();

  ASSERT_EQ(TestHost().dialogs.size(), c.dialogExpected ? 1u : 0u);
  if (c.dialogExpected) {
    const FileDialogRequest& r = TestHost().dialogs[0];
    EXPECT_EQ(r.title, "Specify WXTide32 Program Location");
    EXPECT_EQ(r.folder, dir.path());
    EXPECT_EQ(r.filter, "WXTide32 Progam File (WXTide32.exe)|WXTide32.exe");
    EXPECT_EQ(r.defaultExt, "WXTide32.exe");
    EXPECT_EQ(r.flags, 260);
    EXPECT_FALSE(r.save);
  }
  const QString stored = gSettings.GetSetting("Qorvi", "XTidePath", "");
  // A chosen path is stored even if the program then fails to start, as in
  // ChosenButStartFailsIsIgnored. A cancel with nothing stored leaves the setting empty.
  if (c.choose && c.dialogExpected) {
    EXPECT_EQ(stored, program);
  } else if (!c.storedExists && !c.storedMissing) {
    EXPECT_EQ(stored, "");
  }
  if (c.startExpected) {
    ASSERT_EQ(TestHost().started.size(), 1u);
    // The first item is the program, and the size of 1 means that it is started without arguments.
    EXPECT_EQ(TestHost().started[0].value(0), stored);
    EXPECT_EQ(TestHost().started[0].size(), 1);
  } else {
    EXPECT_EQ(TestHost().started.size(), 0u);
  }
  // A failed start is reported only if the stored program was started straight away. After the
  // dialog was shown, a failure stays silent, whether the user chose a file or cancelled.
  EXPECT_EQ(TestHost().CountTitled("Nembo Error"), c.reportsExpected);
  if (c.reportsExpected) {
    EXPECT_TRUE(TestHost().messages[0].text.startsWith("An error has occurred in Nembo in fNembo.Tides"));
  }
  // The command never greys the list.
  EXPECT_TRUE(List().isEnabled());
}

// The values follow the order of the fields. In StoredPathExistsStartFails the path exists,
// nothing is chosen and the start fails, so there is no dialog, one start and one report. The
// lambda puts the case name into the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TidesTest,
    ::testing::Values(
        TidesCase{"NoStoredPathChosen", false, false, true, true, true, true, 0},
        TidesCase{"NoStoredPathCancelled", false, false, false, true, true, false, 0},
        TidesCase{"StoredPathExists", true, false, false, true, false, true, 0},
        TidesCase{"StoredPathExistsStartFails", true, false, false, false, false, true, 1},
        TidesCase{"ChosenButStartFailsIsIgnored", false, false, true, false, true, true, 0},
        // A stale stored path is still tried after a cancel, and its failure ignored.
        TidesCase{"StoredPathGoneCancelled", false, true, false, false, true, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NemboTest, TidesStartsTheStoredProgramNextTimeWithoutAsking) {
  Store({}, {});
  Open();
  const QString program = dir.File("WXTide32.exe");
  dir.Write("WXTide32.exe", "#!/bin/sh\n");
  // One answer is queued for two calls. The first call asks and stores the path, and the second
  // must find it in the settings, so the dialog count stays at 1.
  TestHost().files.push_back(program);
  window->Tides();
  window->Tides();
  EXPECT_EQ(TestHost().dialogs.size(), 1u);
  ASSERT_EQ(TestHost().started.size(), 2u);
  EXPECT_EQ(TestHost().started[1].value(0), program);
}

struct ExitCase {
  const char* name;
  MsgResult answer;
  bool ends;
};

class ExitTest : public NemboTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitTest, ExitAsksAndEndsOnlyOnYes) {
  Store({Trip(1, "2024-03-02", 1)}, {Place(1, "Harbour Wall")});
  Open();
  // No and Cancel are separate cases because both must leave the program running; a check for "not
  // No" would pass the one and fail the other.
  TestHost().answers.push_back(GetParam().answer);
  QTest::mouseClick(window->cmdExit, Qt::LeftButton);
  ASSERT_EQ(TestHost().messages.size(), 1u);
  const MessageCall& m = TestHost().messages[0];
  EXPECT_EQ(m.text, "Are you sure you want to exit Nembo?");
  EXPECT_EQ(m.title, "Going Fishing Again?");
  EXPECT_EQ(m.icon, MsgIcon::Question);
  EXPECT_EQ(m.buttons, MsgButtons::YesNoCancel);
  EXPECT_EQ(m.defaultButton, MsgResult::No);
  EXPECT_EQ(window->isVisible(), !GetParam().ends);
  // The store is closed together with the window and stays open if the user does not confirm.
  EXPECT_EQ(gSQL.IsInitialised(), !GetParam().ends);
  // Nothing is saved on the way out.
  EXPECT_EQ(dir.Read("nembo.xml"), LogXml({Trip(1, "2024-03-02", 1)}));
}

INSTANTIATE_TEST_SUITE_P(Answers, ExitTest,
                         ::testing::Values(ExitCase{"Yes", MsgResult::Yes, true}, ExitCase{"No", MsgResult::No, false},
                                           ExitCase{"Cancel", MsgResult::Cancel, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NemboTest, ClosingTheWindowAsksLikeExit) {
  Store({}, {});
  Open();
  TestHost().answers.push_back(MsgResult::No);
  // QWidget::close() returns false when the window refuses the close event. That makes the result
  // of the question visible here without looking at the window.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  TestHost().answers.push_back(MsgResult::Yes);
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(gSQL.IsInitialised());
  // One question for each attempt: a refused close must not suppress the next question, and an
  // accepted one must not ask twice.
  EXPECT_EQ(TestHost().messages.size(), 2u);
}

TEST_F(NemboTest, AboutGreysTheListAndStaysUntilOK) {
  Store({}, {});
  Open();
  bool seen = false, okVisible = false, greyed = false, stillOpen = false;
  QColor base;
  // Looks 2.5 seconds after the command, so a window that had closed itself by then would leave
  // seen false. The timer is set first because the trigger below returns only after OK was
  // clicked.
  QTimer::singleShot(2500, [&] {
    auto* about = qobject_cast<fSplash*>(QApplication::activeModalWidget());
    seen = about != nullptr;
    if (!about) return;
    stillOpen = about->isVisible();
    okVisible = about->cmdOK->isVisible();
    greyed = !window->lvwEntry->isEnabled();
    base = window->lvwEntry->palette().color(QPalette::Base);
    QTest::mouseClick(about->cmdOK, Qt::LeftButton);
  });
  window->Button("icoAbout")->trigger();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(okVisible);
  EXPECT_TRUE(greyed);
  EXPECT_EQ(base, QApplication::palette().color(QPalette::Active, QPalette::Window));
  // Guards the comparison before it: if the list had kept its normal colour, and the palette used
  // that colour for windows too, the first check alone would prove nothing.
  EXPECT_NE(base, QApplication::palette().color(QPalette::Active, QPalette::Base));
  // Back from About, the list is usable and white again.
  EXPECT_TRUE(window->lvwEntry->isEnabled());
  EXPECT_EQ(window->lvwEntry->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Active, QPalette::Base));
}

TEST_F(NemboTest, MainWithMissingEntriesReportsOnceAndShowsEmptyListUnderSplash) {
  dir.CopyData();
  QFile::remove(dir.File("nembo.xml"));
  WriteLocations(dir, {Place(1, "Harbour Wall")});
  bool splashSeen = false, okHidden = false, mainShown = false;
  // Set before Main() is called, because Main() keeps control until the splash has closed and the
  // splash can only be looked at from inside its event loop.
  QTimer::singleShot(500, [&] {
    auto* splash = qobject_cast<fSplash*>(QApplication::activeModalWidget());
    splashSeen = splash && splash->isVisible();
    // The start uses the same class as About, but without the OK button, since here it closes by
    // itself.
    okHidden = splash && !splash->cmdOK->isVisible();
    mainShown = MainWindow() && MainWindow()->isVisible();
  });
  ASSERT_TRUE(Main());
  EXPECT_TRUE(splashSeen);
  EXPECT_TRUE(okHidden);
  EXPECT_TRUE(mainShown);
  // Main returns when the splash has closed itself.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ASSERT_NE(MainWindow(), nullptr);
  EXPECT_EQ(Rows(MainWindow()->lvwEntry), 0);
  // The missing log is read by the window while it loads, yet the user must see a single message
  // and not one for every part that needs the entries.
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_TRUE(TestHost().messages[0].text.startsWith("An error has occurred in Nembo in cSQL.EntryList"));
  EXPECT_TRUE(MainWindow()->Button("icoAdd")->isEnabled());
}

TEST_F(NemboTest, MainWithFailingInitShowsNoWindow) {
  dir.CopyData();
  // Replaces the opening of the store with one that returns 1. Zero means success, so Main() has
  // to give up before it makes the main window.
  SetStoreOpener([] { return int32_t{1}; });
  EXPECT_FALSE(Main());
  EXPECT_EQ(MainWindow(), nullptr);
  // The list of top-level widgets also holds hidden ones, so visibility is what counts. This
  // catches a splash left on the screen as well as the main window.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

}  // namespace

namespace {
// Runs the editor of a toolbar command, letting it store the working record changed by
// change, and returns how often the list was refilled meanwhile.
int SaveThroughEditor(fNembo& w, const char* button, const std::function<void(cRecord&)>& change) {
  int resets = 0;
  QObject::connect(w.entryModel, &QAbstractItemModel::modelReset, &w, [&] { ++resets; });
  auto* poll = new QTimer(&w);
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    auto* e = qobject_cast<fEntry*>(QApplication::activeModalWidget());
    // Fires until an editor is up and visible; other modal windows are passed over by the cast.
    if (!e || !e->isVisible()) return;
    poll->stop();
    cRecord r(e->WorkingRecord().node());
    change(r);
    // The change goes straight to the store, past the editor's own controls. The window learns of
    // it after the editor has closed, still within trigger(), so callers can read the list as soon
    // as this function returns.
    EXPECT_EQ(gSQL.EntryUpdate(r.node()), 0);
    e->close();
  });
  poll->start(10);
  w.Button(button)->trigger();
  poll->stop();
  // The window outlives this function and may be used for another edit, so the timer must not stay
  // behind with references to these locals.
  delete poll;
  return resets;
}
}  // namespace

TEST_F(NemboTest, AnEditedEntryMovesToItsPlaceWithoutARefill) {
  Store({Trip(1, "2024-03-02", 1), Trip(2, "2024-03-09", 2), Trip(3, "2024-03-16", 1)},
        {Place(1, "Harbour Wall"), Place(2, "North Point")});
  Open();
  ClickHeader(2);  // by location: Harbour Wall (1, 3), North Point (2)
  ASSERT_EQ(Column(0), QStringList({"2024-03-02", "2024-03-16", "2024-03-09"}));
  QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, RowPoint(2));
  ASSERT_EQ(window->SelectedEntryNo(), 2);
  const int resets = SaveThroughEditor(*window, "icoEdit", [](cRecord& r) {
    r.SetField(entry::kLocNo, "1");
    // This becomes the earliest date of all. The list is sorted by location, so the date must not
    // move the row to the top.
    r.SetField(entry::kStartDate, "2024-02-01");
  });
  // A refill resets the model, while changing or moving a single row does not, so a count of 0
  // rules out a reload of the whole list.
  EXPECT_EQ(resets, 0) << "only the changed row is updated";
  // Equal locations in file order, as after a refill; the first row selected.
  EXPECT_EQ(Column(0), QStringList({"2024-03-02", "2024-02-01", "2024-03-16"}));
  EXPECT_EQ(Column(2), QStringList({"Harbour Wall", "Harbour Wall", "Harbour Wall"}));
  // The top row is entry 1, so the selection does not follow the edited entry 2 to its new place
  // in the middle.
  EXPECT_TRUE(RowSelected(&List(), 0));
  EXPECT_EQ(Arrows(), QStringList({"", "", "Up", "", "", "", "", "", ""}));

  // Delete removes its row alone.
  QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, RowPoint(1));
  TestHost().answers.push_back(MsgResult::Yes);
  int deleteResets = 0;
  QObject::connect(window->entryModel, &QAbstractItemModel::modelReset, window.get(), [&] { ++deleteResets; });
  window->Button("icoDelete")->trigger();
  EXPECT_EQ(deleteResets, 0);
  // The row removed was the edited entry 2, which had moved to row 1. Entries 1 and 3 keep their
  // order.
  EXPECT_EQ(Column(0), QStringList({"2024-03-02", "2024-03-16"}));
}

TEST_F(NemboTest, ARenamedLocationShowsInEveryRowAfterTheNextEdit) {
  Store({Trip(1, "2024-03-02", 1), Trip(2, "2024-03-09", 1)}, {Place(1, "Harbour Wall")});
  Open();
  // Renamed while the location list was open; the entry list is not reloaded then.
  auto* poll = new QTimer(window.get());
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    QWidget* m = QApplication::activeModalWidget();
    // The location window is recognised by its object name, so this test does not depend on its
    // class.
    if (!m || m->objectName() != "fLocs") return;
    poll->stop();
    cRecord loc;
    ASSERT_EQ(gSQL.LocationGet(1, loc), 0);
    loc.SetField(1, "Old Wharf");
    EXPECT_EQ(gSQL.LocationUpdate(loc.node()), 0);
    m->close();
  });
  poll->start(10);
  window->Button("Earth")->trigger();
  // The rows keep the location text they were filled with, so closing the location window changes
  // nothing here yet.
  EXPECT_EQ(Column(2), QStringList({"Harbour Wall", "Harbour Wall"}));
  QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, RowPoint(1));
  SaveThroughEditor(*window, "icoEdit", [](cRecord& r) { r.SetField(entry::kEndTime, "10:00"); });
  // Only entry 2 was edited, but entry 1 shares its location. Updating just the edited row would
  // leave "Harbour Wall" in the first one.
  EXPECT_EQ(Column(2), QStringList({"Old Wharf", "Old Wharf"}));
  // The new end time, in contrast, belongs to entry 2 alone.
  EXPECT_EQ(Column(4), QStringList({"09:30", "10:00"}));
}
