/*
 * Lets the user choose the columns of the log report, their order, a location and the sort
 * direction, then preview the report or store the columns under a name. Two lists share out the
 * fields: lstAvail holds those left out, in alphabetical order, and lstRpt those on the report, in
 * column order. Items carry field numbers, which index fields_ from 1. Handlers change the lists
 * and then call SetControls, which works out afresh what is enabled. Saving happens in a panel
 * laid over the page; while it is open the page and the outer buttons are disabled.
 */
#include "fRptLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include "common/Host.h"
#include "common/Twips.h"
#include "common/mErrors.h"
#include "reports/DesignWindow.h"
#include "store/ReportLayouts.h"
#include "reports/arLogList.h"
#include "reports/fCustom.h"
#include "store/cSQL.h"

namespace {

using design::Make;
using design::MakeLabel;
using design::WindowFont;

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect where) {
  auto* b = Make<QPushButton>(parent, name, where);
  b->setText(caption);
  return b;
}

// A filled arrow, drawn rather than taken from the style so that it reads the same on
// every desktop.
QIcon Arrow(bool up, const QColor& colour) {
  // The pixmap is made in device pixels but drawn in 16 by 16 logical units: at a ratio of 1.5 it
  // holds 24 by 24 pixels and the coordinates below stay the same. Without an application object
  // the ratio is 1.
  const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
  QPixmap pm(QSize(16, 16) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The tip is at y 2, the head ends at y 9 and the shaft, 5 wide, runs to y 14. The down arrow is
  // the same shape with each y taken from 16: 2 becomes 14, 9 becomes 7 and 14 becomes 2.
  if (up) {
    path.moveTo(8, 2);
    path.lineTo(14, 9);
    path.lineTo(10.5, 9);
    path.lineTo(10.5, 14);
    path.lineTo(5.5, 14);
    path.lineTo(5.5, 9);
    path.lineTo(2, 9);
  } else {
    path.moveTo(8, 14);
    path.lineTo(14, 7);
    path.lineTo(10.5, 7);
    path.lineTo(10.5, 2);
    path.lineTo(5.5, 2);
    path.lineTo(5.5, 7);
    path.lineTo(2, 7);
  }
  path.closeSubpath();
  p.fillPath(path, colour);
  return QIcon(pm);
}

// Draws the arrow twice, in the palette's active and disabled button text colours, so that a
// disabled button shows its own grey arrow.
QIcon ArrowIcon(bool up, const QPalette& pal) {
  QIcon icon = Arrow(up, pal.color(QPalette::Active, QPalette::ButtonText));
  const QIcon grey = Arrow(up, pal.color(QPalette::Disabled, QPalette::ButtonText));
  icon.addPixmap(grey.pixmap(16, 16), QIcon::Disabled);
  return icon;
}

int ItemNumber(const QListWidgetItem* item) { return item->data(Qt::UserRole).toInt(); }

// Adds at the end whatever the text, for the report list, where the order is the user's;
// InsertSorted serves the alphabetical list.
void Append(QListWidget* list, const QString& text, int number) {
  auto* item = new QListWidgetItem(text);
  item->setData(Qt::UserRole, number);
  list->addItem(item);
}

// Taking an item out can leave a neighbour current and selected. Clearing both makes a second
// press of a move button do nothing until the user picks again, instead of moving that neighbour.
void ClearSelection(QListWidget* list) {
  list->clearSelection();
  list->setCurrentItem(nullptr);
}

}  // namespace

fRptLog::fRptLog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fRptLog"));
  setWindowTitle(QStringLiteral("Log Reporting"));
  setModal(true);
  setFixedSize(Tw(5550), Tw(3090));
  setFont(WindowFont());

  // Controls are made in tab order: the focus chain follows creation, which keeps the
  // line edits of the editable boxes in their places (setTabOrder moves them apart).
  // What the saving panel covers sits on one page, so that while the panel is open the
  // covered controls cannot take the focus or change the lists unseen.
  page_ = new QWidget(this);
  // The page ends at 2625, above the button row at 2700, and the saving panel ends there too. The
  // buttons in that row are children of the window, so disabling the page does not reach them.
  page_->setGeometry(0, 0, width(), Tw(2625));
  QWidget* const pg = page_;

  Label1 = MakeLabel(pg, "Label1", QStringLiteral("Select the fields for the report:"), Tw(45, 0, 2355, 240));
  Label2 = MakeLabel(pg, "Label2", QStringLiteral("Order of fields on report:"), Tw(2790, 0, 1725, 240));
  Label3 = MakeLabel(pg, "Label3", QStringLiteral("Location:"), Tw(45, 2340, 690, 240));
  lstAvail = Make<QListWidget>(pg, "lstAvail", Tw(45, 225, 2220, 1620));
  cmdPreview = MakeButton(this, "cmdPreview", QStringLiteral("Preview"), Tw(3870, 2700, 780, 285));
  cmdClose = MakeButton(this, "cmdClose", QStringLiteral("Close"), Tw(4680, 2700, 780, 285));
  lstRpt = Make<QListWidget>(pg, "lstRpt", Tw(2790, 225, 2220, 1620));
  lstRpt->setToolTip(QStringLiteral("Report will sort by the first field in the list"));
  for (QListWidget* l : {lstAvail, lstRpt}) l->setSelectionMode(QAbstractItemView::SingleSelection);

  cmdMove = MakeButton(pg, "cmdMove", QStringLiteral(">"), Tw(2340, 315, 375, 285));
  cmdMoveAll = MakeButton(pg, "cmdMoveAll", QStringLiteral(">>"), Tw(2340, 675, 375, 285));
  cmdBack = MakeButton(pg, "cmdBack", QStringLiteral("<"), Tw(2340, 1125, 375, 285));
  cmdBackAll = MakeButton(pg, "cmdBackAll", QStringLiteral("<<"), Tw(2340, 1485, 375, 285));
  cmdUp = Make<QToolButton>(pg, "cmdUp", Tw(5085, 495, 375, 375));
  cmdUp->setIcon(ArrowIcon(true, palette()));
  cmdUp->setToolTip(QStringLiteral("Move selected field up"));
  cmdDn = Make<QToolButton>(pg, "cmdDn", Tw(5085, 1035, 375, 375));
  cmdDn->setIcon(ArrowIcon(false, palette()));
  cmdDn->setToolTip(QStringLiteral("Move selected field down"));
  for (QToolButton* b : {cmdUp, cmdDn}) {
    b->setFocusPolicy(Qt::StrongFocus);
    b->setIconSize(QSize(16, 16));
  }

  cboLocation = Make<QComboBox>(pg, "cboLocation", Tw(765, 2295, 2355, 315));
  cboLocation->setEditable(true);
  chkDesc = Make<QCheckBox>(pg, "chkDesc", Tw(3150, 2295, 2310, 330));
  chkDesc->setText(QStringLiteral("Descending"));
  cmdSave = MakeButton(this, "cmdSave", QStringLiteral("Save"), Tw(3060, 2700, 780, 285));
  cmdSave->setToolTip(QStringLiteral("Save custom report"));
  cboSaved = Make<QComboBox>(pg, "cboSaved", Tw(2205, 1890, 2805, 315));
  cboSaved->setEditable(true);
  for (QComboBox* c : {cboSaved, cboLocation}) {
    c->setInsertPolicy(QComboBox::NoInsert);
    // Only a pick from the list chooses an item: typed text, completed or matching an
    // item, must not choose one when the box is left (that would replace the lists).
    c->setCompleter(nullptr);
    QObject::disconnect(c->lineEdit(), &QLineEdit::editingFinished, c, nullptr);
  }
  chkSaved = Make<QCheckBox>(pg, "chkSaved", Tw(45, 1935, 2130, 240));
  chkSaved->setText(QStringLiteral("Use a Saved Report ==>"));

  // A child of the window and not of the page, since it has to stay enabled while the page beneath
  // is disabled.
  frSaved = Make<QGroupBox>(this, "frSaved", Tw(45, 0, 5415, 2625));
  frSaved->setTitle(QStringLiteral("Save Custom Report"));
  frSaved->setAutoFillBackground(true);  // it covers the controls beneath it
  Label4 = MakeLabel(frSaved, "Label4", QStringLiteral("Description"), Tw(180, 360, 870, 240));
  txtSaved = Make<QLineEdit>(frSaved, "txtSaved", Tw(1035, 315, 4110, 285));
  txtSaved->setMaxLength(50);
  chkNew = Make<QCheckBox>(frSaved, "chkNew", Tw(180, 765, 4965, 285));
  chkNew->setText(QStringLiteral("Save this set of fields as a new custom report"));
  cmdSavedOK = MakeButton(frSaved, "cmdSavedOK", QStringLiteral("OK"), Tw(3735, 2250, 780, 285));
  cmdSavedCancel = MakeButton(frSaved, "cmdSavedCancel", QStringLiteral("Cancel"), Tw(4590, 2250, 735, 285));
  frSaved->hide();

  cmdDelete = MakeButton(this, "cmdDelete", QStringLiteral("Delete"), Tw(2250, 2700, 780, 285));
  cmdCustom = MakeButton(this, "cmdCustom", QStringLiteral("Customise"), Tw(45, 2700, 915, 285));
  cmdCustom->setToolTip(QStringLiteral("Customise report components"));

  // Buttons answer Enter only when they have the focus; the panel's OK while it is open.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);

  connect(cmdMove, &QPushButton::clicked, this, [this] { cmdMove_Click(); });
  connect(cmdMoveAll, &QPushButton::clicked, this, [this] { cmdMoveAll_Click(); });
  connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
  connect(cmdBackAll, &QPushButton::clicked, this, [this] { cmdBackAll_Click(); });
  connect(cmdUp, &QToolButton::clicked, this, [this] { cmdUp_Click(); });
  connect(cmdDn, &QToolButton::clicked, this, [this] { cmdDn_Click(); });
  connect(lstAvail, &QListWidget::itemDoubleClicked, this, [this] { lstAvail_DblClick(); });
  connect(lstRpt, &QListWidget::itemDoubleClicked, this, [this] { lstRpt_DblClick(); });
  connect(chkSaved, &QCheckBox::toggled, this, [this] { chkSaved_Click(); });
  connect(cboSaved, &QComboBox::currentIndexChanged, this, [this] {
    // A pick from the list emits activated right after this; a change made any other
    // way must not hide the next pick.
    savedPicked_ = true;
    QTimer::singleShot(0, this, [this] { savedPicked_ = false; });
    cboSaved_Click();
  });
  // Choosing the report already shown again brings its stored columns back.
  connect(cboSaved, &QComboBox::activated, this, [this] {
    // Picking a different report fires currentIndexChanged and then activated: the first loads it
    // and sets the flag, so this one skips. Picking the same report again fires activated alone,
    // with the flag clear, and loads it here.
    if (!savedPicked_) cboSaved_Click();
    savedPicked_ = false;
  });
  // textEdited reports the user's typing only, so the setText inside ComboTyped does not call it
  // again.
  connect(cboSaved->lineEdit(), &QLineEdit::textEdited, this, [this] { ComboTyped(cboSaved); });
  connect(cboLocation->lineEdit(), &QLineEdit::textEdited, this, [this] { ComboTyped(cboLocation); });
  connect(cmdPreview, &QPushButton::clicked, this, [this] { cmdPreview_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
  connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
  // textChanged also covers text set by code, so OK follows a name filled in by chkNew_Click as
  // well as one typed.
  connect(txtSaved, &QLineEdit::textChanged, this, [this] { txtSaved_Change(); });
  connect(chkNew, &QCheckBox::toggled, this, [this] { chkNew_Click(); });
  connect(cmdSavedCancel, &QPushButton::clicked, this, [this] { cmdSavedCancel_Click(); });
  connect(cmdSavedOK, &QPushButton::clicked, this, [this] { cmdSavedOK_Click(); });
  connect(cmdCustom, &QPushButton::clicked, this, [this] { cmdCustom_Click(); });
}

fRptLog::~fRptLog() {
  // The controls outlive this object's own members; hiding and deleting them must not
  // run the handlers (a box losing the focus would pick a report, for one).
  for (QObject* c : findChildren<QObject*>()) c->disconnect(this);
}

// The window lives on the stack and exec() blocks, so the call returns after the dialog is closed,
// and the window is destroyed with it.
void fRptLog::Run(QWidget* owner) {
  fRptLog w(owner);
  w.Form_Load();
  w.exec();
}

void fRptLog::Form_Load() {
  Trap("fRptLog", "Form_Load", [&] {
    loading_ = true;
    // Comes first because it fills fields_, the records that the other loads and the preview look
    // up.
    LoadDefaultReport();
    LoadSavedReports();
    LoadLocations();
    // Runs while loading_ is still set, so Save starts disabled; the next SetControls after a
    // change turns it on.
    SetControls();
    loading_ = false;
  });
  loading_ = false;
}

// Qt calls this for Escape and for the close box. Going through the button handlers gives them the
// same steps as the buttons, and leaving the panel keeps the dialog open.
void fRptLog::reject() {
  // Escape or the window's close box leaves the saving panel first.
  if (frSaved->isVisible())
    cmdSavedCancel_Click();
  else
    cmdClose_Click();
}

// Turns a field number counted from 1 into its record. A number outside the list throws instead of
// reading past the end, so callers run inside Trap.
const ReportField& fRptLog::FieldRecord(int k) const {
  if (k < 1 || k > static_cast<int>(fields_.size())) throw RunError(ErrNo::RecordNotFound, QString::number(k));
  return fields_[k - 1];
}

// The number stored with the chosen item, or 0 when the box has no chosen item, as after typing in
// it.
int16_t fRptLog::SelectedSaved() const {
  const int i = cboSaved->currentIndex();
  return i < 0 ? int16_t(0) : static_cast<int16_t>(cboSaved->itemData(i).toInt());
}

// 0 stands for all locations: it is the number of the "All Locations" item and also the answer
// when typed text matches no choice.
int16_t fRptLog::SelectedLocation() const {
  const int i = cboLocation->currentIndex();
  return i < 0 ? int16_t(0) : static_cast<int16_t>(cboLocation->itemData(i).toInt());
}

// Top to bottom, which is the column order; the first number is the field the report sorts by.
QList<int> fRptLog::ReportFieldNos() const {
  QList<int> nos;
  for (int i = 0; i < lstRpt->count(); ++i) nos.append(ItemNumber(lstRpt->item(i)));
  return nos;
}

void fRptLog::LoadDefaultReport() {
  Trap("fRptLog", "LoadDefaultReport", [&] {
    fields_ = LoadReportFields();
    // Leaves the lists as they are when no records came back, because they are cleared only below
    // this point.
    if (fields_.isEmpty()) return;
    lstAvail->clear();
    lstRpt->clear();
    for (const ReportField& f : fields_) {
      const int no = f.FieldNo.toInt();
      // Only the text "0" keeps a field off the default report; an empty or other value puts it
      // on, in the order of the records.
      if (f.FieldDefault != QLatin1String("0"))
        Append(lstRpt, f.FieldDesc, no);
      else
        InsertSorted(lstAvail, f.FieldDesc, no);
    }
  });
}

void fRptLog::LoadCustomReport() {
  Trap("fRptLog", "LoadCustomReport", [&] {
    cRecord rec;
    // The record is fetched before the lists are cleared, so a failed read leaves the columns on
    // screen untouched.
    if (gSQL.ReportGet(SelectedSaved(), rec) != 0) return;
    lstAvail->clear();
    lstRpt->clear();
    const QList<int> nos = SavedReportFromRecord(rec.node()).numbers();
    for (const ReportField& f : fields_) {
      const int no = f.FieldNo.toInt();
      if (!nos.contains(no)) InsertSorted(lstAvail, f.FieldDesc, no);
    }
    // Goes through the saved numbers and not fields_, to keep the saved column order. With fields
    // 1 to 5 and saved numbers 5, 2, the report list shows 5 then 2, while 1, 3 and 4 went to the
    // available list above.
    for (int k : nos) Append(lstRpt, FieldRecord(k).FieldDesc, k);
  });
}

// Reads the saved reports again and leaves none chosen. Both controls are changed with their
// signals blocked, so the two column lists stay as they are.
void fRptLog::LoadSavedReports() {
  Trap("fRptLog", "LoadSavedReports", [&] {
    RecordList list;
    if (gSQL.ReportList(list) != 0) return;
    saved_.clear();
    for (pugi::xml_node r : list) saved_.push_back(SavedReportFromRecord(r));
    {
      // Filling the box is not the user choosing a report.
      const QSignalBlocker block(cboSaved);
      cboSaved->clear();
      for (const SavedReport& r : saved_) cboSaved->addItem(r.RptDesc, r.RptNo.toInt());
      // The first item added to an empty box becomes the current one, so the choice has to be
      // taken back.
      cboSaved->setCurrentIndex(-1);
    }
    const bool any = !saved_.empty();
    chkSaved->setEnabled(any);
    {
      // Unticking would otherwise run chkSaved_Click, which is meant for the user's own click.
      const QSignalBlocker block(chkSaved);
      chkSaved->setChecked(false);
    }
    cboSaved->setEnabled(any);
  });
}

void fRptLog::LoadLocations() {
  Trap("fRptLog", "LoadLocations", [&] {
    RecordList locs;
    if (gSQL.LocationList(locs) != 0) return;
    const QSignalBlocker block(cboLocation);
    cboLocation->clear();
    cboLocation->addItem(QStringLiteral("All Locations"), 0);
    for (pugi::xml_node r : locs) {
      const Location l = LocationFromRecord(r);
      cboLocation->addItem(l.LocName, l.LocNo.toInt());
    }
    cboLocation->setCurrentIndex(0);
  });
}

// Works out the controls' state from the lists and boxes as they are now, so it has to run after
// whatever changed them. It also turns the outer buttons back on after the saving panel closes.
void fRptLog::SetControls() {
  Trap("fRptLog", "SetControls", [&] {
    cmdClose->setEnabled(true);
    cmdCustom->setEnabled(true);
    const bool any = lstRpt->count() > 0;
    cmdPreview->setEnabled(any);
    chkDesc->setEnabled(any);
    // The caption names the first column: with "Date" on top it reads "Sort by Date Desc". With no
    // columns there is no item 0 to read, and the caption is empty.
    chkDesc->setText(any ? QStringLiteral("Sort by ") + lstRpt->item(0)->text() + QStringLiteral(" Desc") : QString());
    cmdSave->setEnabled(!loading_);
    cmdDelete->setEnabled(cboSaved->currentIndex() >= 0);
  });
}

void fRptLog::ComboTyped(QComboBox* box) {
  // Typed text is not a choice from the list: the box then has no selected item.
  if (box->currentIndex() < 0) return;
  // Dropping the choice also clears the text of an editable box, so the text and the cursor are
  // kept here and put back afterwards.
  QLineEdit* edit = box->lineEdit();
  const QString text = edit->text();
  const int cursor = edit->cursorPosition();
  {
    // Without the block the change to no choice would run cboSaved_Click and replace the user's
    // columns with the default report.
    const QSignalBlocker block(box);
    box->setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(cursor);
  }
  // Delete is available only while a saved report is chosen, and that choice has just gone.
  if (box == cboSaved) SetControls();
}

// Ticking only opens the box for a choice and changes no columns. Unticking drops the chosen
// report and brings the default columns back.
void fRptLog::chkSaved_Click() {
  Trap("fRptLog", "chkSaved_Click", [&] {
    const bool ticked = chkSaved->isChecked();
    cboSaved->setEnabled(ticked);
    if (!ticked && cboSaved->currentIndex() >= 0) {
      {
        // The signal is blocked and the handler called directly below, so the default report is
        // loaded once and not twice.
        const QSignalBlocker block(cboSaved);
        cboSaved->setCurrentIndex(-1);
      }
      cboSaved_Click();
    }
    SetControls();
  });
}

void fRptLog::cboSaved_Click() {
  Trap("fRptLog", "cboSaved_Click", [&] {
    // Ignored while the form is loading, when Form_Load fills the lists itself.
    if (loading_) return;
    if (cboSaved->currentIndex() < 0)
      LoadDefaultReport();
    else
      LoadCustomReport();
    SetControls();
  });
}

// Moves the selected field to the end of the report list; with nothing selected it does nothing.
// Shared by the ">" button and a double click.
void fRptLog::MoveToReport() {
  const int row = SelectedRow(lstAvail);
  if (row < 0) return;
  // takeItem hands the item over to the caller, so it is deleted here, after its text and number
  // have been copied into a new one.
  QListWidgetItem* item = lstAvail->takeItem(row);
  Append(lstRpt, item->text(), ItemNumber(item));
  delete item;
  ClearSelection(lstAvail);
}

// The way back: the field returns to its alphabetical place and its position among the columns is
// forgotten.
void fRptLog::MoveToAvailable() {
  const int row = SelectedRow(lstRpt);
  if (row < 0) return;
  QListWidgetItem* item = lstRpt->takeItem(row);
  InsertSorted(lstAvail, item->text(), ItemNumber(item));
  delete item;
  ClearSelection(lstRpt);
}

void fRptLog::cmdMove_Click() {
  Trap("fRptLog", "cmdMove_Click", [&] {
    MoveToReport();
    SetControls();
  });
}

void fRptLog::cmdMoveAll_Click() {
  Trap("fRptLog", "cmdMoveAll_Click", [&] {
    // Taking row 0 until the list is empty adds the fields to the report in the order they were
    // shown, below the columns already there.
    while (lstAvail->count() > 0) {
      QListWidgetItem* item = lstAvail->takeItem(0);
      Append(lstRpt, item->text(), ItemNumber(item));
      delete item;
    }
    SetControls();
  });
}

void fRptLog::cmdBack_Click() {
  Trap("fRptLog", "cmdBack_Click", [&] {
    MoveToAvailable();
    SetControls();
  });
}

void fRptLog::cmdBackAll_Click() {
  Trap("fRptLog", "cmdBackAll_Click", [&] {
    while (lstRpt->count() > 0) {
      QListWidgetItem* item = lstRpt->takeItem(0);
      InsertSorted(lstAvail, item->text(), ItemNumber(item));
      delete item;
    }
    SetControls();
  });
}

// Moves the selected column by one row, -1 for up and 1 for down, and keeps it selected so that
// the button can be pressed repeatedly.
void fRptLog::Shift(int by) {
  const int row = SelectedRow(lstRpt);
  const int to = row + by;
  // The row needs its own test: with nothing selected it is -1, and moving down would give 0, a
  // valid target. The top row moving up gives -1 and the last moving down gives the count, and
  // both stop here.
  if (row < 0 || to < 0 || to >= lstRpt->count()) return;
  lstRpt->setEnabled(false);
  QListWidgetItem* item = lstRpt->takeItem(row);
  // The target row holds after the removal in both directions. In A, B, C, moving B down takes it
  // out, leaving A, C, and inserting at 2 gives A, C, B.
  lstRpt->insertItem(to, item);
  lstRpt->setCurrentItem(item);
  item->setSelected(true);
  lstRpt->setEnabled(true);
  // The first column may have changed, and the sort caption names it.
  SetControls();
}

void fRptLog::cmdUp_Click() {
  Trap("fRptLog", "cmdUp_Click", [&] { Shift(-1); });
}

void fRptLog::cmdDn_Click() {
  Trap("fRptLog", "cmdDn_Click", [&] { Shift(1); });
}

void fRptLog::lstAvail_DblClick() {
  Trap("fRptLog", "lstAvail_DblClick", [&] {
    MoveToReport();
    SetControls();
  });
}

void fRptLog::lstRpt_DblClick() {
  Trap("fRptLog", "lstRpt_DblClick", [&] {
    MoveToAvailable();
    SetControls();
  });
}

void fRptLog::cmdPreview_Click() {
  Trap("fRptLog", "cmdPreview_Click", [&] {
    if (lstRpt->count() == 0) return;
    // Works from what is on screen, so columns can be previewed without being saved first.
    CreateReport(this, ReportFieldNos(), fields_, SelectedLocation(), chkDesc->isChecked());
  });
}

void fRptLog::cmdClose_Click() {
  Trap("fRptLog", "cmdClose_Click", [&] {
    // Hiding moves the focus out of the boxes, which may still run their handlers.
    done(QDialog::Accepted);
    // Cleared last, because a handler set off by the closing may still look up these records.
    fields_.clear();
    saved_.clear();
  });
}

void fRptLog::cmdSave_Click() {
  Trap("fRptLog", "cmdSave_Click", [&] {
    page_->setEnabled(false);
    frSaved->show();
    frSaved->raise();
    // These buttons are outside the page, so disabling the page did not stop them. SetControls
    // turns them on again when the panel closes.
    for (QPushButton* b : {cmdSave, cmdDelete, cmdPreview, cmdClose, cmdCustom}) b->setEnabled(false);
    chkNew->setChecked(false);
    const bool none = saved_.empty();
    // With no saved report there is none to replace, so the box is ticked and locked.
    if (none) chkNew->setChecked(true);
    chkNew->setEnabled(!none);
    // Saving over the selected report starts from its name; a new one from nothing.
    const int i = cboSaved->currentIndex();
    txtSaved->setText(!none && i >= 0 ? cboSaved->itemText(i) : QString());
    // Called directly because setting the same text again sends no change signal, while the number
    // of columns may differ from last time.
    SetSavedOK();
    // Makes Enter in the description box press OK while the panel is open; HidePanel takes this
    // back.
    cmdSavedOK->setDefault(true);
    txtSaved->setFocus();
  });
}

void fRptLog::SetSavedOK() {
  // A report needs at least one column, so there is nothing to save without one.
  cmdSavedOK->setEnabled(!txtSaved->text().isEmpty() && lstRpt->count() > 0);
}

void fRptLog::HidePanel() {
  cmdSavedOK->setDefault(false);
  // Has to come before the setFocus below: the report list is on the page and cannot take the
  // focus while the page is disabled.
  page_->setEnabled(true);
  frSaved->hide();
  // A hidden button that keeps the focus still answers Space and Enter.
  lstRpt->setFocus(Qt::OtherFocusReason);
}

void fRptLog::txtSaved_Change() {
  Trap("fRptLog", "txtSaved_Change", [&] { SetSavedOK(); });
}

// Unticking puts the chosen report's name back, since that report will be replaced. Ticking leaves
// the text alone.
void fRptLog::chkNew_Click() {
  Trap("fRptLog", "chkNew_Click", [&] {
    const int i = cboSaved->currentIndex();
    if (!chkNew->isChecked() && i >= 0) txtSaved->setText(cboSaved->itemText(i));
  });
}

void fRptLog::cmdSavedCancel_Click() {
  Trap("fRptLog", "cmdSavedCancel_Click", [&] {
    HidePanel();
    SetControls();
    // Returns to the button that opened the panel, moving on from the list where HidePanel put the
    // focus.
    if (cmdSave->isEnabled()) cmdSave->setFocus(Qt::OtherFocusReason);
  });
}

void fRptLog::cmdSavedOK_Click() {
  Trap("fRptLog", "cmdSavedOK_Click", [&] {
    if (!cmdSavedOK->isEnabled()) return;
    // 0 means a new report: either the box is ticked or no saved report is chosen to be replaced.
    int16_t number = (!chkNew->isChecked() && cboSaved->currentIndex() >= 0) ? SelectedSaved() : int16_t(0);
    // A new report whose save failed is already in memory: saving again replaces it.
    if (number == 0) number = unsavedNew_;
    cRecord rec;
    if (gSQL.ReportGet(number, rec) != 0) return;
    const ReportColumnLists lists = BuildColumnLists(ReportFieldNos(), fields_);
    // Starts from the stored record and changes only the description and the column lists, so its
    // other values, the number among them, are written back as read.
    SavedReport report = SavedReportFromRecord(rec.node());
    report.RptDesc = txtSaved->text();
    report.RptFieldNames = lists.names;
    report.RptFieldNos = lists.numbers;
    SavedReportToRecord(report, rec.node());
    if (gSQL.ReportUpdate(rec.node()) != 0) {
      // The store numbers a new report in the record it was handed.
      if (number == 0) unsavedNew_ = static_cast<int16_t>(SavedReportFromRecord(rec.node()).RptNo.toShort());
      // The panel stays open with its text, so the user can try again.
      return;
    }
    // Say a new report got number 7 but its save failed: unsavedNew_ is 7, and the next OK saves
    // as 7. Once that succeeds it goes back to 0, so a later new report does not overwrite number
    // 7.
    if (number == unsavedNew_) unsavedNew_ = 0;
    HidePanel();
    LoadSavedReports();
    SetControls();
    // Has to follow SetControls, which turns Save on. The columns have just been stored, so it
    // stays off until the next SetControls.
    cmdSave->setEnabled(false);
  });
}

void fRptLog::cmdDelete_Click() {
  Trap("fRptLog", "cmdDelete_Click", [&] {
    // Typed text is not a choice, so a name typed into the box cannot pick a report to delete.
    if (cboSaved->currentIndex() < 0) return;
    const MsgResult answer =
        Host().MessageBox(QStringLiteral("Are you sure you want to delete this custom report"),
                          QStringLiteral("Remove Custom Report"), MsgIcon::Question, MsgButtons::YesNoCancel,
                          MsgResult::No);
    if (answer == MsgResult::Yes && gSQL.ReportDelete(SelectedSaved()) != 0) return;
    LoadSavedReports();
    SetControls();
  });
}

void fRptLog::cmdCustom_Click() {
  Trap("fRptLog", "cmdCustom_Click", [&] {
    {
      fCustom custom(this);
      custom.Form_Load();
      custom.exec();
    }
    // The designer wrote its changes to the store; the lists and the report show them.
    fields_ = LoadReportFields();
    if (chkSaved->isChecked() && cboSaved->currentIndex() >= 0)
      LoadCustomReport();
    else
      LoadDefaultReport();
    SetControls();
  });
}
