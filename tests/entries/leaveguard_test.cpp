/*
 * Drives a real window with simulated keys and clicks to check how LeaveGuard holds the focus in a
 * box whose check fails. GuardedWindow puts a guarded box beside an unguarded box, a button and a
 * list, and counts the checks and the clicks that got through. The tests need an active window,
 * since focus moves only there, and they let pending events run before they look at the outcome.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "forms/LeaveGuard.h"

namespace {

struct GuardedWindow {
  QWidget w;
  QLineEdit* box = new QLineEdit(&w);
  QLineEdit* other = new QLineEdit(&w);
  QPushButton* button = new QPushButton("Go", &w);
  QListWidget* list = new QListWidget(&w);
  // Declared after the window it watches, so it is built later and destroyed earlier.
  LeaveGuard guard{&w};
  int checks = 0;
  int clicks = 0;

  GuardedWindow() {
    auto* l = new QVBoxLayout(&w);
    l->addWidget(box);
    l->addWidget(other);
    l->addWidget(button);
    l->addWidget(list);
    list->addItems({"a", "b", "c"});
    // The word "bad" stands for any text that fails. The counter shows whether one focus move runs
    // the check exactly once.
    guard.Guard(box, [this] {
      ++checks;
      return box->text() != "bad";
    });
    QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    box->setFocus();
    QApplication::processEvents();
  }
};

}  // namespace

TEST(LeaveGuard, FailedCheckHoldsFocusAgainstKeyboardAndMouse) {
  GuardedWindow g;
  g.box->setText("bad");
  QTest::keyClick(g.box, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), g.box);
  EXPECT_EQ(g.checks, 1);

  QTest::mouseClick(g.button, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), g.box);
  EXPECT_EQ(g.clicks, 0) << "the press that took the focus must be swallowed";

  // A list receives its mouse events through its viewport, so the click goes there, onto the
  // middle of the second item. The refused click must not select that item either.
  QTest::mouseClick(g.list->viewport(), Qt::LeftButton, {}, g.list->visualItemRect(g.list->item(1)).center());
  EXPECT_EQ(QApplication::focusWidget(), g.box);
  EXPECT_TRUE(g.list->selectedItems().isEmpty());

  // commit gives its verdict without any focus move, so it still refuses while the box with the
  // bad text has the focus.
  EXPECT_FALSE(g.guard.commit());

  // Once the text passes, the next click goes through as normal.
  g.box->setText("good");
  QTest::mouseClick(g.button, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(g.clicks, 1);
  EXPECT_TRUE(g.guard.commit());
}

TEST(LeaveGuard, PassingCheckLetsFocusGoAndLaterClicksAreUntouched) {
  GuardedWindow g;
  g.box->setText("fine");
  QTest::keyClick(g.box, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), g.other);
  EXPECT_EQ(g.checks, 1);
  // Unguarded focus moves check nothing.
  QTest::mouseClick(g.button, Qt::LeftButton);
  EXPECT_EQ(g.clicks, 1);
  EXPECT_EQ(g.checks, 1);
  EXPECT_TRUE(g.guard.commit());
}

TEST(LeaveGuard, KeyboardRefusalDoesNotEatTheNextClick) {
  GuardedWindow g;
  g.box->setText("bad");
  QTest::keyClick(g.box, Qt::Key_Tab);
  QApplication::processEvents();  // the one-shot filter ends here
  g.box->setText("ok");
  QTest::mouseClick(g.button, Qt::LeftButton);
  EXPECT_EQ(g.clicks, 1);
}

// Switching to another window also takes the focus from the box, but the user has not left the box
// within its own window, so the check must not run.
TEST(LeaveGuard, FocusToAnotherWindowChecksNothing) {
  GuardedWindow g;
  g.box->setText("bad");
  QWidget other;
  auto* e = new QLineEdit(&other);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  e->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(g.checks, 0);
}
