// The report designer: choosing and ordering columns, saved reports, customising.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "LogFixture.h"
#include "ScriptedHost.h"
#include "TestDir.h"
#include "app/fNembo.h"
#include "store/EntryLayout.h"
#include "store/LocationLayout.h"
#include "store/ReportLayouts.h"
#include "reports/arLogList.h"
#include "reports/engine/ReportPreview.h"
#include "reports/fCustom.h"
#include "reports/fRptLog.h"
#include "store/cSQL.h"

namespace {

// Names and numbers are parallel lists: TideEnd is field 7, StartDate 1, TideStart 6. Neither
// report is in ascending field order, so a load that sorted the columns would show. The report
// numbers 1 and 4 leave a gap, so a number can't be mistaken for a position or a count.
const QByteArray kTwoReports =
    "<data><report><RptNo>1</RptNo><RptDesc>Tides</RptDesc><RptFieldNames>TideEnd,StartDate,TideStart</RptFieldNames>"
    "<RptFieldNos>7,1,6</RptFieldNos></report><report><RptNo>4</RptNo><RptDesc>Catch</RptDesc>"
    "<RptFieldNames>FishCaught,BaitUsed</RptFieldNames><RptFieldNos>28,25</RptFieldNos></report></data>";

// The numbers 3 and 5 differ from the positions, so a test can tell a location's number from its
// index in a list.
QVector<Location> TwoLocations() {
  const auto place = [](int no, const char* name, const char* lat, const char* lon) {
    return MakeLocation(no, name, {{loc::kLocLatt, lat}, {loc::kLocLong, lon}, {loc::kLocGMT, "12"}, {loc::kLocDST, "1"}});
  };
  return {place(3, "Rocky Point", "-36.8", "174.7"), place(5, "Harbour Wall", "-36.9", "174.8")};
}

// Entries (start date, location number) numbered from 1; the other fields empty.
QVector<LogEntry> Entries(const QList<std::pair<QString, int>>& rows) {
  QVector<LogEntry> out;
  // The size is read before the append, so the first row becomes entry 1, the second entry 2.
  for (const auto& [date, place] : rows)
    out << MakeEntry(static_cast<int>(out.size()) + 1, {{entry::kStartDate, date}, {entry::kLocNo, QString::number(place)}});
  return out;
}

// Keeps list order from top to bottom, so comparing the result checks the arrangement as well as
// the content.
QStringList Texts(const QListWidget* l) {
  QStringList out;
  for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

// The field number travels with each item as user data; toInt turns missing data into 0, which
// matches no expected number in these tests.
QList<int> Numbers(const QListWidget* l) {
  QList<int> out;
  for (int i = 0; i < l->count(); ++i) out << l->item(i)->data(Qt::UserRole).toInt();
  return out;
}

// Compares neighbours without regard to case. Equal neighbours pass, and so does a list of none or
// one, so the tests check counts separately where that matters.
bool SortedAlphabetically(const QStringList& s) {
  for (int i = 1; i < s.size(); ++i)
    if (QString::compare(s[i - 1], s[i], Qt::CaseInsensitive) > 0) return false;
  return true;
}

// The saved reports in Rpt.xml on disk, each as "number|description|names|numbers".
QStringList ReportsOnDisk(const TestDir& dir) {
  pugi::xml_document doc;
  const QByteArray bytes = dir.Read(QStringLiteral("Rpt.xml"));
  // A parse failure yields a marker row instead of an empty list, so a damaged file can't pass for
  // one that holds no reports.
  if (!doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))) return {QStringLiteral("<unreadable>")};
  QStringList out;
  // Fields are taken by position, not by tag name, so the order of the child elements counts too.
  // The first of kTwoReports becomes "1|Tides|TideEnd,StartDate,TideStart|7,1,6".
  for (pugi::xml_node r = doc.child("data").first_child(); r; r = r.next_sibling())
    out << QStringList{Field(r, 0), Field(r, 1), Field(r, 2), Field(r, 3)}.join(QLatin1Char('|'));
  return out;
}

// The captions in their opening order, with Location at index 4. The other 26 fields start in the
// available list, which makes 36 in all; the counts in the tests below follow from that.
const QStringList kDefaultColumns = {"Start Date", "End Date",   "Start Time",    "End Time",       "Location",
                                     "Tide at Start", "Tide at End", "Prediction", "Fishing Action", "Species Caught"};

// Gives each test its own data directory and a designer window built on it. A test calls Open
// first, since w is null until then; the helpers then work the real widgets, and ReportsOnDisk
// shows what reached the file.
class RptLogTest : public ::testing::Test {
 protected:
  // The order matters: the copied data comes first so that the writes after it replace the files
  // under test, and all of them are in place before the store is initialised and the form loads.
  // The defaults give no saved reports, locations or entries.
  void Open(const QByteArray& reports = "<data></data>", const QVector<Location>& locations = {},
            const QVector<LogEntry>& entries = {}) {
    dir.CopyData();
    dir.Write(QStringLiteral("Rpt.xml"), reports);
    WriteLocations(dir, locations);
    WriteLog(dir, entries);
    // A fatal assertion returns from Open only; the test body that called it goes on running.
    ASSERT_EQ(dir.InitStore(), 0);
    w = std::make_unique<fRptLog>(nullptr);
    w->Form_Load();
    w->show();
    // Focus and mouse events need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  }
  // Destroys the window while the directory still exists. A test that has already reset w is fine,
  // since resetting an empty pointer does nothing.
  void TearDown() override { w.reset(); }

  // A disabled button would swallow the click without a sign, so that case is made a failure that
  // names the button.
  static void Click(QAbstractButton* b) {
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // Insists on exactly one match: a missing caption, or one that appears twice, fails here instead
  // of acting on the wrong row.
  static void Pick(QListWidget* l, const QString& text) {
    const auto found = l->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    l->setCurrentItem(found.first());
  }
  // Sets the index from code and leaves chkSaved as it is. Setting the index that is already
  // current changes nothing and emits no change signal, so choosing the same report again has to
  // go through the drop-down list.
  void ChooseSaved(const QString& desc) {
    const int i = w->cboSaved->findText(desc);
    ASSERT_GE(i, 0);
    w->cboSaved->setCurrentIndex(i);
  }

  // Declared before w, so it is destroyed after it.
  TestDir dir;
  std::unique_ptr<fRptLog> w;
};

TEST_F(RptLogTest, OpensWithTheDefaultReportAndNoSavedReports) {
  Open();
  EXPECT_EQ(w->windowTitle(), "Log Reporting");
  EXPECT_EQ(Texts(w->lstRpt), kDefaultColumns);
  EXPECT_EQ(Numbers(w->lstRpt), (QList<int>{1, 2, 3, 4, 5, 6, 7, 17, 27, 28}));
  // 36 fields less the 10 in the default report.
  EXPECT_EQ(w->lstAvail->count(), 26);
  EXPECT_TRUE(SortedAlphabetically(Texts(w->lstAvail)));
  EXPECT_FALSE(w->chkSaved->isEnabled());
  EXPECT_FALSE(w->cboSaved->isEnabled());
  EXPECT_EQ(w->cboSaved->count(), 0);
  // Save follows changes to the columns, and none has been made yet.
  EXPECT_FALSE(w->cmdSave->isEnabled());
  EXPECT_FALSE(w->cmdDelete->isEnabled());
  EXPECT_TRUE(w->cmdPreview->isEnabled());
  EXPECT_TRUE(w->chkDesc->isEnabled());
  EXPECT_EQ(w->chkDesc->text(), "Sort by Start Date Desc");
  ASSERT_EQ(w->cboLocation->count(), 1);
  EXPECT_EQ(w->cboLocation->itemText(0), "All Locations");
  EXPECT_EQ(w->cboLocation->currentIndex(), 0);
  EXPECT_FALSE(w->frSaved->isVisible());
}

TEST_F(RptLogTest, FirstFieldGivesTheSortCaptionAndEmptyListDisablesPreview) {
  Open();
  Pick(w->lstRpt, "Location");
  // Location starts at index 4, so four steps bring it to the top, where it gives the sort
  // caption.
  for (int i = 0; i < 4; ++i) Click(w->cmdUp);
  EXPECT_EQ(Texts(w->lstRpt).first(), "Location");
  EXPECT_EQ(w->chkDesc->text(), "Sort by Location Desc");
  EXPECT_TRUE(w->cmdSave->isEnabled());

  Click(w->cmdBackAll);
  EXPECT_EQ(w->lstRpt->count(), 0);
  // The 10 report fields join the 26 available ones.
  EXPECT_EQ(w->lstAvail->count(), 36);
  EXPECT_TRUE(SortedAlphabetically(Texts(w->lstAvail)));
  // With no first field there is nothing to sort by: the caption goes blank and the box is
  // disabled.
  EXPECT_EQ(w->chkDesc->text(), "");
  EXPECT_FALSE(w->chkDesc->isEnabled());
  EXPECT_FALSE(w->cmdPreview->isEnabled());

  // Double-click brings a field back; the caption follows it.
  Pick(w->lstAvail, "Weather");
  // The signal is emitted directly, so this covers what the designer does with a double-click, not
  // the mouse handling of the list.
  emit w->lstAvail->itemDoubleClicked(w->lstAvail->currentItem());
  EXPECT_EQ(Texts(w->lstRpt), QStringList{"Weather"});
  EXPECT_EQ(w->chkDesc->text(), "Sort by Weather Desc");
  EXPECT_TRUE(w->cmdPreview->isEnabled());
}

TEST_F(RptLogTest, MovingOneFieldEachWay) {
  Open();
  Pick(w->lstAvail, "Moon Phase");
  Click(w->cmdMove);
  EXPECT_EQ(Texts(w->lstRpt).last(), "Moon Phase");
  // The field number must move along with the caption, because reports are stored by number as
  // well as by name.
  EXPECT_EQ(Numbers(w->lstRpt).last(), 16);
  EXPECT_FALSE(Texts(w->lstAvail).contains("Moon Phase"));

  Pick(w->lstRpt, "End Date");
  Click(w->cmdBack);
  EXPECT_FALSE(Texts(w->lstRpt).contains("End Date"));
  EXPECT_TRUE(Texts(w->lstAvail).contains("End Date"));
  EXPECT_TRUE(SortedAlphabetically(Texts(w->lstAvail)));

  // Nothing selected: nothing moves.
  const QStringList before = Texts(w->lstRpt);
  Click(w->cmdMove);
  Click(w->cmdBack);
  EXPECT_EQ(Texts(w->lstRpt), before);
}

TEST_F(RptLogTest, UpAndDownAtTheEndsOrWithoutSelectionChangeNothing) {
  Open();
  // The first two cases push an end item outwards; the last two have no selection at all.
  const struct {
    const char* selected;  // nullptr: no selection
    bool up;
  } cases[] = {{"Start Date", true}, {"Species Caught", false}, {nullptr, true}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected ? c.selected : "(none)");
    if (c.selected)
      Pick(w->lstRpt, QString::fromLatin1(c.selected));
    else
      w->lstRpt->clearSelection();
    // Clearing the selection leaves the current row in place, so the row is read afterwards. In
    // the third case Species Caught is still current at index 9, and Up would move it if the
    // designer went by the current row instead of the selection.
    const int row = w->lstRpt->currentRow();
    Click(c.up ? w->cmdUp : w->cmdDn);
    EXPECT_EQ(Texts(w->lstRpt), kDefaultColumns);
    EXPECT_EQ(w->lstRpt->selectedItems().size(), c.selected ? 1 : 0);
    EXPECT_EQ(w->lstRpt->currentRow(), row);
    EXPECT_FALSE(w->cmdSave->isEnabled());  // no SetControls ran
  }
  Pick(w->lstRpt, "Location");
  Click(w->cmdDn);
  // One step down from index 4. The moved item must stay selected, so that repeated clicks keep
  // moving the same field.
  EXPECT_EQ(Texts(w->lstRpt).indexOf("Location"), 5);
  ASSERT_EQ(w->lstRpt->selectedItems().size(), 1);
  EXPECT_EQ(w->lstRpt->selectedItems().first()->text(), "Location");
  // Before the move index 5 held Tide at Start, number 6; Location's own number 5 has to arrive
  // there with its caption.
  EXPECT_EQ(Numbers(w->lstRpt)[5], 5);
  EXPECT_TRUE(w->lstRpt->isEnabled());
}

TEST_F(RptLogTest, MoveAllAppendsAlphabeticallyAfterTheReportFields) {
  Open();
  // Taken before the click, since moving everything empties the list.
  const QStringList avail = Texts(w->lstAvail);
  Click(w->cmdMoveAll);
  EXPECT_EQ(w->lstAvail->count(), 0);
  EXPECT_EQ(Texts(w->lstRpt), kDefaultColumns + avail);
  EXPECT_TRUE(SortedAlphabetically(avail));
}

TEST_F(RptLogTest, SaveIsAChangeIndicator) {
  Open();
  EXPECT_FALSE(w->cmdSave->isEnabled());
  Click(w->cmdMoveAll);
  EXPECT_TRUE(w->cmdSave->isEnabled());

  Click(w->cmdSave);
  EXPECT_TRUE(w->frSaved->isVisible());
  for (QPushButton* b : {w->cmdSave, w->cmdDelete, w->cmdPreview, w->cmdClose, w->cmdCustom})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  Click(w->cmdSavedCancel);
  EXPECT_FALSE(w->frSaved->isVisible());
  // Cancelling keeps the unsaved change, so Save is enabled again. Delete is left out of this list
  // because no saved report is chosen.
  for (QPushButton* b : {w->cmdSave, w->cmdPreview, w->cmdClose, w->cmdCustom})
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(RptLogTest, OpenPanelShutsOffWhatItCovers) {
  Open(kTwoReports);
  Click(w->cmdMove);  // any change enables Save
  Click(w->cmdSave);
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  // Tab only reaches the panel's own controls.
  w->txtSaved->setFocus();
  // Eight presses are enough to go past the panel's last control and wrap round to its first. Each
  // key goes to whatever has the focus at that moment.
  for (int i = 0; i < 8; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(w->frSaved->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->objectName().toStdString();
  }
  // The list type is spelled out because the widgets have different pointer types, from which the
  // loop could not deduce one.
  for (QWidget* x : std::initializer_list<QWidget*>{w->lstAvail, w->lstRpt, w->cmdMove, w->cmdUp, w->chkSaved,
                                                     w->cboSaved, w->cboLocation, w->chkDesc})
    EXPECT_FALSE(x->isEnabled()) << x->objectName().toStdString();
  Click(w->cmdSavedCancel);
  for (QWidget* x : std::initializer_list<QWidget*>{w->lstAvail, w->lstRpt, w->cmdMove, w->cmdUp, w->chkSaved,
                                                     w->cboSaved, w->cboLocation, w->chkDesc})
    EXPECT_TRUE(x->isEnabled()) << x->objectName().toStdString();
}

TEST_F(RptLogTest, NoSavedReportsStayDisabledAfterThePanel) {
  Open();
  Click(w->cmdMove);
  Click(w->cmdSave);
  Click(w->cmdSavedCancel);
  // Closing the panel must restore the state that fits the data, not simply enable everything it
  // had covered.
  EXPECT_FALSE(w->chkSaved->isEnabled());
  EXPECT_FALSE(w->cboSaved->isEnabled());
  // The same rule for the sort box: once the report is empty it stays disabled.
  Click(w->cmdBackAll);
  EXPECT_FALSE(w->chkDesc->isEnabled());
}

TEST_F(RptLogTest, FirstSavedReportIsNewAndStoredInColumnOrder) {
  Open();
  Pick(w->lstRpt, "Location");
  // One step up puts Location before End Time, which is why the stored numbers below run 3,5,4.
  Click(w->cmdUp);
  Click(w->cmdSave);
  // With no report to overwrite, the new report is the only possibility, so the box is ticked and
  // locked.
  EXPECT_TRUE(w->chkNew->isChecked());
  EXPECT_FALSE(w->chkNew->isEnabled());
  EXPECT_EQ(w->txtSaved->text(), "");
  // OK needs a description; typing one enables it and clearing it disables it again.
  EXPECT_FALSE(w->cmdSavedOK->isEnabled());
  QTest::keyClicks(w->txtSaved, "Where");
  EXPECT_TRUE(w->cmdSavedOK->isEnabled());
  w->txtSaved->clear();
  EXPECT_FALSE(w->cmdSavedOK->isEnabled());
  QTest::keyClicks(w->txtSaved, "My trips");
  Click(w->cmdSavedOK);

  EXPECT_EQ(ReportsOnDisk(dir),
            QStringList{"1|My trips|StartDate,EndDate,StartTime,LocNo,EndTime,TideStart,TideEnd,Prediction,FishAction,"
                        "FishCaught|1,2,3,5,4,6,7,17,27,28"});
  EXPECT_FALSE(w->frSaved->isVisible());
  EXPECT_FALSE(w->cmdSave->isEnabled());
  EXPECT_TRUE(w->cmdClose->isEnabled());
  ASSERT_EQ(w->cboSaved->count(), 1);
  EXPECT_EQ(w->cboSaved->itemText(0), "My trips");
  // The report just saved is listed but not chosen, so Delete stays disabled and the Saved box
  // unticked.
  EXPECT_EQ(w->cboSaved->currentIndex(), -1);
  EXPECT_TRUE(w->chkSaved->isEnabled());
  EXPECT_FALSE(w->chkSaved->isChecked());
  EXPECT_FALSE(w->cmdDelete->isEnabled());

  // The next change enables Save again; the second save offers a choice.
  Click(w->cmdMoveAll);
  EXPECT_TRUE(w->cmdSave->isEnabled());
  Click(w->cmdSave);
  EXPECT_FALSE(w->chkNew->isChecked());
  EXPECT_TRUE(w->chkNew->isEnabled());
  Click(w->cmdSavedCancel);
}

TEST_F(RptLogTest, KeysAfterTheMouseClosesThePanelGoToAVisibleControl) {
  Open();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  Click(w->cmdMove);  // a change: Save lights
  Click(w->cmdSave);
  // The keys go to whichever widget has the focus, so the single report checked below also shows
  // that opening the panel puts the cursor in the description.
  QTest::keyClicks(QApplication::focusWidget(), "Trip");
  Click(w->cmdSavedOK);
  ASSERT_EQ(ReportsOnDisk(dir).size(), 1);
  QWidget* f = QApplication::focusWidget();
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->isVisible() && f->isEnabled()) << f->objectName().toStdString();
  // If the focus stayed on the hidden OK button, one of these keys could press it again and save a
  // second report.
  for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
    QTest::keyClick(QApplication::focusWidget(), k);
  EXPECT_EQ(ReportsOnDisk(dir).size(), 1);
  EXPECT_FALSE(w->frSaved->isVisible());
  EXPECT_TRUE(TestHost().messages.empty());

  // Cancel the same way, with the mouse: the keys go to Save again, as a user sees.
  Click(w->cmdMove);
  Click(w->cmdSave);
  Click(w->cmdSavedCancel);
  f = QApplication::focusWidget();
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->isVisible() && f->isEnabled()) << f->objectName().toStdString();
  EXPECT_EQ(ReportsOnDisk(dir).size(), 1);
}

TEST_F(RptLogTest, DescriptionStopsAtFiftyCharacters) {
  Open();
  Click(w->cmdMove);
  Click(w->cmdSave);
  // Typed key by key, because a length limit on input is what is being tested: 60 characters go in
  // and 50 remain.
  QTest::keyClicks(w->txtSaved, QString(60, QLatin1Char('x')));
  EXPECT_EQ(w->txtSaved->text().size(), 50);
}

TEST_F(RptLogTest, ChoosingSavedReportsLoadsTheirColumnsInStoredOrder) {
  Open(kTwoReports);
  EXPECT_TRUE(w->chkSaved->isEnabled());
  EXPECT_TRUE(w->cboSaved->isEnabled());
  EXPECT_EQ(w->cboSaved->currentIndex(), -1);
  ASSERT_EQ(w->cboSaved->count(), 2);
  // The item data is the report's number, 4, not its position, 1.
  EXPECT_EQ(w->cboSaved->itemData(1).toInt(), 4);

  Click(w->chkSaved);
  ChooseSaved("Tides");
  EXPECT_EQ(Texts(w->lstRpt), (QStringList{"Tide at End", "Start Date", "Tide at Start"}));
  EXPECT_EQ(Numbers(w->lstRpt), (QList<int>{7, 1, 6}));
  // 36 fields less the three in Tides; Catch has two columns and so leaves 34.
  EXPECT_EQ(w->lstAvail->count(), 33);
  EXPECT_TRUE(SortedAlphabetically(Texts(w->lstAvail)));
  EXPECT_EQ(w->chkDesc->text(), "Sort by Tide at End Desc");
  EXPECT_TRUE(w->cmdDelete->isEnabled());
  EXPECT_TRUE(w->cmdSave->isEnabled());

  ChooseSaved("Catch");
  EXPECT_EQ(Texts(w->lstRpt), (QStringList{"Species Caught", "Bait/Lure/Fly Used"}));
  EXPECT_EQ(w->lstAvail->count(), 34);

  // Picking the report already chosen from the drop-down list undoes changes to its columns.
  Pick(w->lstRpt, "Species Caught");
  Click(w->cmdBack);
  ASSERT_EQ(w->lstRpt->count(), 1);
  QCoreApplication::processEvents();
  // Choosing the current row again does not change the index, so only the activated signal tells
  // the designer about it. The test therefore goes through the real drop-down list and presses
  // Return there.
  w->cboSaved->showPopup();
  QAbstractItemView* view = w->cboSaved->view();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
  view->setCurrentIndex(view->model()->index(w->cboSaved->currentIndex(), 0));
  QSignalSpy spy(w->cboSaved, &QComboBox::activated);
  QTest::keyClick(view, Qt::Key_Return);
  // Confirms that the choice really reached the box once; without this the column check below
  // could fail for an unrelated reason.
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(Texts(w->lstRpt), (QStringList{"Species Caught", "Bait/Lure/Fly Used"}));
  EXPECT_EQ(w->lstAvail->count(), 34);

  // Unticking is choosing no saved report: back to the default report.
  Click(w->chkSaved);
  EXPECT_FALSE(w->cboSaved->isEnabled());
  EXPECT_EQ(w->cboSaved->currentIndex(), -1);
  EXPECT_EQ(Texts(w->lstRpt), kDefaultColumns);
  EXPECT_FALSE(w->cmdDelete->isEnabled());
}

TEST_F(RptLogTest, DeleteAnsweredNoKeepsTheReportButClearsTheChoice) {
  Open(kTwoReports);
  ChooseSaved("Catch");
  const QStringList before = ReportsOnDisk(dir);
  // Queued before the click, because the question is asked and answered while the click is being
  // handled.
  TestHost().answers.push_back(MsgResult::No);
  Click(w->cmdDelete);
  ASSERT_EQ(TestHost().messages.size(), 1u);
  const MessageCall& m = TestHost().messages[0];
  EXPECT_EQ(m.text, "Are you sure you want to delete this custom report");
  EXPECT_EQ(m.title, "Remove Custom Report");
  EXPECT_EQ(m.icon, MsgIcon::Question);
  EXPECT_EQ(m.buttons, MsgButtons::YesNoCancel);
  EXPECT_EQ(m.defaultButton, MsgResult::No);
  EXPECT_EQ(ReportsOnDisk(dir), before);
  EXPECT_EQ(w->cboSaved->count(), 2);
  // The choice is cleared even though nothing was deleted, and Delete goes off with it.
  EXPECT_EQ(w->cboSaved->currentIndex(), -1);
  EXPECT_FALSE(w->cmdDelete->isEnabled());
  // The columns that were loaded stay.
  EXPECT_EQ(Texts(w->lstRpt), (QStringList{"Species Caught", "Bait/Lure/Fly Used"}));

  ChooseSaved("Tides");
  TestHost().answers.push_back(MsgResult::Yes);
  Click(w->cmdDelete);
  // before[1] is Catch, so only Tides has gone and the remaining record is unchanged.
  EXPECT_EQ(ReportsOnDisk(dir), QStringList{before[1]});
  ASSERT_EQ(w->cboSaved->count(), 1);
  EXPECT_EQ(w->cboSaved->itemText(0), "Catch");
  EXPECT_EQ(w->cboSaved->currentIndex(), -1);
}

TEST_F(RptLogTest, SavingOverTheChosenReportOrAsANewOne) {
  Open(kTwoReports);
  Click(w->chkSaved);
  ChooseSaved("Catch");
  Pick(w->lstAvail, "Weather");
  Click(w->cmdMove);
  Click(w->cmdSave);
  EXPECT_FALSE(w->chkNew->isChecked());
  EXPECT_TRUE(w->chkNew->isEnabled());
  EXPECT_EQ(w->txtSaved->text(), "Catch");  // saving over it starts from its name
  w->txtSaved->setText("Catch and weather");
  Click(w->cmdSavedOK);
  // Saving over a report keeps its number 4 and its place in the file; the new description and the
  // added field 22 replace the old content.
  EXPECT_EQ(ReportsOnDisk(dir),
            (QStringList{"1|Tides|TideEnd,StartDate,TideStart|7,1,6",
                         "4|Catch and weather|FishCaught,BaitUsed,Weather|28,25,22"}));
  EXPECT_FALSE(w->chkSaved->isChecked());
  EXPECT_EQ(w->cboSaved->currentIndex(), -1);

  // As a new report: a new number after the last, the chosen one untouched.
  Click(w->chkSaved);
  ChooseSaved("Tides");
  Click(w->cmdSave);
  Click(w->chkNew);
  EXPECT_TRUE(w->chkNew->isChecked());
  w->txtSaved->setText("Tides again");
  Click(w->chkNew);  // unticking copies the chosen report's name back
  EXPECT_EQ(w->txtSaved->text(), "Tides");
  Click(w->chkNew);
  w->txtSaved->setText("Tides again");
  Click(w->cmdSavedOK);
  const QStringList after = ReportsOnDisk(dir);
  ASSERT_EQ(after.size(), 3);
  EXPECT_EQ(after[0], "1|Tides|TideEnd,StartDate,TideStart|7,1,6");
  // The highest number in use is 4, so the new report gets 5, not 3 as a count would give.
  EXPECT_EQ(after[2], "5|Tides again|TideEnd,StartDate,TideStart|7,1,6");
}

TEST_F(RptLogTest, EmptyReportCannotBeSaved) {
  Open();
  Click(w->cmdBackAll);
  // Save is enabled because the columns changed, even though none is left; it is the panel's OK
  // that refuses an empty report.
  Click(w->cmdSave);
  QTest::keyClicks(w->txtSaved, "Nothing");
  EXPECT_FALSE(w->cmdSavedOK->isEnabled());
  // Return in the description must not get round the disabled OK button.
  QTest::keyClick(w->txtSaved, Qt::Key_Return);
  EXPECT_TRUE(w->frSaved->isVisible());
  EXPECT_EQ(ReportsOnDisk(dir), QStringList{});
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(RptLogTest, FailedSaveLeavesThePanelOpen) {
  Open();
  // A read-only file makes the write fail. On Unix this needs an ordinary account, as root can
  // write regardless of the permission bits.
  QFile::setPermissions(dir.File("Rpt.xml"), QFileDevice::ReadOwner);
  Click(w->cmdMove);
  Click(w->cmdSave);
  QTest::keyClicks(w->txtSaved, "Kept");
  Click(w->cmdSavedOK);
  EXPECT_EQ(TestHost().CountTitled("Nembo Error"), 1);
  // The panel stays open with its text so that the user can try again, and Close remains disabled
  // as long as it is open.
  EXPECT_TRUE(w->frSaved->isVisible());
  EXPECT_EQ(w->txtSaved->text(), "Kept");
  EXPECT_FALSE(w->cmdClose->isEnabled());
  // The failed attempt must leave the file byte for byte as it was.
  EXPECT_EQ(dir.Read(QStringLiteral("Rpt.xml")), QByteArray("<data></data>"));
}

TEST_F(RptLogTest, RetriedSaveWritesTheReportOnce) {
  Open();
  QFile::setPermissions(dir.File("Rpt.xml"), QFileDevice::ReadOwner);
  Click(w->cmdMove);
  Click(w->cmdSave);
  QTest::keyClicks(w->txtSaved, "Once");
  Click(w->cmdSavedOK);
  // A second failure in a row: if each failed attempt left its report behind in memory, the later
  // successful save would write it several times.
  Click(w->cmdSavedOK);
  EXPECT_EQ(TestHost().CountTitled("Nembo Error"), 2);
  // Write access returns while the panel is still open, so the third click is a plain retry with
  // the same text.
  QFile::setPermissions(dir.File("Rpt.xml"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  Click(w->cmdSavedOK);
  EXPECT_FALSE(w->frSaved->isVisible());
  // The whole file is searched for the description and for report elements, so a leftover under
  // another number would be counted too.
  EXPECT_EQ(dir.Read(QStringLiteral("Rpt.xml")).count("<RptDesc>Once</RptDesc>"), 1) << dir.Read("Rpt.xml").constData();
  EXPECT_EQ(dir.Read(QStringLiteral("Rpt.xml")).count("<report>"), 1);
}

TEST_F(RptLogTest, LocationsAndTypedText) {
  Open("<data></data>", TwoLocations());
  ASSERT_EQ(w->cboLocation->count(), 3);
  EXPECT_EQ(w->cboLocation->itemText(1), "Rocky Point");
  EXPECT_EQ(w->cboLocation->itemText(2), "Harbour Wall");
  // 0 stands for all locations. Index 2 below gives 5, the location's own number.
  EXPECT_EQ(w->SelectedLocation(), 0);
  w->cboLocation->setCurrentIndex(2);
  EXPECT_EQ(w->SelectedLocation(), 5);
  // Typing is no choice: no item is selected and the filter is all locations.
  w->cboLocation->lineEdit()->setFocus();
  QTest::keyClicks(w->cboLocation->lineEdit(), "x");
  EXPECT_EQ(w->cboLocation->currentIndex(), -1);
  EXPECT_EQ(w->cboLocation->currentText(), "Harbour Wallx");
  EXPECT_EQ(w->SelectedLocation(), 0);
  // A location's whole name typed and left is still typing.
  w->cboLocation->lineEdit()->selectAll();
  QTest::keyClicks(w->cboLocation->lineEdit(), "Rocky Point");
  // Moving the focus away ends the edit, the moment at which a typed name might be matched to an
  // item.
  w->lstAvail->setFocus();
  EXPECT_EQ(w->cboLocation->currentIndex(), -1);
  EXPECT_EQ(w->SelectedLocation(), 0);
}

TEST_F(RptLogTest, PreviewReportsTheListedColumnsForTheChosenLocation) {
  Open(kTwoReports, TwoLocations(),
       Entries({{"2024-01-05", 3}, {"2023-11-20", 5}, {"2024-03-02", 3}, {"2023-12-24", 3}}));
  // A saved report is chosen, then the columns are changed without saving: the report
  // shows what the list shows.
  Click(w->chkSaved);
  ChooseSaved("Tides");
  Click(w->cmdBackAll);
  for (const char* f : {"Start Date", "Location"}) {
    Pick(w->lstAvail, QString::fromLatin1(f));
    Click(w->cmdMove);
  }
  w->cboLocation->setCurrentIndex(1);  // Rocky Point, number 3
  // Ticks descending order; the sort goes by the first listed column, here Start Date.
  Click(w->chkDesc);

  QStringList fieldNames;
  QWidget* owner = nullptr;
  int calls = 0;
  std::vector<std::vector<QString>> rows;
  // The hook runs while the preview is being made and copies out what the checks need, so nothing
  // refers to the report afterwards. If the report were not an arLogList, rows would stay empty
  // and the comparison would fail.
  ar::SetPreviewHook([&](ar::ReportPreview& p) {
    ++calls;
    owner = p.parentWidget();
    for (int i = 0; i < p.report().FieldCount(); ++i) fieldNames << p.report().FieldAt(i).name;
    if (auto* log = dynamic_cast<arLogList*>(&p.report())) rows = log->rows.Texts();
  });
  Click(w->cmdPreview);
  // The hook refers to local variables of this test, so it must be removed before they go out of
  // scope.
  ar::SetPreviewHook(nullptr);

  EXPECT_EQ(calls, 1);
  EXPECT_EQ(owner, w.get());
  EXPECT_EQ(fieldNames, (QStringList{"StartDate", "LocNo"}));
  // The entry at location 5 is filtered out, the other three run from newest to oldest, and the
  // location column shows the name instead of the number 3.
  const std::vector<std::vector<QString>> expected = {
      {"2024-03-02", "Rocky Point"}, {"2024-01-05", "Rocky Point"}, {"2023-12-24", "Rocky Point"}};
  EXPECT_EQ(rows, expected);
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(RptLogTest, MainWindowReportsCommandShowsTheDesignerModally) {
  Open("<data></data>", TwoLocations(), Entries({{"2024-01-05", 3}}));
  // Closes the fixture's own designer, as the main window is to open another one.
  w.reset();
  fNembo main;
  main.Form_Load();
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  bool seen = false, greyed = false;
  QWidget* owner = nullptr;
  // Reports blocks until the dialog is closed, so the checks are queued beforehand and run inside
  // its event loop. The last step clicks Close, which lets Reports return.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<fRptLog*>(QApplication::activeModalWidget());
    // Leaves seen false, which fails the check after the call.
    if (!d) return;
    seen = d->windowTitle() == "Log Reporting" && d->lstRpt->count() == kDefaultColumns.size();
    owner = d->parentWidget();
    greyed = !main.lvwEntry->isEnabled();
    QTest::mouseClick(d->cmdClose, Qt::LeftButton);
  });
  main.Reports();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(greyed);
  EXPECT_EQ(owner, &main);
  EXPECT_TRUE(main.lvwEntry->isEnabled());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(RptLogTest, TypingIntoTheSavedBoxClearsTheChoice) {
  Open(kTwoReports);
  ChooseSaved("Tides");
  EXPECT_TRUE(w->cmdDelete->isEnabled());
  w->cboSaved->lineEdit()->setFocus();
  QTest::keyClicks(w->cboSaved->lineEdit(), "zz");
  EXPECT_EQ(w->cboSaved->currentIndex(), -1);
  EXPECT_FALSE(w->cmdDelete->isEnabled());
  // Losing the choice does not touch the columns that were loaded.
  EXPECT_EQ(Texts(w->lstRpt), (QStringList{"Tide at End", "Start Date", "Tide at Start"}));

  // Leaving the box or pressing Enter is no choice either, whether the text is the start
  // of a report's name or the whole of it: the lists stay as they are.
  Click(w->cmdBackAll);
  // The report list has just been emptied, so a report loaded by mistake would show as a count
  // above 0. "c" is the start of Catch in another case; "Catch" is the full name.
  for (const char* typed : {"c", "Catch"}) {
    SCOPED_TRACE(typed);
    QLineEdit* edit = w->cboSaved->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(typed));
    QTest::keyClick(edit, Qt::Key_Return);
    w->lstAvail->setFocus();
    EXPECT_EQ(edit->text(), QString::fromLatin1(typed));
    EXPECT_EQ(w->cboSaved->currentIndex(), -1);
    EXPECT_EQ(w->lstRpt->count(), 0);
    EXPECT_FALSE(w->cmdDelete->isEnabled());
  }
}

TEST_F(RptLogTest, TypingOverAChosenReportKeepsWhatIsTyped) {
  Open(kTwoReports);
  ChooseSaved("Tides");
  QLineEdit* edit = w->cboSaved->lineEdit();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "Cat");
  EXPECT_EQ(w->cboSaved->currentIndex(), -1);
  // Completion may add the rest of a name after the cursor, so the test asks only that the text
  // starts with what was typed and that the part before the cursor is exactly that.
  EXPECT_TRUE(edit->text().startsWith("Cat")) << edit->text().toStdString();
  EXPECT_EQ(edit->text().left(edit->cursorPosition()), "Cat");
  // Closing with a report's name typed in the box reports nothing and does not crash.
  QTest::keyClicks(edit, "ch");
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(TestHost().messages.empty());
  // Destroys the window inside the test body, so that a crash on destruction shows up here.
  w.reset();
}

TEST_F(RptLogTest, CustomiseReloadsTheLists) {
  Open(kTwoReports);
  Click(w->chkSaved);
  ChooseSaved("Tides");
  Pick(w->lstAvail, "Weather");
  Click(w->cmdMove);  // an unsaved arrangement, replaced after customising
  bool seen = false;
  // Queued before the click because customising opens a modal dialog, which blocks until the
  // timer's function presses OK.
  QTimer::singleShot(0, [&] {
    auto* c = qobject_cast<fCustom*>(QApplication::activeModalWidget());
    if (!c) return;
    seen = true;
    const auto items = c->lstField->findItems("Start Date", Qt::MatchExactly);
    if (items.size() == 1) c->lstField->setCurrentItem(items.first());
    c->txtDesc->setText("Date Started");
    QTest::mouseClick(c->cmdOK, Qt::LeftButton);
  });
  Click(w->cmdCustom);
  EXPECT_TRUE(seen);
  // Tides comes back in its stored order with the new caption; the unsaved Weather column is gone.
  EXPECT_EQ(Texts(w->lstRpt), (QStringList{"Tide at End", "Date Started", "Tide at Start"}));
  EXPECT_TRUE(SortedAlphabetically(Texts(w->lstAvail)));

  // Without a chosen report the default report comes back.
  Click(w->chkSaved);
  Click(w->cmdBackAll);
  // The dialog is cancelled this time, yet the lists are still reloaded: the emptied report
  // becomes the default one again, with the caption saved earlier.
  QTimer::singleShot(0, [&] {
    if (auto* c = qobject_cast<fCustom*>(QApplication::activeModalWidget())) c->reject();
  });
  Click(w->cmdCustom);
  QStringList expected = kDefaultColumns;
  expected[0] = "Date Started";
  EXPECT_EQ(Texts(w->lstRpt), expected);
}

TEST_F(RptLogTest, TabOrder) {
  Open();
  const QStringList expected = {"lstAvail", "cmdPreview", "cmdClose",  "lstRpt",    "cmdMove",     "cmdMoveAll",
                                "cmdBack",  "cmdBackAll", "cmdUp",     "cmdDn",     "cboLocation", "chkDesc",
                                "cmdSave",  "cboSaved",   "chkSaved",  "txtSaved",  "chkNew",      "cmdSavedOK",
                                "cmdSavedCancel", "cmdDelete", "cmdCustom"};
  // The widgets Tab stops at, in chain order; an editable box's line edit hands its
  // focus to the box.
  QStringList got;
  QWidget* x = w->lstAvail;
  // The focus chain is a ring, so the walk ends when it is back at lstAvail; the limit of 40 names
  // stops it if it never gets there.
  do {
    if ((x->focusPolicy() & Qt::TabFocus) && !x->focusProxy()) got << x->objectName();
    x = x->nextInFocusChain();
  } while (x && x != w->lstAvail && got.size() < 40);
  EXPECT_EQ(got, expected);
}

TEST_F(RptLogTest, TabKeyVisitsTheEnabledControlsInOrder) {
  Open(kTwoReports);
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->lstAvail->setFocus();
  QStringList got;
  for (int i = 0; i < 15; ++i) {
    QWidget* f = QApplication::focusWidget();
    ASSERT_TRUE(f);
    // In an editable box the line edit may be the widget that holds the focus, so the name of the
    // box is recorded instead.
    if (qobject_cast<QComboBox*>(f->parentWidget())) f = f->parentWidget();
    // Recorded before Tab is pressed, so the list starts with lstAvail and 15 rounds give the 15
    // expected names.
    got << f->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // Save and Delete are disabled after opening and the panel is hidden.
  EXPECT_EQ(got, (QStringList{"lstAvail", "cmdPreview", "cmdClose", "lstRpt", "cmdMove", "cmdMoveAll", "cmdBack",
                              "cmdBackAll", "cmdUp", "cmdDn", "cboLocation", "chkDesc", "cboSaved", "chkSaved",
                              "cmdCustom"}));
}

}  // namespace
