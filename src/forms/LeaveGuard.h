#pragma once
// Checks a box when the focus leaves it and keeps the focus there when the check fails.
// Qt moves the focus before anything can refuse it and still delivers the click that
// moved it, so three things work together:
//   1. on QApplication::focusChanged within the window, a failed check puts the focus back;
//   2. the mouse press that took the focus is swallowed, so no button goes down;
//   3. command handlers start with `if (!guard.commit()) return;`, for what moves no focus.
// Focus moving to another window (a message box, another program) checks nothing.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class LeaveGuard : public QObject {
  Q_OBJECT
 public:
  explicit LeaveGuard(QWidget* window);

  // check runs when the focus leaves box (or a widget inside it); false keeps the focus.
  // The check itself gives the beep and the colouring.
  void Guard(QWidget* box, std::function<bool()> check);
  // Runs the check of the box holding the focus, as leaving it would. True when there is
  // nothing to check or the check passed.
  bool commit();
  // The guarded box a widget belongs to, or nullptr.
  QWidget* BoxOf(QWidget* w) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnFocusChanged(QWidget* old, QWidget* now);
  bool RunCheck(QWidget* box);
  void SwallowNextPress(QWidget* target);
  void StopSwallowing();

  struct Entry {
    QPointer<QWidget> box;
    std::function<bool()> check;
  };
  QWidget* window_;
  std::vector<Entry> entries_;
  bool busy_ = false;               // a check or a focus restore is under way
  QPointer<QWidget> swallowTarget_;  // the widget whose next press is dropped
  bool pressSwallowed_ = false;
};
