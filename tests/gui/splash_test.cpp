// The About window: a splash that closes itself, and an About box that waits for OK.
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "TestDir.h"
#include "app/fSplash.h"

namespace {

// Builds the fSplash window on the stack in each test and checks its texts, fonts and lifetime
// through its public widgets. Left as constructed, the window hides its OK button and closes on a
// timer; after PrepareHelp it shows the button and stays until that is clicked. The two timed
// tests first wait for the window to be exposed, so their delays count from a window that is
// really up.
TEST(SplashTest, ShowsTitleVersionAndNote) {
  fSplash s;
  EXPECT_EQ(s.windowTitle(), "About Nembo Fishing Log");
  EXPECT_EQ(s.lblTitle->text(), "Nembo Fishing Log");
  const struct {
    QLabel* label;
    const char* family;
    double points;
  } fonts[] = {{s.lblTitle, "Verdana", 15.75}, {s.lblVersion, "Verdana", 11.25}, {s.Label1, "Georgia", 9}};
  for (const auto& f : fonts) {
    // Names the label in a failure, since all three run through the same checks.
    SCOPED_TRACE(f.label->objectName().toStdString());
    EXPECT_EQ(f.label->font().family(), f.family);
    EXPECT_TRUE(f.label->font().bold());
    EXPECT_DOUBLE_EQ(f.label->font().pointSizeF(), f.points);
  }
  EXPECT_TRUE(QRegularExpression("^Version \\d+\\.\\d+\\.\\d+$").match(s.lblVersion->text()).hasMatch())
      << s.lblVersion->text().toStdString();
  EXPECT_EQ(s.lblVersion->text(), QString("Version %1.%2.%3").arg(NEMBO_VERSION_MAJOR).arg(NEMBO_VERSION_MINOR).arg(NEMBO_VERSION_PATCH));
  const QString note = fSplash::Note();
  EXPECT_TRUE(note.startsWith("If you have any questions, comments, or encounter any errors while running this program, "
                              "please feel free to contact me by email at:\r\n\r\n"));
  EXPECT_TRUE(note.contains("\r\n\r\nI will be only too happy to hear your comments and suggestions, as well as "
                            "rectifying any problems you might encounter\r\n\r\n"));
  EXPECT_TRUE(note.contains("WXTide32"));
  EXPECT_TRUE(note.contains("\r\n\r\nThank you\r\n\r\n"));
  EXPECT_FALSE(note.endsWith("\r\n"));
  // The label shows the same note with its line breaks.
  EXPECT_EQ(s.lblNote->text(), QString(note).replace("\r\n", "\n"));
  EXPECT_FALSE(s.Image1->pixmap().isNull());
}

TEST(SplashTest, SplashClosesItselfAfterTwoSecondsWithoutButton) {
  fSplash s;
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  EXPECT_FALSE(s.cmdOK->isVisible());
  // The two waits bracket the timer: still open after about 1.5 s, closed after about 2.3 s.
  QTest::qWait(1500);
  EXPECT_TRUE(s.isVisible());
  EXPECT_FALSE(s.TimerFired());
  QTest::qWait(800);
  EXPECT_FALSE(s.isVisible());
  EXPECT_TRUE(s.TimerFired());
}

TEST(SplashTest, AboutShowsOKAndStaysUntilPressed) {
  fSplash s;
  s.PrepareHelp();
  s.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
  EXPECT_TRUE(s.cmdOK->isVisible());
  EXPECT_EQ(s.cmdOK->text(), "OK");
  // Waits past the splash's two seconds, so a timer still running would have closed the window by
  // now.
  QTest::qWait(2500);
  EXPECT_TRUE(s.isVisible());
  EXPECT_FALSE(s.TimerFired());
  QTest::mouseClick(s.cmdOK, Qt::LeftButton);
  EXPECT_FALSE(s.isVisible());
}

}  // namespace
