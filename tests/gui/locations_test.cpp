// The location list and the location editor, driven through their controls; the
// results are read back from location.xml on disk.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sstream>

#include "ListView.h"
#include "ScriptedHost.h"
#include "app/fNembo.h"
#include "TestDir.h"
#include "store/LocationLayout.h"
#include "locations/cPicturePanel.h"
#include "locations/dlgLocMaint.h"
#include "locations/fLocs.h"
#include "store/cSQL.h"

namespace {

using Rec = QStringList;  // the ten fields of a location, by position

// Fields left out get fixed values: empty directions and description, -33.8 / 151.25 / 10 for the
// position and offset. Daylight saving defaults to "1", and an empty access means that none was
// chosen.
Rec Loc(const QString& no, const QString& name, const QString& dst = "1", const QString& access = "",
        const QString& picture = "") {
  return {no, name, "", "", access, "-33.8", "151.25", "10", dst, picture};
}

// Position in the record decides the element, so the order of the names has to agree with the
// loc::k... indexes that the tests use on records. A record with fewer than ten entries still gets
// all ten elements, the last ones empty.
QByteArray LocationsXml(const QList<Rec>& recs) {
  pugi::xml_document doc;
  pugi::xml_node data = doc.append_child("data");
  const char* names[10] = {"LocNo",   "LocName", "LocDirections", "LocDescription", "LocAccess",
                           "LocLatt", "LocLong", "LocGMT",        "LocDST",         "LocPicture"};
  for (const Rec& r : recs) {
    pugi::xml_node l = data.append_child("location");
    for (int i = 0; i < 10; ++i) l.append_child(names[i]).text().set(r.value(i).toUtf8().constData());
  }
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
  return QByteArray::fromStdString(out.str());
}

class Locations : public ::testing::Test {
 protected:
  // The order matters: the copied data comes first, the test's own location.xml then replaces
  // whatever was copied under that name, and only then is the store started on it. A failed
  // assertion leaves this helper, not the calling test.
  void Store(const QList<Rec>& recs) {
    dir.CopyData();
    dir.Write("location.xml", LocationsXml(recs));
    ASSERT_EQ(dir.InitStore(), 0);
  }
  // location.xml as it is on disk.
  QList<Rec> OnDisk() const {
    QList<Rec> out;
    pugi::xml_document doc;
    const QByteArray bytes = dir.Read("location.xml");
    EXPECT_TRUE(doc.load_buffer(bytes.constData(), bytes.size()));
    for (pugi::xml_node l : doc.child("data").children("location")) {
      Rec r;
      // Fields are collected by their place in the element, not by name, so the comparisons in the
      // tests also depend on the store writing the elements in the order of LocationsXml.
      for (pugi::xml_node f : l.children()) r << QString::fromUtf8(f.text().get());
      out << r;
    }
    return out;
  }
  void Show(QWidget* w) {
    w->show();
    w->activateWindow();
    // Focus changes reach the controls only in the active window, and the tests rely on them to
    // commit boxes, so nothing is typed before the window is active.
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->isActiveWindow(); }));
  }
  // Types into a box and leaves it, as a user tabbing on would.
  void TypeAndLeave(QWidget* box, const QString& text, QWidget* next) {
    // The keys go in at the cursor or replace a selection, so callers that want to replace the
    // stored text call selectAll() first. An empty text just enters and leaves the box. Moving the
    // focus to the next control is what hands the text to the record.
    box->setFocus();
    QTest::keyClicks(box, text);
    next->setFocus();
  }
  // Number 0 opens a new location, any other number the stored one. The dialog is shown rather
  // than run modally, so the test carries on line by line while it is open.
  std::unique_ptr<dlgLocMaint> Open(int16_t n) {
    auto d = std::make_unique<dlgLocMaint>();
    EXPECT_TRUE(d->Prepare(n, false));
    Show(d.get());
    return d;
  }

  // The test framework builds a new fixture for each test, so each one works in a TestDir of its
  // own.
  TestDir dir;
};

TEST_F(Locations, EditorControlsCarryTheirTexts) {
  Store({});
  auto d = Open(0);
  EXPECT_EQ(d->windowTitle(), "Location Maintenance");
  ASSERT_EQ(d->sstLocs->count(), 2);
  EXPECT_EQ(d->sstLocs->tabText(0), "Details");
  EXPECT_EQ(d->sstLocs->tabText(1), "Picture/Diagram");
  EXPECT_EQ(d->cmdOK->text(), "Save");
  EXPECT_EQ(d->cmdCancel->text(), "Close");
  EXPECT_EQ(d->txtLocName->maxLength(), 50);
  EXPECT_EQ(d->txtLatt->toolTip(),
            "North is positive, South is negative. Enter decimal degrees, eg -33.8 = 33 deg 48 minutes South");
  EXPECT_EQ(d->txtLong->toolTip(),
            "East is positive, West is negative. Enter decimal degrees, eg 151.25 = 151 deg 15 minutes East");
  EXPECT_EQ(d->chkDST->text(), "Use DST for this location");
  EXPECT_EQ(d->optAccess[0]->text(), "Land Based");
  EXPECT_EQ(d->optAccess[1]->text(), "Boat Only");
  EXPECT_EQ(d->optAccess[2]->text(), "Both");
  QStringList labels;
  for (QLabel* l : d->findChildren<QLabel*>()) labels << l->text();
  // Only the presence of each text is checked, so the order of the labels and any further ones do
  // not matter.
  for (const char* t : {"Location:", "Description:", "Directions:", "This Spot Is:", "Latitude:", "Longitude:",
                        "GMT Diff:", "hours"})
    EXPECT_TRUE(labels.contains(t)) << t;
  EXPECT_EQ(d->picPanel->frPic->size(), QSize(376, 328));
  EXPECT_NE(d->findChild<QWidget*>("picLoc"), nullptr);
}

TEST_F(Locations, NewLocationDefaultsAndSaveTwiceStoresOneRecord) {
  // The single record has number 4, so the expected 5 shows that a new number follows the highest
  // one in use; counting records would give 2.
  Store({Loc("4", "Old spot")});
  auto d = Open(0);
  EXPECT_TRUE(d->chkDST->isChecked());
  EXPECT_FALSE(d->cmdOK->isEnabled());
  EXPECT_FALSE(d->Changed());
  for (QRadioButton* o : d->optAccess) EXPECT_FALSE(o->isChecked());
  EXPECT_TRUE(d->picPanel->cmdLoad->isEnabled());
  EXPECT_FALSE(d->picPanel->cmdRemove->isEnabled());
  EXPECT_FALSE(d->picPanel->sldZoom->isEnabled());

  // Entering and leaving a box without typing changes nothing.
  TypeAndLeave(d->txtLocName, "", d->txtLatt);
  EXPECT_FALSE(d->cmdOK->isEnabled());

  // Save lights up while typing, and clicking it commits the box first.
  d->txtLocName->setFocus();
  QTest::keyClicks(d->txtLocName, "Rock ledge");
  EXPECT_TRUE(d->cmdOK->isEnabled());
  // The record is still empty here although the button is lit: the button follows the text in the
  // box, while the record is filled only when the box is committed.
  EXPECT_EQ(d->Record().Field(loc::kLocName), "");
  QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  EXPECT_FALSE(d->cmdOK->isEnabled());
  EXPECT_TRUE(d->isVisible());  // Save keeps the dialog open
  QList<Rec> disk = OnDisk();
  ASSERT_EQ(disk.size(), 2);
  // A new location does not get the values of Loc(): the boxes never filled in are stored empty,
  // and the "1" comes from the daylight box, which starts ticked.
  EXPECT_EQ(disk[1], (Rec{"5", "Rock ledge", "", "", "", "", "", "", "1", ""}));
  EXPECT_EQ(d->Number(), 5);

  // After the first save the editor holds number 5, so the second save has to replace that record.
  // Were it still treated as new, a third record would appear.
  d->txtLocName->setFocus();
  d->txtLocName->selectAll();
  TypeAndLeave(d->txtLocName, "Reef", d->txtLatt);
  QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  disk = OnDisk();
  ASSERT_EQ(disk.size(), 2);
  EXPECT_EQ(disk[1][loc::kLocNo], "5");
  EXPECT_EQ(disk[1][loc::kLocName], "Reef");
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(Locations, CoordinateBoxesTakeOnlyNumberCharacters) {
  Store({Loc("1", "Spot")});
  auto d = Open(1);
  for (QLineEdit* box : {d->txtLatt, d->txtLong, d->txtGMT}) {
    box->setFocus();
    box->clear();
    // None of these characters is accepted, not even the plus sign and the space.
    QTest::keyClicks(box, "N#a +");
    EXPECT_EQ(box->text(), "") << box->objectName().toStdString();
    QTest::keyClicks(box, "-33.8");
    EXPECT_EQ(box->text(), "-33.8");
    // Backspace turns "-33.8" into "-33.", Home moves to the front, the x is refused and the 1
    // goes in there, giving "1-33.". The filter looks at single characters, not at whether the
    // whole text is a number.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Home);
    QTest::keyClicks(box, "x1");
    EXPECT_EQ(box->text(), "1-33.");
  }
  // A pasted text goes in as it stands and is stored so.
  QApplication::clipboard()->setText("abc");
  d->txtLatt->setFocus();
  d->txtLatt->clear();
  QTest::keyClick(d->txtLatt, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(d->txtLatt->text(), "abc");
  d->txtGMT->setFocus();
  d->txtGMT->setText("9.5");
  // This only takes the focus out of the GMT box. Close is not clicked, so the dialog stays open
  // for the save.
  d->cmdCancel->setFocus();
  QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  const Rec r = OnDisk().at(0);
  EXPECT_EQ(r[loc::kLocLatt], "abc");
  // Still the text left behind by the loop above, which shows that the odd but permitted order of
  // characters is stored unaltered.
  EXPECT_EQ(r[loc::kLocLong], "1-33.");
  EXPECT_EQ(r[loc::kLocGMT], "9.5");
}

TEST_F(Locations, MultiLineTextRoundTripsThroughLineBreakMarkers) {
  Store({Loc("1", "Spot")});
  {
    auto d = Open(1);
    TypeAndLeave(d->txtDescription, "Sand bottom", d->txtDirections);
    // Coming back to the box leaves the cursor behind "Sand bottom", so Return starts a second
    // line rather than splitting the first.
    d->txtDescription->setFocus();
    QTest::keyClick(d->txtDescription, Qt::Key_Return);
    QTest::keyClicks(d->txtDescription, "Weed to the north");
    QTest::keyClick(d->txtDescription, Qt::Key_Return);
    QTest::keyClicks(d->txtDescription, "Deep at the point");
    d->txtDirections->setFocus();
    QTest::keyClicks(d->txtDirections, "Left at the gate");
    d->txtLocName->setFocus();
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  }
  const Rec r = OnDisk().at(0);
  // Each line break becomes one marker: three lines, two markers. Text without a break, like the
  // directions, is stored as typed.
  EXPECT_EQ(r[loc::kLocDescription], "Sand bottom~CL~Weed to the north~CL~Deep at the point");
  EXPECT_EQ(r[loc::kLocDirections], "Left at the gate");
  // The first editor is gone by now, so this one has to build its text from the store, turning the
  // two markers back into three blocks.
  auto d = Open(1);
  EXPECT_EQ(d->txtDescription->blockCount(), 3);
  EXPECT_EQ(d->txtDescription->toPlainText(), "Sand bottom\nWeed to the north\nDeep at the point");
  // The stored form has markers and the box has line breaks, so the comparison must treat the two
  // as equal, or each multi-line location would count as changed on opening.
  EXPECT_FALSE(d->cmdOK->isEnabled());
  TypeAndLeave(d->txtDescription, "", d->txtDirections);
  EXPECT_FALSE(d->cmdOK->isEnabled());  // unchanged text is not a change
}

TEST_F(Locations, AccessAndDaylightSavingChangeRules) {
  // The first location has access "1", which selects the second button, and daylight saving on.
  // The second has no access and daylight saving off, so both start states are covered.
  Store({Loc("1", "Boat ramp", "1", "1"), Loc("2", "Beach", "0")});
  {
    auto d = Open(1);
    EXPECT_TRUE(d->optAccess[1]->isChecked());
    // Clicking the choice that is already set must not mark the record as changed.
    QTest::mouseClick(d->optAccess[1], Qt::LeftButton);
    EXPECT_FALSE(d->Changed());
    QTest::mouseClick(d->optAccess[2], Qt::LeftButton);
    EXPECT_TRUE(d->Changed());
    EXPECT_EQ(d->Record().Field(loc::kLocAccess), "2");
  }
  {
    auto d = Open(2);  // access never chosen, DST off
    for (QRadioButton* o : d->optAccess) EXPECT_FALSE(o->isChecked());
    EXPECT_FALSE(d->chkDST->isChecked());
    QTest::mouseClick(d->chkDST, Qt::LeftButton);
    // Two clicks bring the flag back to "0", yet the record stays changed. The check box counts
    // each click as a change, unlike the text boxes, which compare with the stored text.
    QTest::mouseClick(d->chkDST, Qt::LeftButton);
    EXPECT_EQ(d->Record().Field(loc::kLocDST), "0");
    EXPECT_TRUE(d->Changed());
    EXPECT_TRUE(d->cmdOK->isEnabled());
  }
  auto d = Open(1);
  QTest::mouseClick(d->chkDST, Qt::LeftButton);
  QTest::mouseClick(d->chkDST, Qt::LeftButton);
  EXPECT_EQ(d->Record().Field(loc::kLocDST), "1");
  EXPECT_TRUE(d->Changed());
  QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  EXPECT_EQ(OnDisk().at(0)[loc::kLocDST], "1");
  // The second editor was dropped without saving, and saving the first location must not turn the
  // other's empty access into a choice.
  EXPECT_EQ(OnDisk().at(1)[loc::kLocAccess], "");
}

TEST_F(Locations, CloseAsksOnlyAboutUnsavedChanges) {
  Store({Loc("1", "First")});
  {
    auto d = Open(1);
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(TestHost().messages.empty());
    EXPECT_FALSE(d->isVisible());
  }
  {
    // Saved, then changed again, then Close answered No: the saved name stays.
    auto d = Open(0);
    TypeAndLeave(d->txtLocName, "Saved name", d->txtLatt);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    d->txtLocName->selectAll();
    TypeAndLeave(d->txtLocName, "Unsaved name", d->txtLatt);
    // The answer has to be queued before the click, because the question comes up and is answered
    // while the click is being handled.
    TestHost().answers.push_back(MsgResult::No);
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    ASSERT_EQ(TestHost().messages.size(), 1u);
    const MessageCall& m = TestHost().messages[0];
    EXPECT_EQ(m.title, "Save Changes");
    EXPECT_EQ(m.text, "You have changed data in this screen.\r\nDo you want to save the changes?");
    EXPECT_EQ(m.icon, MsgIcon::Question);
    EXPECT_EQ(m.buttons, MsgButtons::YesNo);
    EXPECT_FALSE(d->isVisible());
  }
  QList<Rec> disk = OnDisk();
  // Two records: the No threw away only the later edit, not the location that had been saved
  // before it.
  ASSERT_EQ(disk.size(), 2);
  EXPECT_EQ(disk[1][loc::kLocName], "Saved name");

  // Answered Yes: stored.
  auto d = Open(2);
  d->txtLocName->selectAll();
  TypeAndLeave(d->txtLocName, "Kept", d->txtLatt);
  TestHost().answers.push_back(MsgResult::Yes);
  QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(OnDisk().at(1)[loc::kLocName], "Kept");
  EXPECT_FALSE(d->isVisible());
}

TEST_F(Locations, EscapeKeepsTheDialogAndItsEdits) {
  Store({Loc("1", "First")});
  auto d = Open(1);
  QTest::mouseClick(d->txtLocName, Qt::LeftButton);
  QTest::keyClicks(d->txtLocName, "X");
  // A plain QDialog closes itself on Escape, which would lose the edit without a question. The
  // editor has to swallow the key.
  QTest::keyClick(d->txtLocName, Qt::Key_Escape);
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_EQ(d->txtLocName->text(), "FirstX");
  // Close still asks about the edit, and Yes stores it.
  TestHost().answers.push_back(MsgResult::Yes);
  QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(TestHost().CountTitled("Save Changes"), 1);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(OnDisk().at(0)[loc::kLocName], "FirstX");
}

TEST_F(Locations, SaveFollowsWhetherTheTypedTextDiffersFromTheRecord) {
  Store({Loc("1", "First")});
  struct Case {
    const char* box;
    bool multiLine;
  } cases[] = {{"txtLocName", false}, {"txtLatt", false}, {"txtGMT", false}, {"txtDescription", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    TestHost().Clear();
    auto d = Open(1);
    QWidget* box = d->findChild<QWidget*>(c.box);
    ASSERT_TRUE(box);
    // A QPlainTextEdit takes mouse events on its viewport, while the keys go to the widget itself,
    // so only the click needs the distinction.
    QTest::mouseClick(c.multiLine ? static_cast<QPlainTextEdit*>(box)->viewport() : box, Qt::LeftButton);
    // In the multi-line box End alone stops at the end of the line; with Ctrl it reaches the end
    // of the text.
    QTest::keyClick(box, Qt::Key_End, c.multiLine ? Qt::ControlModifier : Qt::NoModifier);
    // A digit is used because the coordinate boxes would refuse a letter, and one loop serves both
    // kinds of box.
    QTest::keyClicks(box, "5");
    EXPECT_TRUE(d->cmdOK->isEnabled()) << "Save lights while the box differs";
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_FALSE(d->cmdOK->isEnabled()) << "back to the stored text";
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(TestHost().messages.empty()) << "nothing changed: no question";
    EXPECT_FALSE(d->isVisible());
  }
  // Typed, then Save clicked at once: the box is committed and stored.
  auto d = Open(1);
  QTest::mouseClick(d->txtLatt, Qt::LeftButton);
  d->txtLatt->selectAll();
  QTest::keyClicks(d->txtLatt, "-34.1");
  QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  EXPECT_EQ(OnDisk().at(0)[loc::kLocLatt], "-34.1");
  EXPECT_FALSE(d->cmdOK->isEnabled());
  EXPECT_FALSE(d->Changed());
}

TEST_F(Locations, FailedSaveKeepsChangesAndDialog) {
  Store({Loc("1", "First")});
  auto d = Open(1);
  d->txtLocName->selectAll();
  TypeAndLeave(d->txtLocName, "Second", d->txtLatt);
  // Read-only makes the store's write fail. This needs an ordinary user account, as root may write
  // to the file regardless of its permissions.
  QFile::setPermissions(dir.File("location.xml"), QFileDevice::ReadOwner);
  QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  EXPECT_EQ(TestHost().CountTitled("Nembo Error"), 1);
  EXPECT_TRUE(d->Changed());
  EXPECT_TRUE(d->cmdOK->isEnabled());

  // Yes starts another save, which fails like the first, so the error count goes from 1 to 2. The
  // dialog may close only after a save that worked.
  TestHost().answers.push_back(MsgResult::Yes);
  QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(TestHost().CountTitled("Save Changes"), 1);
  EXPECT_EQ(TestHost().CountTitled("Nembo Error"), 2);
  EXPECT_TRUE(d->isVisible());  // nothing typed is thrown away
  EXPECT_EQ(d->txtLocName->text(), "Second");

  // With the file writable again the same Close and Yes succeed, and the name still held in the
  // dialog reaches the disk.
  QFile::setPermissions(dir.File("location.xml"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  TestHost().answers.push_back(MsgResult::Yes);
  QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(OnDisk().at(0)[loc::kLocName], "Second");
}

TEST_F(Locations, DeleteAsksWithCancelAsDefault) {
  struct Case {
    MsgResult answer;
    // Number of records expected to remain after the answer.
    int left;
  };
  for (const Case& c : {Case{MsgResult::No, 2}, Case{MsgResult::Cancel, 2}, Case{MsgResult::Yes, 1}}) {
    TestDir fresh;  // a new folder for each answer
    fresh.CopyData();
    fresh.Write("location.xml", LocationsXml({Loc("1", "Keep"), Loc("2", "Doomed")}));
    ASSERT_EQ(fresh.InitStore(), 0);
    TestHost().answers.push_back(c.answer);
    dlgLocMaint d;
    // With true as second argument Prepare asks and deletes at once. It returns false for each
    // answer, even Yes, since there is no editor to show afterwards.
    EXPECT_FALSE(d.Prepare(2, true));
    EXPECT_FALSE(d.isVisible());
    ASSERT_EQ(TestHost().messages.size(), 1u);
    const MessageCall& m = TestHost().messages[0];
    EXPECT_EQ(m.title, "Delete Location?");
    EXPECT_EQ(m.text, "Are you sure you want to delete this location from the log?");
    EXPECT_EQ(m.icon, MsgIcon::Question);
    EXPECT_EQ(m.buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(m.defaultButton, MsgResult::Cancel);
    RecordList l;
    ASSERT_EQ(gSQL.LocationList(l), 0);
    EXPECT_EQ(static_cast<int>(l.size()), c.left);
    EXPECT_EQ(Field(l[0], loc::kLocName), "Keep");
    // OnDisk() reads the fixture's own folder, so the file in this folder is opened directly.
    QFile f(fresh.File("location.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().contains("Doomed"), c.left == 2);
  }
}

TEST_F(Locations, LongStoredNameSurvivesOpeningAndLeaving) {
  // 64 characters against a limit of 50 for typing. The limit must not cut a longer name already
  // stored, or merely opening the location would shorten it; in a new location 60 keys leave 50.
  const QString longName(64, QLatin1Char('n'));
  Store({Loc("1", longName)});
  auto d = Open(1);
  EXPECT_EQ(d->txtLocName->text(), longName);
  TypeAndLeave(d->txtLocName, "", d->txtLatt);
  EXPECT_FALSE(d->Changed());
  EXPECT_EQ(d->Record().Field(loc::kLocName), longName);
  auto fresh = Open(0);
  fresh->txtLocName->setFocus();
  QTest::keyClicks(fresh->txtLocName, QString(60, QLatin1Char('x')));
  EXPECT_EQ(fresh->txtLocName->text().size(), 50);
}

TEST_F(Locations, UnknownNumberOpensNothing) {
  Store({Loc("1", "Only")});
  dlgLocMaint d;
  // No location 9 exists, so Prepare reports one error and returns false, telling the caller not
  // to show the dialog.
  EXPECT_FALSE(d.Prepare(9, false));
  EXPECT_EQ(TestHost().CountTitled("Nembo Error"), 1);
}

TEST_F(Locations, NonNumericDaylightFlagIsReportedAndDialogStaysUsable) {
  Store({Loc("1", "Odd", "yes")});
  auto d = std::make_unique<dlgLocMaint>();
  ASSERT_TRUE(d->Prepare(1, false));
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(TestHost().messages[0].title, "Nembo Error");
  EXPECT_TRUE(TestHost().messages[0].text.startsWith("An error has occurred in Nembo in dlgLocMaint.SetData"))
      << TestHost().messages[0].text.toStdString();
  Show(d.get());
  EXPECT_EQ(d->txtLatt->text(), "-33.8");  // the rest was filled
  EXPECT_EQ(d->txtGMT->text(), "10");
  EXPECT_FALSE(d->Changed());
  d->txtLocName->selectAll();
  TypeAndLeave(d->txtLocName, "Fixed", d->txtLatt);
  // The flag that could not be read leaves the box unticked, so one click ticks it and "1"
  // replaces "yes" on saving.
  QTest::mouseClick(d->chkDST, Qt::LeftButton);
  QTest::mouseClick(d->cmdOK, Qt::LeftButton);
  const Rec r = OnDisk().at(0);
  EXPECT_EQ(r[loc::kLocName], "Fixed");
  EXPECT_EQ(r[loc::kLocDST], "1");
  EXPECT_EQ(r[loc::kLocLatt], "-33.8");
}

TEST_F(Locations, TabsMoveFocusAndTabStops) {
  Store({Loc("1", "Spot")});
  auto d = Open(1);
  EXPECT_EQ(d->sstLocs->currentIndex(), 0);
  EXPECT_EQ(d->sstLocs->tabBar()->focusPolicy(), Qt::NoFocus);
  // Controls on the hidden page give up their focus policy so that the Tab key cannot land on
  // them. Each switch also moves the focus: to Close for the picture page, to the name box for the
  // details.
  d->sstLocs->setCurrentIndex(1);
  EXPECT_TRUE(d->cmdCancel->hasFocus());
  EXPECT_EQ(d->txtLatt->focusPolicy(), Qt::NoFocus);
  EXPECT_NE(d->picPanel->cmdLoad->focusPolicy(), Qt::NoFocus);
  d->sstLocs->setCurrentIndex(0);
  EXPECT_TRUE(d->txtLocName->hasFocus());
  EXPECT_NE(d->txtLatt->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(d->picPanel->cmdLoad->focusPolicy(), Qt::NoFocus);
}

TEST_F(Locations, PictureTabWritesThePathField) {
  QImage img(600, 500, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  const QString first = dir.File("map.bmp");
  ASSERT_TRUE(img.save(first));
  Store({Loc("1", "Mapped", "1", "", first), Loc("2", "Lost", "1", "", dir.File("nowhere.jpg"))});
  {
    auto d = Open(1);
    EXPECT_TRUE(d->picPanel->HasPicture());
    EXPECT_TRUE(d->picPanel->cmdRemove->isEnabled());
    // Load and Remove exclude each other: Load works only without a picture, Remove and the zoom
    // only with one. That is why the picture is removed below before another is loaded.
    EXPECT_FALSE(d->picPanel->cmdLoad->isEnabled());
    EXPECT_TRUE(d->picPanel->sldZoom->isEnabled());
    EXPECT_FALSE(d->Changed());
    d->sstLocs->setCurrentIndex(1);
    QTest::mouseClick(d->picPanel->cmdRemove, Qt::LeftButton);
    EXPECT_TRUE(d->cmdOK->isEnabled());
    const QString second = dir.File("other.jpg");
    ASSERT_TRUE(img.save(second));
    // Queued ahead of the click as the file that the user would pick.
    TestHost().files.push_back(second);
    QTest::mouseClick(d->picPanel->cmdLoad, Qt::LeftButton);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_EQ(OnDisk().at(0)[loc::kLocPicture], second);
  }
  auto d = Open(2);
  EXPECT_FALSE(d->picPanel->HasPicture());
  EXPECT_TRUE(d->picPanel->cmdLoad->isEnabled());
  EXPECT_TRUE(TestHost().messages.empty());
  // A picture that cannot be found is not reported, and its path stays in the record, so saving
  // another field would not wipe it.
  EXPECT_EQ(d->Record().Field(loc::kLocPicture), dir.File("nowhere.jpg"));
}

// ---- the list window ----

QStringList Names(const fLocs& w) {
  QStringList out;
  for (int i = 0; i < Rows(w.lvwLocs); ++i) out << CellText(w.lvwLocs, i, 0);
  return out;
}

void ClickHeader(fLocs& w) {
  QHeaderView* h = w.lvwLocs->header();
  // The click goes to the viewport, 20 pixels into the first column, clear of the edge where a
  // press would start resizing.
  QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionPosition(0) + 20, h->height() / 2));
}

TEST_F(Locations, ListSortsByNameWithHeaderArrows) {
  Store({Loc("1", "banana"), Loc("2", "Apple"), Loc("3", "cherry")});
  fLocs w;
  Show(&w);
  EXPECT_EQ(w.windowTitle(), "Location Listing");
  EXPECT_EQ(HeaderText(w.lvwLocs, 0), "Location Name");
  // Until a header is clicked, the rows stand in the order of the file.
  EXPECT_EQ(Names(w), (QStringList{"banana", "Apple", "cherry"}));
  EXPECT_EQ(RowKey(w.lvwLocs, 1), "K2");
  const qint64 up = w.ilSort["Up"].cacheKey(), down = w.ilSort["Down"].cacheKey();
  // The arrows are told apart by cache key, so equal keys would make the icon checks below
  // meaningless.
  ASSERT_NE(up, down);

  ClickHeader(w);
  EXPECT_EQ(Names(w), (QStringList{"Apple", "banana", "cherry"}));
  EXPECT_EQ(HeaderIcon(w.lvwLocs, 0).cacheKey(), up);
  EXPECT_EQ(w.lvwLocs->currentIndex().row(), 0);
  EXPECT_TRUE(RowSelected(w.lvwLocs, 0));
  ClickHeader(w);
  EXPECT_EQ(Names(w), (QStringList{"cherry", "banana", "Apple"}));
  EXPECT_EQ(HeaderIcon(w.lvwLocs, 0).cacheKey(), down);

  // A reload keeps the order.
  w.LoadLocations();
  EXPECT_EQ(Names(w), (QStringList{"cherry", "banana", "Apple"}));
}

TEST_F(Locations, ListButtonStatesFollowMousePresses) {
  Store({Loc("1", "One"), Loc("2", "Two")});
  fLocs w;
  Show(&w);
  for (QPushButton* b : {w.cmdAdd, w.cmdEdit, w.cmdDelete, w.cmdPrint, w.cmdOK}) EXPECT_TRUE(b->isEnabled());
  EXPECT_EQ(w.cmdPrint->text(), "Print");
  EXPECT_EQ(w.cmdOK->text(), "Close");

  QWidget* vp = w.lvwLocs->viewport();
  // Five pixels above the bottom edge lies below the two rows, so the press hits no item and Edit
  // and Delete go off.
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(10, vp->height() - 5));  // empty space
  EXPECT_TRUE(w.cmdAdd->isEnabled());
  EXPECT_FALSE(w.cmdEdit->isEnabled());
  EXPECT_FALSE(w.cmdDelete->isEnabled());
  EXPECT_TRUE(w.cmdPrint->isEnabled());
  EXPECT_TRUE(w.cmdOK->isEnabled());

  const QRect second = RowRect(w.lvwLocs, 1);
  QTest::mouseClick(vp, Qt::RightButton, {}, second.center());
  EXPECT_TRUE(w.cmdEdit->isEnabled());
  EXPECT_TRUE(w.cmdDelete->isEnabled());
  EXPECT_EQ(CurrentText(w.lvwLocs), "Two");
}

TEST_F(Locations, ListDeleteGoesThroughTheEditorQuestion) {
  Store({Loc("1", "One"), Loc("2", "Two")});
  fLocs w;
  Show(&w);
  QWidget* vp = w.lvwLocs->viewport();
  QTest::mouseClick(vp, Qt::LeftButton, {}, RowRect(w.lvwLocs, 0).center());
  TestHost().answers.push_back(MsgResult::No);
  QTest::mouseClick(w.cmdDelete, Qt::LeftButton);
  EXPECT_EQ(Names(w), (QStringList{"One", "Two"}));
  // The row is not clicked again: after the No it must still be the current one, so that Yes
  // deletes "One".
  TestHost().answers.push_back(MsgResult::Yes);
  QTest::mouseClick(w.cmdDelete, Qt::LeftButton);
  EXPECT_EQ(Names(w), (QStringList{"Two"}));
  EXPECT_EQ(OnDisk().size(), 1);
  EXPECT_TRUE(w.lvwLocs->isEnabled());
}

TEST_F(Locations, ListAddOpensEditorOverAGreyedList) {
  Store({Loc("1", "Bravo"), Loc("2", "Delta")});
  fLocs w;
  Show(&w);
  ClickHeader(w);
  bool listWasGreyed = false, sawEditor = false;
  // The click on Add does not return until the editor closes, so the timer is set beforehand and
  // drives the editor from within its modal loop.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<dlgLocMaint*>(QApplication::activeModalWidget());
    // If no editor came up, the flags stay false and the checks after the click fail.
    if (!d) return;
    sawEditor = true;
    listWasGreyed = !w.lvwLocs->isEnabled();
    d->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([d] { return d->isActiveWindow(); }));
    d->txtLocName->setFocus();
    d->txtLocName->setText("Charlie");
    d->txtLatt->setFocus();
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  });
  QTest::mouseClick(w.cmdAdd, Qt::LeftButton);
  EXPECT_TRUE(sawEditor);
  EXPECT_TRUE(listWasGreyed);
  EXPECT_TRUE(w.lvwLocs->isEnabled());
  // The new name is sorted in between the others because the header was clicked before, while on
  // disk it is added at the end.
  EXPECT_EQ(Names(w), (QStringList{"Bravo", "Charlie", "Delta"}));
  EXPECT_EQ(OnDisk().at(2)[loc::kLocName], "Charlie");
}

TEST_F(Locations, EmptyListEditAndDeleteDoNothing) {
  Store({});
  fLocs w;
  Show(&w);
  EXPECT_EQ(Rows(w.lvwLocs), 0);
  // Both buttons are enabled at the start even with no rows, so the handlers themselves must cope
  // with having no current row. An editor opened here would block the click, as nothing would
  // close it.
  QTest::mouseClick(w.cmdEdit, Qt::LeftButton);
  QTest::mouseClick(w.cmdDelete, Qt::LeftButton);
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_TRUE(w.lvwLocs->isEnabled());
  QTest::mouseClick(w.cmdOK, Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
}

}  // namespace

TEST_F(Locations, MainWindowLocationsCommandShowsTheListModally) {
  Store({Loc("1", "Harbour wall")});
  fNembo main;
  Show(&main);
  bool sawList = false, entriesGreyed = false;
  QStringList listed;
  // Locations() returns only when the list is closed, so the timer gathers what is to be checked
  // and then closes the list itself.
  QTimer::singleShot(0, [&] {
    auto* list = qobject_cast<fLocs*>(QApplication::activeModalWidget());
    if (!list) return;
    sawList = list->windowTitle() == "Location Listing";
    entriesGreyed = !main.lvwEntry->isEnabled();
    listed = Names(*list);
    QTest::mouseClick(list->cmdOK, Qt::LeftButton);
  });
  main.Locations();
  EXPECT_TRUE(sawList);
  EXPECT_TRUE(entriesGreyed);
  EXPECT_EQ(listed, QStringList{"Harbour wall"});
  EXPECT_TRUE(main.lvwEntry->isEnabled());
}

TEST_F(Locations, ListDoubleClickEditsTheRow) {
  // Numbers 1 and 7 leave a gap, so the second row must be opened by its stored number; one
  // derived from the row position would be 2.
  Store({Loc("1", "One"), Loc("7", "Seven")});
  fLocs w;
  Show(&w);
  QString opened;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<dlgLocMaint*>(QApplication::activeModalWidget());
    if (!d) return;
    opened = d->txtLocName->text() + "/" + QString::number(d->Number());
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
  });
  const QPoint p = RowRect(w.lvwLocs, 1).center();
  QTest::mouseClick(w.lvwLocs->viewport(), Qt::LeftButton, {}, p);
  QTest::mouseDClick(w.lvwLocs->viewport(), Qt::LeftButton, {}, p);
  EXPECT_EQ(opened, "Seven/7");
  EXPECT_TRUE(w.lvwLocs->isEnabled());
}
