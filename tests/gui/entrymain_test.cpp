// Add, Edit and Delete of the main window, end to end through the entry editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>

#include "ListView.h"
#include "ScriptedHost.h"
#include "LogFixture.h"
#include "TestDir.h"
#include "app/fNembo.h"
#include "store/EntryLayout.h"
#include "store/LocationLayout.h"
#include "entries/fEntry.h"

namespace {

// Add needs at least one location before it opens the editor. The position and the GMT offset also
// feed the 07:00 sunrise expected in the round trip, so changing them here changes that figure.
QVector<Location> Harbour() {
  return {MakeLocation(1, "Harbour", {{loc::kLocLatt, "-33.87"}, {loc::kLocLong, "151.21"}, {loc::kLocGMT, "10"},
                                      {loc::kLocDST, "0"}})};
}

class EntryMainTest : public ::testing::Test {
 protected:
  TestDir dir;
  std::unique_ptr<fNembo> window;
  bool editorSeen = false;

  // The order matters: the location file has to exist before InitStore runs, and the window is
  // built only on a store that started.
  void Open(const QVector<Location>& locations) {
    dir.CopyData();
    WriteLocations(dir, locations);
    ASSERT_EQ(dir.InitStore(), 0);
    window = std::make_unique<fNembo>();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  // Runs action on the editor once its modal loop shows it.
  void WhenEditorOpens(std::function<void(fEntry*)> action) {
    // Arm this before calling Add or Edit: those block in the editor's modal loop, and the timer's
    // ticks are delivered inside that loop.
    auto* poll = new QTimer(window.get());
    QObject::connect(poll, &QTimer::timeout, [this, poll, action] {
      auto* e = qobject_cast<fEntry*>(QApplication::activeModalWidget());
      if (!e || !e->isVisible()) return;
      // Focus and the leave checks work only once the editor is the active window.
      if (!e->isActiveWindow()) {
        e->activateWindow();
        return;
      }
      // The timer stops before the action, because simulated input can run events and another tick
      // would start the action a second time. It is still emitting its signal here, hence
      // deleteLater.
      poll->stop();
      poll->deleteLater();
      editorSeen = true;
      action(e);
    });
    poll->start(10);
  }

  // Tab takes the focus away, which is what sets off the box's leave checks; text that was merely
  // typed would not have passed them.
  static void TypeAndLeave(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->clear();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
  }

  int Rows() const { return ::Rows(window->lvwEntry); }
  // As a user does: a click on the row.
  void SelectRow(int r) {
    QTest::mouseClick(window->lvwEntry->viewport(), Qt::LeftButton, {}, RowRect(window->lvwEntry, r).center());
    ASSERT_TRUE(RowSelected(window->lvwEntry, r));
  }
};

}  // namespace

TEST_F(EntryMainTest, AddWithoutLocationsShowsTheMessageOnly) {
  Open({});
  // No poller is armed, as no editor should open.
  window->Add();
  EXPECT_EQ(TestHost().CountTitled("No Locations Entered!"), 1);
  EXPECT_EQ(Rows(), 0);
  EXPECT_TRUE(window->lvwEntry->isEnabled());
}

TEST_F(EntryMainTest, AddEditDeleteRoundTrip) {
  Open(Harbour());
  WhenEditorOpens([this](fEntry* e) {
    EXPECT_FALSE(window->lvwEntry->isEnabled()) << "the list is greyed while the editor is open";
    TypeAndLeave(e->general->txtStart, "2000-06-21");
    // Queued before the click, because Cancel raises the Save Changes question at once and takes
    // this answer.
    TestHost().answers.push_back(MsgResult::Yes);
    QTest::mouseClick(e->cmdCancel, Qt::LeftButton);
  });
  window->Add();
  ASSERT_TRUE(editorSeen);
  EXPECT_EQ(TestHost().CountTitled("Save Changes"), 1);
  ASSERT_EQ(Rows(), 1);
  EXPECT_TRUE(window->lvwEntry->isEnabled());
  // The sunrise was never typed; it follows from the date and the location.
  EXPECT_TRUE(dir.Read("nembo.xml").contains("<SunRise>07:00</SunRise>"));

  // Reset so that the next check proves a second opening.
  editorSeen = false;
  window->activateWindow();
  SelectRow(0);
  WhenEditorOpens([](fEntry* e) {
    EXPECT_EQ(e->general->txtStart->text(), "2000-06-21");
    EXPECT_FALSE(e->cmdOK->isEnabled());
    TypeAndLeave(e->weather->txtAirTemp, "14");
    QTest::mouseClick(e->cmdOK, Qt::LeftButton);
    QTest::mouseClick(e->cmdCancel, Qt::LeftButton);
  });
  window->Edit();
  ASSERT_TRUE(editorSeen);
  EXPECT_TRUE(dir.Read("nembo.xml").contains("<AirTemp>14</AirTemp>"));
  // Still one row: the edit replaced the entry and added none.
  ASSERT_EQ(Rows(), 1);

  window->activateWindow();
  SelectRow(0);
  TestHost().answers.push_back(MsgResult::Yes);
  window->Delete();
  EXPECT_EQ(TestHost().CountTitled("Delete Record?"), 1);
  EXPECT_EQ(Rows(), 0);
  EXPECT_FALSE(dir.Read("nembo.xml").contains("<nembo>"));
}
