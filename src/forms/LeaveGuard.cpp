/*
 * Validates a box as the focus leaves it and undoes the move when the check fails. OnFocusChanged
 * finds the guarded box, runs its check, arms an application-wide event filter against the click
 * and sets the focus back; commit runs the same check on request. Both stand aside while busy_ is
 * set, so checks do not nest.
 */
#include "LeaveGuard.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

LeaveGuard::LeaveGuard(QWidget* window) : QObject(window), window_(window) {
  connect(qApp, &QApplication::focusChanged, this, &LeaveGuard::OnFocusChanged);
}

void LeaveGuard::Guard(QWidget* box, std::function<bool()> check) {
  entries_.push_back({box, std::move(check)});
}

QWidget* LeaveGuard::BoxOf(QWidget* w) const {
  if (!w) return nullptr;
  // The first match in order of registration wins; a box already destroyed reads as null and is
  // skipped.
  for (const Entry& e : entries_)
    if (e.box && (e.box == w || e.box->isAncestorOf(w))) return e.box;
  return nullptr;
}

bool LeaveGuard::RunCheck(QWidget* box) {
  for (const Entry& e : entries_)
    if (e.box == box) {
      // A check may itself move the focus, for instance by opening a message box; busy_ lets that
      // change, and a nested commit, pass without another check.
      busy_ = true;
      const bool ok = e.check();
      busy_ = false;
      return ok;
    }
  return true;
}

bool LeaveGuard::commit() {
  if (busy_) return true;
  QWidget* box = BoxOf(QApplication::focusWidget());
  if (!box || box->window() != window_) return true;
  return RunCheck(box);
}

void LeaveGuard::OnFocusChanged(QWidget* old, QWidget* now) {
  if (busy_ || !old || !now || !window_->isVisible()) return;
  if (old->window() != window_ || now->window() != window_) return;
  QWidget* box = BoxOf(old);
  if (!box || box == BoxOf(now)) return;
  if (RunCheck(box)) return;
  // Only a press already under way can have moved the focus with the mouse; drop it.
  SwallowNextPress(now);
  // setFocus raises focusChanged again before it returns, and busy_ stops that from checking the
  // box being left.
  busy_ = true;
  box->setFocus(Qt::OtherFocusReason);
  busy_ = false;
}

void LeaveGuard::SwallowNextPress(QWidget* target) {
  StopSwallowing();
  swallowTarget_ = target;
  pressSwallowed_ = false;
  qApp->installEventFilter(this);
  // Focus moved by the keyboard: no press follows, so the filter ends with this event.
  QTimer::singleShot(0, this, [this] {
    if (!pressSwallowed_) StopSwallowing();
  });
}

void LeaveGuard::StopSwallowing() {
  qApp->removeEventFilter(this);
  swallowTarget_ = nullptr;
  pressSwallowed_ = false;
}

bool LeaveGuard::eventFilter(QObject* watched, QEvent* event) {
  const auto t = event->type();
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick && t != QEvent::MouseButtonRelease)
    return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || !swallowTarget_ || !(w == swallowTarget_ || swallowTarget_->isAncestorOf(w))) return false;
  if (t == QEvent::MouseButtonRelease) {
    // The release of a swallowed press goes too, and ends the swallowing.
    const bool had = pressSwallowed_;
    if (had) StopSwallowing();
    return had;
  }
  pressSwallowed_ = true;
  return true;
}
