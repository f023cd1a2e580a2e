// The desktop host: real Qt message boxes and file dialogs, answered from a timer.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "TestDir.h"
#include "app/QtHost.h"

namespace {

// Runs check on the modal window that the host opens next.
template <class W>
void OnNextModal(std::function<void(W*)> check) {
  // The timer is started before the host call, because that call blocks until its window closes;
  // the lambda then runs inside the window's own event loop. It holds a copy of check, since
  // OnNextModal has returned by then.
  QTimer::singleShot(50, [check] {
    auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
    // A failed assertion returns from this lambda only and check never runs, so a test's checked
    // flag stays false.
    ASSERT_NE(w, nullptr) << "no modal window of the expected kind";
    check(w);
  });
  // A window the check failed to close must not hang the test program.
  QTimer::singleShot(3000, [] {
    // This looks for a modal window of whatever kind, so it also closes one that the cast above
    // did not accept. Null means nothing is left open.
    if (QWidget* w = QApplication::activeModalWidget()) {
      ADD_FAILURE() << "the modal window stayed open";
      w->close();
    }
  });
}

// One row of the table: the first three fields go to the host, the qt fields are what the box must
// then show, and click and expected are the user's answer and the result it must give.
struct BoxCase {
  MsgIcon icon;
  MsgButtons buttons;
  MsgResult defaultButton;
  QMessageBox::Icon qtIcon;
  QMessageBox::StandardButtons qtButtons;
  QMessageBox::StandardButton qtDefault;
  QMessageBox::StandardButton click;  // NoButton: press Escape
  MsgResult expected;
};

class MessageBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxTest, ShowsWhatWasAskedAndReturnsTheAnswer) {
  const BoxCase c = GetParam();
  QtHost host;
  // Set inside the lambda and read after the call. Capturing by reference works because MessageBox
  // does not return before the box is closed.
  bool checked = false;
  OnNextModal<QMessageBox>([&](QMessageBox* box) {
    EXPECT_EQ(box->text(), "first line\nsecond line");
    EXPECT_EQ(box->windowTitle(), "A title");
    EXPECT_EQ(box->icon(), c.qtIcon);
    EXPECT_EQ(box->standardButtons(), c.qtButtons);
    // Without this stop a missing default button would be passed on to standardButton. The box
    // then stays open until the three-second timer closes it.
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->standardButton(box->defaultButton()), c.qtDefault);
    checked = true;
    // reject() closes the box without clicking a button, and the row that uses it expects Cancel,
    // not the default No.
    if (c.click == QMessageBox::NoButton)
      box->reject();
    else
      box->button(c.click)->click();
  });
  // The text goes in with a carriage return and line feed, and the box must show a plain line
  // feed.
  const MsgResult r = host.MessageBox("first line\r\nsecond line", "A title", c.icon, c.buttons, c.defaultButton);
  EXPECT_TRUE(checked);
  EXPECT_EQ(r, c.expected);
}

// Where a box has more than one button, the answer differs from the default button, so a host that
// just returned the default would fail. The first two rows open the same box and differ only in
// how it is answered.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBoxTest,
    ::testing::Values(
        BoxCase{MsgIcon::Question, MsgButtons::YesNoCancel, MsgResult::No, QMessageBox::Question,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No, QMessageBox::Yes, MsgResult::Yes},
        BoxCase{MsgIcon::Question, MsgButtons::YesNoCancel, MsgResult::No, QMessageBox::Question,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No, QMessageBox::NoButton,
                MsgResult::Cancel},
        BoxCase{MsgIcon::Information, MsgButtons::OK, MsgResult::OK, QMessageBox::Information, QMessageBox::Ok,
                QMessageBox::Ok, QMessageBox::Ok, MsgResult::OK},
        BoxCase{MsgIcon::Exclamation, MsgButtons::YesNo, MsgResult::Yes, QMessageBox::Warning,
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No, MsgResult::No},
        BoxCase{MsgIcon::Critical, MsgButtons::AbortRetryIgnore, MsgResult::Retry, QMessageBox::Critical,
                QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry, QMessageBox::Ignore,
                MsgResult::Ignore},
        BoxCase{MsgIcon::None, MsgButtons::OKCancel, MsgResult::Cancel, QMessageBox::NoIcon,
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Ok, MsgResult::OK}));

TEST(QtHostTest, FilterPairsBecomeQtNameFilters) {
  // The description keeps its own parentheses and the pattern is added in a second pair, so the
  // name appears twice.
  EXPECT_EQ(QtHost::NameFilters("WXTide32 Progam File (WXTide32.exe)|WXTide32.exe"),
            QStringList({"WXTide32 Progam File (WXTide32.exe) (WXTide32.exe)"}));
  // Semicolons become spaces and the blank before *.gif is dropped: "*.bmp;*.jpg; *.gif" gives
  // "(*.bmp *.jpg *.gif)".
  EXPECT_EQ(QtHost::NameFilters("Pictures|*.bmp;*.jpg; *.gif|All Files|*.*"),
            QStringList({"Pictures (*.bmp *.jpg *.gif)", "All Files (*.*)"}));
  // No text gives no filters, not one blank filter.
  EXPECT_EQ(QtHost::NameFilters(""), QStringList());
}

TEST(QtHostTest, OpenDialogHonoursTheRequestAndReturnsTheChosenFile) {
  QTemporaryDir dir;
  const QString program = dir.filePath("WXTide32.exe");
  QFile f(program);
  // The file has to exist for the last comparison, as canonicalFilePath gives an empty string for
  // a missing file.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  QtHost host;
  bool checked = false;
  OnNextModal<QFileDialog>([&](QFileDialog* d) {
    EXPECT_EQ(d->windowTitle(), "Specify WXTide32 Program Location");
    // Canonical paths are compared because the temporary directory may be reached through a
    // symbolic link.
    EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    EXPECT_EQ(d->nameFilters(), QStringList({"WXTide32 Progam File (WXTide32.exe) (WXTide32.exe)"}));
    // With the details hidden, the user does not see the pattern repeated after a description that
    // already names it.
    EXPECT_TRUE(d->testOption(QFileDialog::HideNameFilterDetails));
    // The name box looked up below exists only in Qt's own dialog, not in a native one.
    EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
    // The request gives "WXTide32.exe" as its extension, and only the part after the dot becomes
    // the suffix.
    EXPECT_EQ(d->defaultSuffix(), "exe");
    checked = true;
    // What a user types into the name box.
    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("WXTide32.exe");
    // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(d)->accept();
  });
  // The last value picks the kind of dialog: false opens, true saves.
  const auto chosen = host.FileDialog({"Specify WXTide32 Program Location", dir.path(), "",
                                       "WXTide32 Progam File (WXTide32.exe)|WXTide32.exe", "WXTide32.exe", 260, false});
  EXPECT_TRUE(checked);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(QFileInfo(*chosen).canonicalFilePath(), QFileInfo(program).canonicalFilePath());
}

TEST(QtHostTest, CancelledDialogGivesNothing) {
  QTemporaryDir dir;
  QtHost host;
  OnNextModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
  // Cancelling gives an empty optional, so a caller can tell it from a chosen path.
  EXPECT_FALSE(host.FileDialog({"Pick", dir.path(), "", "Text|*.txt", "txt", 0, false}).has_value());
}

TEST(QtHostTest, SaveDialogOffersTheNameAndAddsTheDefaultExtension) {
  QTemporaryDir dir;
  QtHost host;
  bool checked = false;
  OnNextModal<QFileDialog>([&](QFileDialog* d) {
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    auto* name = d->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    // The name is offered as given, without an extension; "rtf" is added only on accepting, which
    // makes "Report.rtf".
    EXPECT_EQ(name->text(), "Report");
    checked = true;
    static_cast<QDialog*>(d)->accept();
  });
  const auto chosen = host.FileDialog({"Export", dir.path(), "Report", "Rich Text Format|*.rtf", "rtf", 0, true});
  EXPECT_TRUE(checked);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(QFileInfo(*chosen).fileName(), "Report.rtf");
  EXPECT_EQ(QFileInfo(QFileInfo(*chosen).path()).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
}

TEST(QtHostTest, ProgramsStartWithoutAShell) {
  QTemporaryDir dir;
  const QString marker = dir.filePath("ran");
  QtHost host;
  // A path with a space and an argument with shell characters reach the program unchanged.
  const QString script = dir.filePath("a tool.sh");
  QFile f(script);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The script writes its first argument to the file named by its second. printf with %s adds no
  // newline, so the file can be compared byte for byte.
  f.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$2\"\n");
  // Closed before it is started: Linux refuses to execute a file that is still open for writing.
  f.close();
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // A shell would split the first argument at the semicolon, and the marker would not hold the
  // whole text.
  ASSERT_TRUE(host.StartProgram(script, {"x; rm -rf y", marker}));
  // The program runs on its own, so the test polls for at most 100 times 20 ms, two seconds. The
  // redirection creates the marker before printf fills it, hence the extra 50 ms afterwards.
  for (int i = 0; i < 100 && !QFile::exists(marker); ++i) QThread::msleep(20);
  QThread::msleep(50);
  QFile m(marker);
  ASSERT_TRUE(m.open(QIODevice::ReadOnly));
  EXPECT_EQ(m.readAll(), "x; rm -rf y");
  EXPECT_FALSE(host.StartProgram(dir.filePath("no such program"), {}));
}

}  // namespace
