/*
 * Builds the tab with four text boxes, each with a label that opens a pick list and one that opens
 * the list's file in a text editor. A single hidden list widget serves all four boxes:
 * OpenPickList fills it from the file, places it by the clicked label and notes in pickTarget_
 * which box it is for. When the list loses the focus, lstList_LostFocus appends the selected items
 * to that box and validates it. Label clicks first commit pending input through the guard, unless
 * the list itself has the focus.
 */
#include "CommentsTab.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <algorithm>

#include "EntryEditor.h"
#include "common/Host.h"
#include "common/Twips.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "forms/LeaveGuard.h"
#include "store/EntryLayout.h"
#include "store/Values.h"

namespace {
// Failures are reported under the window's name, not the tab's.
constexpr const char* kModule = "fEntry";
}

// Build must run first: Bind connects the widgets and the picks_ entries that it creates.
CommentsTab::CommentsTab(EntryFormHost& host) : EntryForm(host, 2) {
  Build();
  Bind();
}

void CommentsTab::Build() {
  QWidget* page = this;
  auto* grid = new QGridLayout(page);
  // Describes one frame of the tab. The double pointers hold the addresses of the tab's own
  // members, so that one loop can create the widgets and fill in those members.
  struct CommentFrame {
    const char* title;
    const char* box;
    const char* edit;
    const char* editTip;
    const char* dd;
    const char* target;
    const char* file;
    QPlainTextEdit** member;
    cClickLabel** editMember;
    cClickLabel** ddMember;
    int row, col;
  };
  const CommentFrame frames[] = {
      {"Species You Targetted:", "txtTarget", "lblEditTargets", "Edit target species file", "lblDDTarget", "Targets",
       "Species.txt", &txtTarget, &lblEditTargets, &lblDDTarget, 0, 0},
      {"Species You Encountered/Caught:", "txtCaught", "lblEditCaught", "Edit species caught file", "lblDDCaught",
       "Caught", "Species.txt", &txtCaught, &lblEditCaught, &lblDDCaught, 0, 1},
      {"Bait/Lure/Fly You Used:", "txtBait", "lblEditBait", "Edit bait/lure/fly file", "lblDDBait", "Bait", "Bait.txt",
       &txtBait, &lblEditBait, &lblDDBait, 1, 0},
      {"Methods You Used:", "txtMethods", "lblEditMethods", "Edit methods file", "lblDDMethods", "Methods",
       "Methods.txt", &txtMethods, &lblEditMethods, &lblDDMethods, 1, 1},
  };
  // Both routine tables follow the order of frames, as k indexes them together; a new or moved
  // frame needs the same change here.
  static const char* const kDDRoutine[] = {"lblDDTarget_Click", "lblDDCaught_Click", "lblDDBait_Click",
                                           "lblDDMethods_Click"};
  static const char* const kEditRoutine[] = {"lblEditTargets_Click", "lblEditCaught_Click", "lblEditBait_Click",
                                             "lblEditMethods_Click"};
  int k = 0;
  for (const CommentFrame& s : frames) {
    auto* fr = EntryFrame(QString::fromLatin1(s.title), page);
    auto* v = new QGridLayout(fr);
    *s.member = MakeMultiBox(s.box, fr);
    (*s.member)->setMinimumWidth(260);
    (*s.member)->setFixedHeight(120);
    *s.editMember = new cClickLabel(QStringLiteral("!"), fr);
    (*s.editMember)->setObjectName(QString::fromLatin1(s.edit));
    (*s.editMember)->setToolTip(QString::fromLatin1(s.editTip));
    *s.ddMember = new cClickLabel(QStringLiteral(">"), fr);
    (*s.ddMember)->setObjectName(QString::fromLatin1(s.dd));
    (*s.ddMember)->setToolTip(QStringLiteral("Open drop down list"));
    for (cClickLabel* l : {*s.editMember, *s.ddMember}) {
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
      l->setFixedWidth(16);
      l->setAlignment(Qt::AlignCenter);
      l->setFrameShape(QFrame::Panel);
      l->setFrameShadow(QFrame::Raised);
    }
    v->addWidget(*s.ddMember, 0, 0);
    v->addWidget(*s.editMember, 0, 1);
    v->addWidget(*s.member, 1, 0, 1, 3);
    // The empty third column takes the spare width, which keeps the two labels together at the
    // left above the box.
    v->setColumnStretch(2, 1);
    grid->addWidget(fr, s.row, s.col);
    picks_.push_back(
        {*s.ddMember, *s.editMember, *s.member, fr, s.target, s.file, kDDRoutine[k], kEditRoutine[k], s.col == 1});
    ++k;
  }
  grid->setRowStretch(2, 1);

  // The list belongs to the page but to no layout, so it can lie over the frames; OpenPickList
  // sets its position and height.
  lstList = new QListWidget(page);
  lstList->setObjectName(QStringLiteral("lstList"));
  lstList->setToolTip(QStringLiteral("click item to select/unselect"));
  lstList->setSelectionMode(QAbstractItemView::MultiSelection);
  lstList->setFixedWidth(180);
  lstList->hide();
  EntryTabOrder({txtTarget, txtCaught, txtBait, txtMethods});
}

void CommentsTab::Bind() {
  BindMultis({{txtTarget, entry::kTargetSpecies, 200, "txtTarget_Validate"},
              {txtBait, entry::kBaitUsed, 500, "txtBait_Validate"},
              {txtMethods, entry::kMethod, 500, "txtMethods_Validate"},
              {txtCaught, entry::kFishCaught, 500, "txtCaught_Validate"}});
  host_.guard.Guard(lstList, [this] { return lstList_LostFocus(); });
  for (const PickBinding& p : picks_) {
    // The handlers keep pointers into picks_, so the vector must not grow or be reassigned once
    // they are connected.
    const PickBinding* pb = &p;
    connect(p.dropDown, &cClickLabel::clicked, this, [this, pb] { OpenPickList(*pb); });
    connect(p.edit, &cClickLabel::clicked, this, [this, pb] { EditPickFile(*pb); });
  }
}

void CommentsTab::Load(const LogEntry& e) { LoadMultis(e); }

void CommentsTab::Clear() {
  for (QPlainTextEdit* b : {txtTarget, txtCaught, txtBait, txtMethods}) b->clear();
}

void CommentsTab::FocusFirst() { txtTarget->setFocus(Qt::TabFocusReason); }

void CommentsTab::OpenPickList(const PickBinding& b) {
  // An open list keeps the focus: its selection is dropped, not appended.
  if (QApplication::focusWidget() != lstList && !host_.guard.commit()) return;
  Trap(kModule, b.ddRoutine, [&] {
    pickTarget_ = QString::fromLatin1(b.target);
    lstList->clear();
    const QStringList items = EntryEditor::ReadPickList(GetDataPath() + QLatin1Char('/') + QString::fromLatin1(b.file));
    // An empty list is not shown, and the focus stays where it was.
    if (items.isEmpty()) {
      lstList->hide();
      return;
    }
    lstList->addItems(items);
    // NoUpdate makes the first row current without selecting it; otherwise it could be appended to
    // the box without a click.
    lstList->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QWidget* page = lstList->parentWidget();
    const int rows = std::min(static_cast<int>(items.size()), 10);
    // Room for up to ten rows plus the frame: with rows of 18 pixels and a frame width of 1, that
    // is 10 * 18 + 2 + 2 = 184.
    const int h = rows * lstList->sizeHintForRow(0) + 2 * lstList->frameWidth() + 2;
    // The label's position is relative to its frame, while the list is placed in page coordinates.
    const QPoint labelBottom = b.dropDown->mapTo(page, QPoint(0, b.dropDown->height()));
    const int top = labelBottom.y() + Px(40);
    int left;
    // For the right-hand column the list opens to the left, overlapping the frame by Px(100) = 7
    // pixels: with the frame at x = 400 and a width of 180, it runs from 227 to 407.
    if (b.rightFrame)
      left = b.frame->x() + Px(100) - lstList->width();
    else
      left = b.dropDown->x();
    // Cuts the list to the room left below top, but not under 40 pixels: a height of 184 with 100
    // pixels left becomes 100, and with 20 left becomes 40.
    lstList->setGeometry(left, top, lstList->width(), std::min(h, std::max(40, page->height() - top)));
    lstList->show();
    lstList->raise();
    lstList->setFocus(Qt::OtherFocusReason);
  });
}

// Returns true in all cases, even after a failure that Trap has reported.
bool CommentsTab::lstList_LostFocus() {
  Trap(kModule, "lstList_LostFocus", [&] {
    // A list that is already hidden has nothing to hand over, so its items are not appended a
    // second time.
    if (!lstList->isVisible()) return;
    const EntryEditor::PickSource* source = EntryEditor::PickFor(pickTarget_);
    const MultiBinding* target = source ? MultiOf(source->field) : nullptr;
    QStringList chosen;
    for (int i = 0; i < lstList->count(); ++i)
      if (lstList->item(i)->isSelected()) chosen << lstList->item(i)->text();
    // Hidden before the target is tested, so the list closes even when no box belongs to it.
    lstList->hide();
    if (!target) return;
    QPlainTextEdit* box = target->box;
    const QString before = box->toPlainText();
    const QString text = EntryEditor::AppendPicks(before, chosen);
    // Without a change the box is neither rewritten nor validated, and its cursor stays put.
    if (text != before) {
      // The limit holds back typing only: chosen items go in whole.
      box->setProperty("nemboLength", LimitLength(text));
      box->setPlainText(text);
      // setPlainText puts the cursor back at the start; this moves it behind the added items.
      box->moveCursor(QTextCursor::End);
      MultiBox_Validate(*target);
    }
  });
  return true;
}

void CommentsTab::EditPickFile(const PickBinding& b) {
  if (QApplication::focusWidget() != lstList && !host_.guard.commit()) return;
  Trap(kModule, b.editRoutine, [&] {
    const QString file = GetDataPath() + QLatin1Char('/') + QString::fromLatin1(b.file);
    // The false result is turned into an exception so that Trap reports it under the clicked
    // label's routine.
    if (!Host().OpenInTextEditor(file))
      throw RunError(ErrNo::Unexpected, QStringLiteral("the text editor could not be started for ") + file);
  });
}
