#pragma once
// "Customise Report Components": description, heading, width and text size of each
// report field, written straight into field.xml.
#include <QDialog>
#include <QVector>

#include "store/Values.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Inserts an item with that text and number where it belongs alphabetically (case is
// ignored) and returns its row. The lists keep their order this way rather than by
// sorting themselves, so a renamed item stays where it was.
int InsertSorted(QListWidget* list, const QString& text, int number);
// Row of the selected item, -1 when none is selected.
int SelectedRow(const QListWidget* list);

class fCustom : public QDialog {
  Q_OBJECT
 public:
  explicit fCustom(QWidget* owner);
  ~fCustom() override;

  // Fills the list and shows the first component; exec() follows.
  void Form_Load();

  QLabel* Label1;
  QListWidget* lstField;
  QLabel* Label2;
  QLabel* Label3[4];
  QLineEdit* txtDesc;
  QLineEdit* txtLabel;
  QLineEdit* txtWidth;
  QLineEdit* txtFont;
  QLabel* Label4;
  QLabel* Label5;
  QPushButton* cmdOK;

 private:
  void lstField_Click();
  void cmdOK_Click();
  enum class SaveResult { Saved, Refused, Failed };
  // Refused: the boxes hold a width or size the report cannot use (the user was told).
  SaveResult SaveData(int position);
  bool CheckBoxes();
  void Fill(QLineEdit* box, int limit, const QString& text);
  void BoxChanged(const char* routine);

  QVector<ReportField> fields_;
  bool loading_ = false;
  bool edited_ = false;
  int previous_ = -1;
};
