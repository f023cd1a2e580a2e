#pragma once
// The location editor: creates, shows, changes or deletes one location. It edits a
// private copy of the record; each box writes into the copy when it is left and Save
// hands the copy to the store. SetData = Prepare + exec, so tests can drive a prepared
// dialog without a nested event loop.
#include <QDialog>
#include <cstdint>

#include "forms/EditorDialog.h"
#include "store/Record.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class cPicturePanel;
class TideStationBox;

class dlgLocMaint : public EditorDialog {
  Q_OBJECT
 public:
  explicit dlgLocMaint(QWidget* parent = nullptr);

  // Number 0 opens a new location; with deleteIt the location is deleted after a question
  // and the dialog is never shown. Returns when the dialog has closed.
  void SetData(int16_t number, bool deleteIt);
  // Everything SetData does before showing; true when the dialog is to be shown.
  bool Prepare(int16_t number, bool deleteIt);
  // Stores the record if it has changed.
  void SaveData();

  bool Changed() const { return changed_; }
  const cRecord& Record() const { return record_; }
  int16_t Number() const { return number_; }

  QTabWidget* sstLocs = nullptr;
  QLineEdit* txtLocName = nullptr;
  QPlainTextEdit* txtDescription = nullptr;
  QPlainTextEdit* txtDirections = nullptr;
  QRadioButton* optAccess[3] = {};
  QLineEdit* txtLatt = nullptr;
  QLineEdit* txtLong = nullptr;
  QLineEdit* txtGMT = nullptr;
  QCheckBox* chkDST = nullptr;
  TideStationBox* cboTideStation = nullptr;
  cPicturePanel* picPanel = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool HasChanges() const override { return changed_; }
  void SaveChanges() override { SaveData(); }
  QPushButton* SaveButton() const override { return cmdOK; }
  void DropRecord() override { record_.Reset(); }

 private:
  void SetChanged(bool on);
  void FillControls();
  void ClearControls();
  void cmdOK_Click();
  void cmdCancel_Click();
  void sstLocs_Click();
  void optAccess_Click(int index);
  void chkDST_Click();
  void ValidateName();
  void ValidateText(QPlainTextEdit* box, int field, const char* routine);
  void ValidatePlain(QLineEdit* box, int field, const char* routine);
  bool KeyFilter(QObject* box, QEvent* event);

  QButtonGroup* accessGroup_ = nullptr;
  cRecord record_;
  int16_t number_ = 0;
  bool changed_ = false;
  bool loading_ = false;
};
