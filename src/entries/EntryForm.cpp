/*
 * Gives the entry editor's tabs their shared controls and ties them to fields of the entry. The
 * Bind methods keep the binding lists and connect the controls, so they must run before the load
 * methods or BoxOf can find anything. After that, a click on an option or leaving a box hands the
 * value to EntryEditor with its field and handler name, and calculated values come back through
 * ShowCalculated. Multi-line boxes also hold their text to a limit as it is typed.
 */
#include "EntryForm.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>
#include <algorithm>

#include "EntryEditor.h"
#include "common/Host.h"
#include "forms/LeaveGuard.h"
#include "store/Values.h"

namespace {
constexpr const char* kCalcTip = "The data in this frame is calculated for you";
const QColor kBadBackground(255, 224, 192);
}  // namespace

cClickLabel::cClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  // Without focus of its own, a clicked label leaves the focus in the box being edited.
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void cClickLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  // Releasing the mouse outside the label cancels the click, as on an ordinary button.
  if (rect().contains(e->position().toPoint())) emit clicked();
}

QGridLayout* EntryForm::CaptionedRows(QWidget* frame, const std::vector<std::pair<QString, QWidget*>>& rows) {
  auto* g = new QGridLayout(frame);
  for (int r = 0; r < int(rows.size()); ++r) {
    g->addWidget(Label(rows[size_t(r)].first, frame), r, 0);
    g->addWidget(rows[size_t(r)].second, r, 1);
  }
  return g;
}

QGroupBox* EntryFrame(const QString& title, QWidget* parent) {
  auto* f = new QGroupBox(title, parent);
  if (title.startsWith(QLatin1Char('*'))) f->setToolTip(QString::fromLatin1(kCalcTip));
  return f;
}

void EntryTabOrder(const QList<QWidget*>& order) {
  for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

EntryForm::EntryForm(EntryFormHost& host, int tab) : host_(host), editor_(host.editor) {
  setObjectName(QStringLiteral("tab%1").arg(tab));
}

// A newline counts as two, so "ab\ncd" has length 6. The weight used in FitMultiLine must follow
// the same rule.
int EntryForm::LimitLength(const QString& t) { return t.size() + static_cast<int>(t.count(QLatin1Char('\n'))); }

QLineEdit* EntryForm::BoxOf(int field) const {
  for (const PlainBinding& b : plains_)
    if (b.field == field) return b.box;
  return nullptr;
}

bool EntryForm::ShowCalculated(int field, const QString& text, bool accepted) {
  QLineEdit* box = BoxOf(field);
  // False means that no plain box here shows this field, not that the text was refused.
  if (!box) return false;
  box->setText(text);
  if (accepted) {
    MarkGood(box);
  } else {
    MarkBad(box);
    Host().Beep();
  }
  return true;
}

void EntryForm::MarkBad(QWidget* box) {
  QPalette p = box->palette();
  p.setColor(QPalette::Base, kBadBackground);
  box->setPalette(p);
  // IsBad reads this property and not the colour, so the two must change together, as they do in
  // MarkGood.
  box->setProperty("nemboBad", true);
}

void EntryForm::MarkGood(QWidget* box) {
  box->setPalette(QPalette());
  box->setProperty("nemboBad", false);
}

bool EntryForm::IsBad(QWidget* box) { return box->property("nemboBad").toBool(); }

QLineEdit* EntryForm::MakeBox(const char* name, QWidget* parent, int maxLength, int width) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  if (maxLength > 0) e->setMaxLength(maxLength);
  if (width > 0) e->setFixedWidth(width);
  return e;
}

QPlainTextEdit* EntryForm::MakeMultiBox(const char* name, QWidget* parent) {
  auto* e = new QPlainTextEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setTabChangesFocus(true);
  return e;
}

QButtonGroup* EntryForm::MakeOptions(const char* name, QWidget* parent, const QStringList& captions) {
  auto* g = new QButtonGroup(this);
  g->setObjectName(QString::fromLatin1(name));
  for (int i = 0; i < captions.size(); ++i) {
    auto* r = new QRadioButton(captions[i], parent);
    r->setObjectName(QStringLiteral("%1_%2").arg(QString::fromLatin1(name)).arg(i));
    // The id is the caption's position, and it is what CommitOption stores; reordering captions
    // would change the meaning of entries already saved.
    g->addButton(r, i);
  }
  return g;
}

void EntryForm::BindOptions(std::vector<OptionBinding> options) {
  options_ = std::move(options);
  for (const OptionBinding& b : options_) {
    const int field = b.field;
    // The pointer is copied into the lambda, so the routine text must live as long as the
    // connection.
    const char* routine = b.routine;
    connect(b.group, &QButtonGroup::idClicked, this,
            [this, field, routine](int id) { editor_.CommitOption(field, id, routine); });
  }
}

void EntryForm::BindPlains(std::vector<PlainBinding> plains) {
  plains_ = std::move(plains);
  for (const PlainBinding& b : plains_) {
    QLineEdit* box = b.box;
    const int field = b.field;
    const char* routine = b.routine;
    host_.guard.Guard(box, [this, box, field, routine] {
      editor_.CommitText(field, box->text(), routine);
      // Leaving a plain box is never held back, since its text has no check.
      return true;
    });
    WatchTyping(box, field);
  }
}

void EntryForm::WatchTyping(QLineEdit* box, int field) {
  // Tells the host whether the box holds text that is not committed yet; a dropped entry counts as
  // having none.
  host_.watchTyping(box, [this, box, field] { return editor_.Live() && box->text() != editor_.entry().at(field); });
}

void EntryForm::BindMultis(std::vector<MultiBinding> multis) {
  multis_ = std::move(multis);
  for (size_t i = 0; i < multis_.size(); ++i) {
    // The lambdas hold an index and look the binding up when they run, so multis_ must keep its
    // order and size afterwards.
    host_.guard.Guard(multis_[i].box, [this, i] { return MultiBox_Validate(multis_[i]); });
    connect(multis_[i].box, &QPlainTextEdit::textChanged, this, [this, i] {
      FitMultiLine(multis_[i]);
      // The flag goes up with the typing, although the text reaches the entry only when the box is
      // left.
      editor_.SetChanged(true);
    });
  }
}

void EntryForm::LoadOptions(const LogEntry& e) {
  for (const OptionBinding& b : options_) {
    const QString f = e.at(b.field);
    bool ok = false;
    const int v = f.toInt(&ok);
    // Clearing first means that an empty, non-numeric or unknown code, such as 7 in a group of
    // three, shows no choice.
    ClearOptions(b.group);
    if (!f.isEmpty() && ok && b.group->button(v)) SelectOption(b, v);
  }
}

void EntryForm::LoadMultis(const LogEntry& e) {
  for (const MultiBinding& m : multis_) m.box->setPlainText(e.at(m.field));
}

void EntryForm::ClearOptions(QButtonGroup* g) {
  // An exclusive group does not let its checked button be unchecked, so the rule is lifted for the
  // loop.
  g->setExclusive(false);
  for (QAbstractButton* b : g->buttons()) b->setChecked(false);
  g->setExclusive(true);
}

void EntryForm::SelectOption(const OptionBinding& b, int index) {
  if (QAbstractButton* button = b.group->button(index)) {
    button->setChecked(true);
    // setChecked does not emit idClicked, so the commit has to be made here.
    editor_.CommitOption(b.field, index, b.routine);
  }
}

void EntryForm::SetBoxText(QLineEdit* box, const QString& text) {
  // setText cuts at the maximum length, so the limit grows first to show a longer stored text
  // whole.
  if (text.size() > box->maxLength()) box->setMaxLength(text.size());
  box->setText(text);
}

const EntryForm::MultiBinding* EntryForm::MultiOf(int field) const {
  for (const MultiBinding& m : multis_)
    if (m.field == field) return &m;
  return nullptr;
}

bool EntryForm::MultiBox_Validate(const MultiBinding& b) {
  editor_.CommitText(b.field, b.box->toPlainText(), b.routine);
  return true;
}

void EntryForm::FitMultiLine(const MultiBinding& b) {
  QPlainTextEdit* box = b.box;
  QString t = box->toPlainText();
  // The length after the previous change; 0 for a box that has not been through here.
  const int prev = box->property("nemboLength").toInt();
  const int len = LimitLength(t);
  // Only growth past the limit is refused; a longer stored text is shown whole.
  if (len > b.maxLength && len > prev && !host_.loading()) {
    // With a limit of 100, growth from 98 to 108 is cut back to 100, but a stored text of 120 that
    // grows to 123 goes back to 120.
    const int allowed = std::max(b.maxLength, prev);
    QTextCursor c = box->textCursor();
    int pos = c.position();
    // setPlainText below would otherwise emit textChanged and enter this method again.
    const QSignalBlocker block(box);
    // What was just typed or pasted goes back from the cursor, then the end if that is not
    // enough. One cut, so that a large paste does not hang the window.
    int excess = len - allowed;
    const auto weight = [&t](int i) { return t[i] == QLatin1Char('\n') ? 2 : 1; };
    // A cut never splits a character of two UTF-16 units.
    const auto whole = [&t](int at) { return at > 0 && at < t.size() && t[at].isLowSurrogate() ? at - 1 : at; };
    // With a limit of 10, pasting XYZW after "abc" in "abcdefgh" makes 12 with the cursor at 7;
    // two units go back from there, leaving "abcXYdefgh".
    int from = pos;
    while (excess > 0 && from > 0) excess -= weight(--from);
    from = whole(from);
    t.remove(from, pos - from);
    pos = from;
    // Needed when too little text stood before the cursor: with an excess of 5 and the cursor at
    // 2, the other three come off the end.
    int end = static_cast<int>(t.size());
    while (excess > 0 && end > 0) excess -= weight(--end);
    t.truncate(whole(end));
    box->setPlainText(t);
    c = box->textCursor();
    // setPlainText moves the cursor to the start, so it is put back, kept within the shortened
    // text.
    c.setPosition(std::min(pos, static_cast<int>(t.size())));
    box->setTextCursor(c);
  }
  // Recorded while loading too, so that later growth is measured from the text actually shown.
  box->setProperty("nemboLength", LimitLength(box->toPlainText()));
}
