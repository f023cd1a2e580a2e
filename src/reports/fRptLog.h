#pragma once
// "Log Reporting": choose and order the report's columns, start from a saved custom
// report, pick a location and the sort direction, save, delete, customise, preview.
#include <QDialog>
#include <QList>
#include <QVector>
#include <cstdint>

#include "store/Values.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

class fRptLog : public QDialog {
  Q_OBJECT
 public:
  explicit fRptLog(QWidget* owner);
  ~fRptLog() override;

  // Fills the lists; exec() follows.
  void Form_Load();
  // Form_Load, then modal until Close.
  static void Run(QWidget* owner);

  // The report's columns, in order, as field numbers.
  QList<int> ReportFieldNos() const;
  // The selected location's number, 0 for all locations or when none is selected.
  int16_t SelectedLocation() const;
  const QVector<ReportField>& Fields() const { return fields_; }

  QLabel* Label1;
  QListWidget* lstAvail;
  QLabel* Label2;
  QListWidget* lstRpt;
  QPushButton* cmdMove;
  QPushButton* cmdMoveAll;
  QPushButton* cmdBack;
  QPushButton* cmdBackAll;
  QToolButton* cmdUp;
  QToolButton* cmdDn;
  QCheckBox* chkSaved;
  QComboBox* cboSaved;
  QLabel* Label3;
  QComboBox* cboLocation;
  QCheckBox* chkDesc;
  QPushButton* cmdCustom;
  QPushButton* cmdDelete;
  QPushButton* cmdSave;
  QPushButton* cmdPreview;
  QPushButton* cmdClose;
  QGroupBox* frSaved;
  QLabel* Label4;
  QLineEdit* txtSaved;
  QCheckBox* chkNew;
  QPushButton* cmdSavedOK;
  QPushButton* cmdSavedCancel;

 protected:
  void reject() override;

 private:
  void chkSaved_Click();
  void cboSaved_Click();
  void cmdMove_Click();
  void cmdMoveAll_Click();
  void cmdBack_Click();
  void cmdBackAll_Click();
  void cmdUp_Click();
  void cmdDn_Click();
  void lstAvail_DblClick();
  void lstRpt_DblClick();
  void cmdPreview_Click();
  void cmdClose_Click();
  void cmdSave_Click();
  void cmdDelete_Click();
  void txtSaved_Change();
  void chkNew_Click();
  void cmdSavedCancel_Click();
  void cmdSavedOK_Click();
  void cmdCustom_Click();

  void LoadDefaultReport();
  void LoadCustomReport();
  void LoadSavedReports();
  void LoadLocations();
  void SetControls();

  void MoveToReport();
  void MoveToAvailable();
  void Shift(int by);
  void SetSavedOK();
  void HidePanel();
  void ComboTyped(QComboBox* box);
  const ReportField& FieldRecord(int k) const;
  // The selected saved report's number, 0 when none is selected.
  int16_t SelectedSaved() const;
  int16_t unsavedNew_ = 0;  // a new saved report kept in memory after its save failed

  QWidget* page_;
  QVector<ReportField> fields_;
  QVector<SavedReport> saved_;
  bool loading_ = false;
  bool savedPicked_ = false;  // the last pick changed the saved report
};
