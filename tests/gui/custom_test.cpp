// The customisation dialog: what it writes into field.xml, and when.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "ScriptedHost.h"
#include "TestDir.h"
#include "store/ReportLayouts.h"
#include "reports/fCustom.h"
#include "store/cSQL.h"

namespace {

// Field k of field.xml as it is on disk.
QString OnDisk(const TestDir& dir, int k, int position) {
  // Each call loads the file again, so a check sees what was stored and not what the dialog still
  // holds. A failure comes back as a text in angle brackets, which makes the comparison fail with
  // its reason in view.
  pugi::xml_document doc;
  const QByteArray bytes = dir.Read(QStringLiteral("field.xml"));
  if (!doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))) return QStringLiteral("<unreadable>");
  int i = 0;
  // Counting starts at 1 because i is raised before the comparison: k = 1 returns the first child
  // of data, and a k past the last child falls through to the "missing" text.
  for (pugi::xml_node f = doc.child("data").first_child(); f; f = f.next_sibling())
    if (++i == k) return Field(f, position);
  return QStringLiteral("<missing>");
}

// Gives each test its own TestDir, a started store and a shown dialog. Tests change the dialog
// through Select, Click, Type and ClickOK, then compare OnDisk or the raw bytes with original.
class CustomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.CopyData();
    ASSERT_EQ(dir.InitStore(), 0);
    // Taken after the store has started and before the dialog exists, so a later difference comes
    // from the dialog.
    original = dir.Read(QStringLiteral("field.xml"));
    w = std::make_unique<fCustom>(nullptr);
    w->Form_Load();
    w->show();
    // Mouse clicks need a window that is on screen. A failed ASSERT in SetUp makes gtest skip the
    // test body, so no test goes on without the dialog.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  }
  void TearDown() override { w.reset(); }

  int RowOf(const QString& text) const {
    const auto found = w->lstField->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? -1 : w->lstField->row(found.first());
  }
  void Select(const QString& text) {
    const int row = RowOf(text);
    ASSERT_GE(row, 0) << text.toStdString();
    w->lstField->setCurrentRow(row);
  }
  // A mouse click on the item, as the user picks a component.
  void Click(const QString& text) {
    const int row = RowOf(text);
    ASSERT_GE(row, 0) << text.toStdString();
    QListWidgetItem* item = w->lstField->item(row);
    // visualItemRect gives viewport coordinates, so an item out of sight has to be scrolled in
    // first; otherwise the click would land outside the visible part of the list.
    w->lstField->scrollToItem(item);
    const QRect r = w->lstField->visualItemRect(item);
    ASSERT_FALSE(r.isEmpty());
    QTest::mouseClick(w->lstField->viewport(), Qt::LeftButton, {}, r.center());
    QCoreApplication::processEvents();
  }
  // Reads the selection, which Qt keeps apart from the current row, so a highlight left on another
  // row shows up. With none or several selected it returns their count in place of a name.
  QString Highlighted() const {
    const auto s = w->lstField->selectedItems();
    return s.size() == 1 ? s.first()->text() : QStringLiteral("<%1 selected>").arg(s.size());
  }
  // Sends key events, so the box treats the text as user input, unlike setText. With an empty text
  // the Delete key alone does the work and leaves the box empty.
  static void Type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
  }
  void ClickOK() { QTest::mouseClick(w->cmdOK, Qt::LeftButton); }

  TestDir dir;
  QByteArray original;
  std::unique_ptr<fCustom> w;
};

TEST_F(CustomTest, OpensSortedWithTheFirstComponentShown) {
  ASSERT_EQ(w->lstField->count(), 36);
  for (int i = 1; i < w->lstField->count(); ++i)
    EXPECT_LE(QString::compare(w->lstField->item(i - 1)->text(), w->lstField->item(i)->text(), Qt::CaseInsensitive), 0);
  // "Air Pressure Reading" is field 30 and sorts first.
  EXPECT_EQ(w->lstField->currentRow(), 0);
  EXPECT_EQ(w->txtDesc->text(), "Air Pressure Reading");
  EXPECT_EQ(w->txtLabel->text(), "Pressure");
  EXPECT_EQ(w->txtWidth->text(), "16");
  EXPECT_EQ(w->txtFont->text(), "8");
}

TEST_F(CustomTest, HeadingChangeAndOKRewritesOnlyThatRecord) {
  Select("Start Date");
  Type(w->txtLabel, "Date");
  ClickOK();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(OnDisk(dir, 1, field::kFieldLabel), "Date");
  EXPECT_EQ(OnDisk(dir, 1, field::kFieldDesc), "Start Date");
  EXPECT_EQ(OnDisk(dir, 1, field::kFieldWidth), "19");
  // Apart from that heading the file is what it was.
  QByteArray expected = original;
  // If the search text were absent, expected would stay equal to original and the comparison below
  // would fail, so the replacement cannot go wrong unnoticed. Comparing bytes also covers record
  // order and white space.
  expected.replace("<FieldLabel>Start Date</FieldLabel>", "<FieldLabel>Date</FieldLabel>");
  EXPECT_EQ(dir.Read(QStringLiteral("field.xml")), expected);
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(CustomTest, MouseClickShowsAndSavesTheClickedComponent) {
  // The first component is shown; the user clicks another one with the mouse.
  Click("Location");
  EXPECT_EQ(Highlighted(), "Location");
  EXPECT_EQ(w->txtDesc->text(), "Location");
  EXPECT_EQ(w->txtLabel->text(), "Location");
  Type(w->txtLabel, "Spot");
  Click("Sunrise");  // leaving it saves it
  EXPECT_EQ(w->txtDesc->text(), "Sunrise");
  Click("Location");
  EXPECT_EQ(w->txtLabel->text(), "Spot");
  Type(w->txtLabel, "Place");
  ClickOK();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(OnDisk(dir, 5, field::kFieldDesc), "Location");
  EXPECT_EQ(OnDisk(dir, 5, field::kFieldLabel), "Place");
  // Nothing else was written over: the first component and Sunrise are as shipped.
  EXPECT_EQ(OnDisk(dir, 30, field::kFieldDesc), "Air Pressure Reading");
  EXPECT_EQ(OnDisk(dir, 30, field::kFieldLabel), "Pressure");
  EXPECT_EQ(OnDisk(dir, 12, field::kFieldLabel), "Sunrise");
  QByteArray expected = original;
  // The description in the search text ties the replacement to the Location record. Spot, stored
  // on the way, must have given way to Place.
  expected.replace("<FieldDesc>Location</FieldDesc><FieldLabel>Location</FieldLabel>",
                   "<FieldDesc>Location</FieldDesc><FieldLabel>Place</FieldLabel>");
  EXPECT_EQ(dir.Read(QStringLiteral("field.xml")), expected);
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST_F(CustomTest, RefusedSaveOnAClickKeepsHighlightAndBoxesTogether) {
  Click("Sunrise");
  Type(w->txtWidth, "900");
  Click("Weather");
  // Exactly one message: putting the highlight back on Sunrise must not start a second save
  // attempt.
  ASSERT_EQ(TestHost().CountTitled("Invalid Report Width"), 1);
  // Runs the event loop for 20 ms so that queued events are handled before the highlight is
  // judged.
  QTest::qWait(20);
  EXPECT_EQ(Highlighted(), "Sunrise");
  EXPECT_EQ(w->lstField->currentItem()->text(), "Sunrise");
  EXPECT_EQ(w->txtDesc->text(), "Sunrise");
  // Mended, the next click moves on and stores what belongs to Sunrise only.
  Type(w->txtWidth, "21");
  Click("Weather");
  EXPECT_EQ(Highlighted(), "Weather");
  EXPECT_EQ(w->txtDesc->text(), "Weather");
  EXPECT_EQ(OnDisk(dir, 12, field::kFieldWidth), "21");
  EXPECT_EQ(OnDisk(dir, 22, field::kFieldWidth), "19");
  EXPECT_EQ(OnDisk(dir, 22, field::kFieldDesc), "Weather");
}

TEST_F(CustomTest, DescriptionChangeRenamesTheItemInPlace) {
  Select("Start Date");
  // Taken before the rename, since the old text can't be looked up afterwards. The new text would
  // sort near the end, yet it must stay in this row: the list isn't sorted again after a rename.
  const int row = RowOf("Start Date");
  Type(w->txtDesc, "Zz Date Started");
  Select("Sunrise");  // leaving the component saves it
  EXPECT_EQ(w->lstField->item(row)->text(), "Zz Date Started");
  EXPECT_EQ(RowOf("Zz Date Started"), row);
  EXPECT_EQ(OnDisk(dir, 1, field::kFieldDesc), "Zz Date Started");
  EXPECT_EQ(w->txtDesc->text(), "Sunrise");
}

TEST_F(CustomTest, LeavingAnEditedComponentSavesItBeforeTheBoxesRefill) {
  Select("Moon Phase");
  Type(w->txtWidth, "30");
  Type(w->txtFont, "10");
  Select("Weather");
  // If the boxes were refilled first, record 16 would receive Weather's 19 in place of the typed
  // 30.
  EXPECT_EQ(OnDisk(dir, 16, field::kFieldWidth), "30");
  EXPECT_EQ(OnDisk(dir, 16, field::kFieldFontSize), "10");
  EXPECT_EQ(w->txtWidth->text(), "19");  // Weather's own values are shown now
  EXPECT_EQ(OnDisk(dir, 22, field::kFieldWidth), "19");
  // The window is still open and nothing else on disk changed in the meantime.
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(OnDisk(dir, 17, field::kFieldWidth), "18");
}

TEST_F(CustomTest, OKWithoutTypingSavesNothing) {
  // A save now would fail on the read-only file and be reported.
  QFile::setPermissions(dir.File("field.xml"), QFileDevice::ReadOwner);
  // Changing the component is a moment at which edits are saved, so both moves and OK must find
  // nothing to store.
  Select("Weather");
  Select("Sunset");
  ClickOK();
  EXPECT_FALSE(w->isVisible());
  EXPECT_TRUE(TestHost().messages.empty());
  EXPECT_EQ(dir.Read(QStringLiteral("field.xml")), original);
}

TEST_F(CustomTest, ClosingOtherwiseKeepsOnlyWhatWasSavedBefore) {
  Select("Sunrise");
  Type(w->txtLabel, "Sun up");
  Select("Sunset");  // saves Sunrise
  Type(w->txtLabel, "Sun down");
  w->reject();
  EXPECT_EQ(OnDisk(dir, 12, field::kFieldLabel), "Sun up");
  EXPECT_EQ(OnDisk(dir, 13, field::kFieldLabel), "Sunset");
}

TEST_F(CustomTest, BoxesStopAtTheirLengths) {
  Select("Sunrise");
  const struct {
    QLineEdit* box;
    int limit;
  } boxes[] = {{w->txtDesc, 40}, {w->txtLabel, 40}, {w->txtWidth, 3}, {w->txtFont, 2}};
  for (const auto& b : boxes) {
    Type(b.box, QString(b.limit + 5, QLatin1Char('7')));
    EXPECT_EQ(b.box->text(), QString(b.limit, QLatin1Char('7'))) << b.box->objectName().toStdString();
  }
}

TEST_F(CustomTest, WidthAndSizeOutsideTheirRangesAreRefused) {
  // The pairs lie on both sides of the limits: widths 0 and 575 fail while 1 and 574 pass, sizes 3
  // and 73 fail while 4 and 72 pass. The accepted pairs stand last because they overwrite the
  // stored width, which the refused ones expect to be 14.
  const struct {
    const char* width;
    const char* size;
    const char* title;  // nullptr: accepted
  } cases[] = {
      {"0", "8", "Invalid Report Width"},     {"575", "8", "Invalid Report Width"},
      {"", "8", "Invalid Report Width"},      {"1a", "8", "Invalid Report Width"},
      {"-5", "8", "Invalid Report Width"},    {"2.5", "8", "Invalid Report Width"},
      {"20", "3", "Invalid Report Font Size"}, {"20", "73", "Invalid Report Font Size"},
      {"20", "", "Invalid Report Font Size"},  {"20", "8.", "Invalid Report Font Size"},
      {"1", "4", nullptr},                     {"574", "72", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " / " + c.size);
    TestHost().Clear();
    Select("Sunrise");
    Type(w->txtWidth, QString::fromLatin1(c.width));
    Type(w->txtFont, QString::fromLatin1(c.size));
    Select("Sunset");
    if (c.title) {
      ASSERT_EQ(TestHost().messages.size(), 1u);
      EXPECT_EQ(TestHost().messages[0].title, QString::fromLatin1(c.title));
      EXPECT_EQ(TestHost().messages[0].icon, MsgIcon::Exclamation);
      // Still on Sunrise, with what was typed, and nothing stored.
      EXPECT_EQ(w->lstField->item(w->lstField->currentRow())->text(), "Sunrise");
      EXPECT_EQ(w->txtWidth->text(), QString::fromLatin1(c.width));
      EXPECT_EQ(w->txtFont->text(), QString::fromLatin1(c.size));
      EXPECT_EQ(OnDisk(dir, 12, field::kFieldWidth), "14");
      // OK refuses as well and the window stays open.
      ClickOK();
      EXPECT_TRUE(w->isVisible());
      EXPECT_EQ(TestHost().messages.size(), 2u);
      EXPECT_EQ(OnDisk(dir, 12, field::kFieldWidth), "14");
      // Valid values go back in so that the next round starts from a component that may be left.
      Type(w->txtWidth, "14");
      Type(w->txtFont, "8");
    } else {
      EXPECT_TRUE(TestHost().messages.empty());
      EXPECT_EQ(w->txtDesc->text(), "Sunset");
      EXPECT_EQ(OnDisk(dir, 12, field::kFieldWidth), QString::fromLatin1(c.width));
      EXPECT_EQ(OnDisk(dir, 12, field::kFieldFontSize), QString::fromLatin1(c.size));
    }
  }
}

TEST_F(CustomTest, MessageTextsNameTheRange) {
  Select("Sunrise");
  Type(w->txtWidth, "600");
  ClickOK();
  Type(w->txtWidth, "20");
  Type(w->txtFont, "99");
  ClickOK();
  ASSERT_EQ(TestHost().messages.size(), 2u);
  EXPECT_EQ(TestHost().messages[0].text, "The report width must be a whole number of millimetres from 1 to 574.");
  EXPECT_EQ(TestHost().messages[1].text, "The report font size must be a whole number of points from 4 to 72.");
  // Asks the window for its own focus child, which works without the window being active. The
  // refused box has the focus, ready for correction.
  EXPECT_EQ(w->focusWidget(), w->txtFont);
}

TEST_F(CustomTest, FailedStoreKeepsTheWindowOpen) {
  QFile::setPermissions(dir.File("field.xml"), QFileDevice::ReadOwner);
  Select("Sunrise");
  Type(w->txtLabel, "Sun up");
  ClickOK();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(TestHost().CountTitled("Nembo Error"), 1);
  EXPECT_EQ(dir.Read(QStringLiteral("field.xml")), original);
}

}  // namespace

namespace {

TEST_F(CustomTest, TabGoesThroughTheListTheFourBoxesAndOK) {
  w->activateWindow();
  // QApplication::focusWidget() is null while no window of the program is active, and the loop
  // below dereferences it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->lstField->setFocus();
  QStringList got;
  // Seven steps for six controls: the last name shows that Tab returns from cmdOK to the list.
  for (int i = 0; i < 7; ++i) {
    got << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(got, (QStringList{"lstField", "txtDesc", "txtLabel", "txtWidth", "txtFont", "cmdOK", "lstField"}));
}

}  // namespace
