/*
 * Lets the user edit four texts of each report field, one field at a time, and writes changes to
 * the store. Form_Load reads the records into fields_ and lists their descriptions; a list item
 * carries the record's FieldNo, used as its position in fields_ counted from 1. Choosing another
 * row first saves the boxes for the row they belong to, held in previous_, and then fills them for
 * the new row; OK saves the last one the same way. loading_ marks the times when code rather than
 * the user changes the boxes, so that filling them does not count as an edit.
 */
#include "fCustom.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include "common/Host.h"
#include "common/Twips.h"
#include "common/mErrors.h"
#include "reports/DesignWindow.h"
#include "store/ReportLayouts.h"
#include "store/cSQL.h"

namespace {

using design::MakeLabel;
using design::WindowFont;

QLineEdit* MakeBox(QWidget* parent, const char* name, int limit, QRect where) {
  auto* t = design::Make<QLineEdit>(parent, name, where);
  t->setMaxLength(limit);
  return t;
}

// Typing limits in characters. Three digits still let 999 be typed as a width, so CheckBoxes tests
// the range as well.
constexpr int kDescLimit = 40;
constexpr int kLabelLimit = 40;
constexpr int kWidthLimit = 3;
constexpr int kFontLimit = 2;

// A whole number of digits only, within the range.
bool WholeIn(const QString& text, int low, int high) {
  if (text.isEmpty()) return false;
  // toInt would also take a sign or surrounding spaces, so "+12" has to be turned away here,
  // before the conversion.
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  // A number too large for an int gives 0, which is below both ranges used by CheckBoxes. Leading
  // zeros do no harm: "075" gives 75.
  const int v = text.toInt();
  return v >= low && v <= high;
}

}  // namespace

// Scans from the top to the first item that sorts after the text, so an equal text lands below
// those already there: "date" put into "Date", "Time" goes to row 1. The number is kept under
// Qt::UserRole, where both report dialogs read it back.
int InsertSorted(QListWidget* list, const QString& text, int number) {
  int row = 0;
  const int n = list->count();
  while (row < n && QString::compare(list->item(row)->text(), text, Qt::CaseInsensitive) <= 0) ++row;
  auto* item = new QListWidgetItem(text);
  item->setData(Qt::UserRole, number);
  list->insertItem(row, item);
  return row;
}

// Goes by the selection and not the current row, since a list can have a current row with nothing
// selected.
int SelectedRow(const QListWidget* list) {
  const QList<QListWidgetItem*> s = list->selectedItems();
  return s.isEmpty() ? -1 : list->row(s.first());
}

fCustom::fCustom(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fCustom"));
  setWindowTitle(QStringLiteral("Customise Report Components"));
  setModal(true);
  setFixedSize(Tw(7170), Tw(2715));
  setFont(WindowFont());

  Label1 = MakeLabel(this, "Label1", QStringLiteral("Select a component:"), Tw(45, 0, 1545, 195));
  lstField = new QListWidget(this);
  lstField->setObjectName(QStringLiteral("lstField"));
  lstField->setSelectionMode(QAbstractItemView::SingleSelection);
  lstField->setGeometry(Tw(45, 225, 2040, 2400));
  Label2 = MakeLabel(this, "Label2", QStringLiteral("Change it's report properties:"), Tw(2160, 0, 2085, 195));

  const char* captions[4] = {"List Description", "Report Heading", "Report Width (mm)", "Report Font Size"};
  // The four labels share one object name, so the index property tells them apart. They are 315
  // apart and sit 45 below the top of their boxes: label 2 is at 945, its box at 900.
  for (int i = 0; i < 4; ++i) {
    Label3[i] = MakeLabel(this, "Label3", QString::fromLatin1(captions[i]), Tw(2160, 315 + 315 * i, 1365, 195));
    Label3[i]->setProperty("index", i);
  }
  txtDesc = MakeBox(this, "txtDesc", kDescLimit, Tw(3555, 270, 2130, 285));
  txtLabel = MakeBox(this, "txtLabel", kLabelLimit, Tw(3555, 585, 2130, 285));
  txtWidth = MakeBox(this, "txtWidth", kWidthLimit, Tw(3555, 900, 465, 285));
  txtFont = MakeBox(this, "txtFont", kFontLimit, Tw(3555, 1215, 465, 285));

  Label4 = MakeLabel(this, "Label4",
                     QStringLiteral("When setting this information, please remember that space on the report is "
                                    "precious - if you make the column too wide, or use too large a font, the amount "
                                    "of information you will be able to fit across the page will be reduced "
                                    "substantially."),
                     Tw(2160, 1575, 4875, 1050));
  Label4->setFont(QFont(QStringLiteral("Tahoma"), 9));
  Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label4->setWordWrap(true);
  Label5 = MakeLabel(this, "Label5",
                     QStringLiteral("Note: If you change information for a component, it will be saved in the field "
                                    "definition file!"),
                     Tw(4095, 900, 2985, 600));
  QFont f5(QStringLiteral("Tahoma"));
  f5.setPointSizeF(8.25);
  Label5->setFont(f5);
  Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label5->setWordWrap(true);

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setGeometry(Tw(6300, 45, 780, 285));
  // A push button in a dialog is otherwise an automatic default, and Enter in one of the boxes
  // would press OK.
  cmdOK->setAutoDefault(false);

  for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label4),
                     static_cast<QWidget*>(Label5)})
    w->setFocusPolicy(Qt::NoFocus);
  setTabOrder(lstField, txtDesc);
  setTabOrder(txtDesc, txtLabel);
  setTabOrder(txtLabel, txtWidth);
  setTabOrder(txtWidth, txtFont);
  setTabOrder(txtFont, cmdOK);

  // A mouse press makes the row current before it selects it, so the handler goes by the
  // current row, never by the selection.
  connect(lstField, &QListWidget::currentRowChanged, this, [this] { lstField_Click(); });
  // textChanged also fires for setText, so Fill sets these handlers off too; loading_ is what
  // keeps that from counting as an edit.
  connect(txtDesc, &QLineEdit::textChanged, this, [this] { BoxChanged("txtDesc_Change"); });
  connect(txtLabel, &QLineEdit::textChanged, this, [this] { BoxChanged("txtLabel_Change"); });
  connect(txtWidth, &QLineEdit::textChanged, this, [this] { BoxChanged("txtWidth_Change"); });
  connect(txtFont, &QLineEdit::textChanged, this, [this] { BoxChanged("txtFont_Change"); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

fCustom::~fCustom() {
  // The controls outlive this object's own members; hiding and deleting them must not
  // run the handlers (a box losing the focus would pick a report, for one).
  for (QObject* c : findChildren<QObject*>()) c->disconnect(this);
}

void fCustom::Form_Load() {
  Trap("fCustom", "Form_Load", [&] {
    fields_ = LoadReportFields();
    if (fields_.isEmpty()) return;
    loading_ = true;
    {
      // Clearing and filling the list must not run lstField_Click. The block ends before row 0 is
      // made current, because that signal is what fills the boxes.
      const QSignalBlocker block(lstField);
      lstField->clear();
      for (const ReportField& f : fields_) InsertSorted(lstField, f.FieldDesc, f.FieldNo.toInt());
    }
    if (lstField->count() > 0) lstField->setCurrentRow(0);
    loading_ = false;
  });
  // Repeated outside the body in case it stopped part way: a flag left on would make BoxChanged
  // ignore the user's typing.
  loading_ = false;
}

// The limit is set before the text because a line edit cuts what exceeds its maximum length. A
// stored description of 60 characters raises the limit to 60; the next one, of 10, brings it back
// to 40.
void fCustom::Fill(QLineEdit* box, int limit, const QString& text) {
  // The limit is for typing; a longer stored text is shown whole rather than cut short.
  box->setMaxLength(std::max(limit, static_cast<int>(text.size())));
  box->setText(text);
}

void fCustom::lstField_Click() {
  Trap("fCustom", "lstField_Click", [&] {
    const int row = lstField->currentRow();
    // previous_ is still the row the boxes were filled from, and it is -1 until the first fill.
    // The save has to come before Fill below, which overwrites what was typed.
    if (!loading_ && edited_ && previous_ >= 0 && previous_ != row) {
      if (SaveData(previous_) == SaveResult::Refused) {
        // Refused values stay in the boxes, on the component they belong to, and the
        // highlight goes back there too. Later, since the press that moved it may still be
        // selecting the row it was on.
        const QSignalBlocker block(lstField);
        lstField->setCurrentRow(previous_, QItemSelectionModel::ClearAndSelect);
        QTimer::singleShot(0, this, [this, keep = previous_] {
          // By the time this runs another row may have been filled; the highlight then belongs
          // there and is left alone.
          if (previous_ != keep) return;
          const QSignalBlocker again(lstField);
          lstField->setCurrentRow(keep, QItemSelectionModel::ClearAndSelect);
        });
        return;
      }
    }
    if (row < 0) return;
    const int k = lstField->item(row)->data(Qt::UserRole).toInt();
    // Item numbers count from 1, so number 1 is fields_[0]; 0 or a number past the end must not
    // reach the index below.
    if (k < 1 || k > static_cast<int>(fields_.size())) throw RunError(ErrNo::RecordNotFound, QString::number(k));
    const ReportField& f = fields_[k - 1];
    loading_ = true;
    Fill(txtDesc, kDescLimit, f.FieldDesc);
    Fill(txtLabel, kLabelLimit, f.FieldLabel);
    Fill(txtWidth, kWidthLimit, f.FieldWidth);
    Fill(txtFont, kFontLimit, f.FieldFontSize);
    loading_ = false;
    // Set only once the boxes show this row, so that a later save goes to the record they were
    // filled from.
    previous_ = row;
  });
  loading_ = false;
}

void fCustom::BoxChanged(const char* routine) {
  Trap("fCustom", routine, [&] {
    if (!loading_) edited_ = true;
  });
}

// Stops at the first bad box, tells the user, and puts the focus there with its text selected for
// retyping. An empty box is refused too.
bool fCustom::CheckBoxes() {
  // The log report cannot lay out a column wider than 574 mm, and text outside
  // 4 to 72 points is unreadable or swamps the page.
  if (!WholeIn(txtWidth->text(), 1, 574)) {
    Host().MessageBox(QStringLiteral("The report width must be a whole number of millimetres from 1 to 574."),
                      QStringLiteral("Invalid Report Width"), MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
    txtWidth->setFocus();
    txtWidth->selectAll();
    return false;
  }
  if (!WholeIn(txtFont->text(), 4, 72)) {
    Host().MessageBox(QStringLiteral("The report font size must be a whole number of points from 4 to 72."),
                      QStringLiteral("Invalid Report Font Size"), MsgIcon::Exclamation, MsgButtons::OK,
                      MsgResult::OK);
    txtFont->setFocus();
    txtFont->selectAll();
    return false;
  }
  return true;
}

// Writes the boxes to the item at that row, to its record in fields_ and then to the store. The
// result starts as Failed, so an error that Trap stops is not reported as saved.
fCustom::SaveResult fCustom::SaveData(int position) {
  SaveResult result = SaveResult::Failed;
  Trap("fCustom", "SaveData", [&] {
    QListWidgetItem* item = lstField->item(position);
    if (!item) throw RunError(ErrNo::InvalidArgument, QString::number(position));
    const int k = item->data(Qt::UserRole).toInt();
    if (k < 1 || k > static_cast<int>(fields_.size())) throw RunError(ErrNo::RecordNotFound, QString::number(k));
    // Checked before anything is changed, so refused values touch neither the list nor the record.
    if (!CheckBoxes()) {
      result = SaveResult::Refused;
      return;
    }
    ReportField& f = fields_[k - 1];
    // The item is renamed where it stands and not sorted again, which keeps the row in previous_
    // valid.
    item->setText(txtDesc->text());
    f.FieldDesc = txtDesc->text();
    f.FieldLabel = txtLabel->text();
    f.FieldWidth = txtWidth->text();
    f.FieldFontSize = txtFont->text();
    if (UpdateReportField(f) != 0) return;
    result = SaveResult::Saved;
  });
  return result;
}

void fCustom::cmdOK_Click() {
  Trap("fCustom", "cmdOK_Click", [&] {
    // previous_ names the component the boxes show, which the highlighted row need not match at
    // every moment. Unless the save succeeds, the dialog stays open.
    const int row = previous_;
    if (row >= 0 && edited_ && SaveData(row) != SaveResult::Saved) return;
    fields_.clear();
    accept();
  });
}
