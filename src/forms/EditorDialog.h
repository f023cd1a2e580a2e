#pragma once
// What the entry editor and the location editor share: one way to leave a box (the
// LeaveGuard), one Save state that follows typing, and one close-with-save flow.
#include <QDialog>
#include <functional>
#include <vector>

#include "LeaveGuard.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class EditorDialog : public QDialog {
  Q_OBJECT
 public:
  explicit EditorDialog(QWidget* parent = nullptr);

  LeaveGuard* guard() const { return guard_; }

 protected:
  // The editor's change flag, its save, its Save button and the release of its record.
  virtual bool HasChanges() const = 0;
  virtual void SaveChanges() = 0;
  virtual QPushButton* SaveButton() const = 0;
  virtual void DropRecord() = 0;

  // Save lights while the change flag is set, and also while the box being typed in holds
  // a text unlike its stored value: a grey Save takes no click, so it could never be the
  // way out of the box. differs compares the box with the working record.
  void WatchTyping(QLineEdit* box, std::function<bool()> differs);
  void WatchTyping(QPlainTextEdit* box, std::function<bool()> differs);
  // A choice box commits on leaving too, so picking from its list counts as typing.
  void WatchTyping(QComboBox* box, std::function<bool()> differs);
  // Sets Save from the change flag and the box holding the focus.
  void SyncSave();

  // The Close button: commits the box holding the focus, asks whether to save when there
  // are changes, and closes, unless the answered save was refused.
  void CloseWithSave(const char* module, const char* routine);

  // Escape closes nothing: neither button is a cancel button.
  void keyPressEvent(QKeyEvent* e) override;
  // The title-bar close discards unsaved changes without asking.
  void closeEvent(QCloseEvent* e) override;

 private:
  struct Watched {
    QWidget* box;
    std::function<bool()> differs;
  };
  LeaveGuard* guard_;
  std::vector<Watched> watched_;
};
