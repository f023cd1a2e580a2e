/*
 * Runs Save lighting and window closing for an editor through the four hooks the derived class
 * supplies. WatchTyping pairs a box with its comparison and ties its edit signal to SyncSave,
 * which turns to the comparisons only while the change flag is clear. CloseWithSave commits the
 * focused box, asks, saves, releases the record and closes; a failed check or a refused save stops
 * it before the release.
 */
#include "EditorDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/Host.h"
#include "common/mErrors.h"

EditorDialog::EditorDialog(QWidget* parent) : QDialog(parent), guard_(new LeaveGuard(this)) {}

void EditorDialog::WatchTyping(QLineEdit* box, std::function<bool()> differs) {
  watched_.push_back({box, std::move(differs)});
  connect(box, &QLineEdit::textEdited, this, [this] { SyncSave(); });
}

void EditorDialog::WatchTyping(QPlainTextEdit* box, std::function<bool()> differs) {
  watched_.push_back({box, std::move(differs)});
  // Unlike textEdited on a line edit, textChanged also fires when code fills the box.
  connect(box, &QPlainTextEdit::textChanged, this, [this] { SyncSave(); });
}

void EditorDialog::WatchTyping(QComboBox* box, std::function<bool()> differs) {
  watched_.push_back({box, std::move(differs)});
  connect(box, &QComboBox::editTextChanged, this, [this] { SyncSave(); });
}

void EditorDialog::SyncSave() {
  QPushButton* save = SaveButton();
  if (!save) return;
  bool on = HasChanges();
  if (!on) {
    QWidget* focus = QApplication::focusWidget();
    // The focus may sit on a child of the watched box, hence the ancestor test.
    for (const Watched& w : watched_)
      if (focus && (w.box == focus || w.box->isAncestorOf(focus))) on = w.differs();
  }
  save->setEnabled(on);
}

void EditorDialog::CloseWithSave(const char* module, const char* routine) {
  if (!guard_->commit()) return;
  bool refused = false;
  Trap(module, routine, [&] {
    if (!HasChanges()) return;
    const MsgResult a =
        Host().MessageBox(QStringLiteral("You have changed data in this screen.\r\nDo you want to save the changes?"),
                          QStringLiteral("Save Changes"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes);
    if (a != MsgResult::Yes) return;
    SaveChanges();
    // A change flag still set after SaveChanges marks a refusal; answering No leaves refused false
    // and closes.
    refused = HasChanges();
  });
  // A save the store refused keeps the window, and the user's changes, open.
  if (refused) return;
  DropRecord();
  done(QDialog::Accepted);
}

void EditorDialog::keyPressEvent(QKeyEvent* e) {
  // Passed on, Escape would make QDialog reject itself without the save question.
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void EditorDialog::closeEvent(QCloseEvent* e) {
  DropRecord();
  QDialog::closeEvent(e);
}
