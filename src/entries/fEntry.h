#pragma once
// The entry editor: one log entry, created, viewed, changed or deleted. The window edits a
// private copy of the record; every control commits into it, Save hands it to the store.
#include <QDialog>
#include <QLabel>
#include <QString>
#include <memory>
#include <vector>
#include <cstdint>

#include "EntryEditor.h"
#include "forms/EditorDialog.h"
#include "store/Record.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class cPicturePanel;

// A label used as a click target; it never takes the focus.
class cClickLabel : public QLabel {
  Q_OBJECT
 public:
  explicit cClickLabel(const QString& text, QWidget* parent = nullptr);
 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

namespace tides {
class EntryTideFiller;
}

class fEntry : public EditorDialog {
  Q_OBJECT
 public:
  explicit fEntry(QWidget* parent = nullptr);
  ~fEntry() override;

  // The entry point: prepares the window and, for Add and Edit, shows it modally.
  void SetData(int16_t number, bool deleteFlag);
  // SetData without the modal loop: true when the window is ready to be shown
  // (Add, Edit); false when it must not be (no locations, a store failure, Delete).
  bool Prepare(int16_t number, bool deleteFlag);

  // The rules and the working entry behind the window.
  EntryEditor& Editor() { return editor_; }
  // The working record in its stored form (null once the window has closed) and the change flag.
  cRecord WorkingRecord() const { return editor_.WorkingRecord(); }
  bool Changed() const { return editor_.changed(); }
  int LastWeather() const { return lastWeather_; }
  QString PickTarget() const { return pickTarget_; }

  // Controls, named as their objectName.
  QTabWidget* sstEntry = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
  QLabel* lblNote = nullptr;

  QLineEdit *txtStart = nullptr, *txtEnd = nullptr, *txtTStart = nullptr, *txtTEnd = nullptr;
  cClickLabel *lblStPlus = nullptr, *lblStMinus = nullptr, *lblEndPlus = nullptr, *lblEndMinus = nullptr;
  QComboBox* cboLocation = nullptr;
  QButtonGroup *optTideSt = nullptr, *optTideEnd = nullptr, *optAction = nullptr, *optPrediction = nullptr;
  QLineEdit *txtTideHigh = nullptr, *txtTideLow = nullptr, *txtTideHighHt = nullptr, *txtTideLowHt = nullptr;
  QLineEdit *txtSunRise = nullptr, *txtSunSet = nullptr, *txtMoonRise = nullptr, *txtMoonSet = nullptr;
  QLineEdit* txtMoon = nullptr;
  QCheckBox* chkMoon = nullptr;
  QLineEdit *txtMajor1 = nullptr, *txtMajor2 = nullptr, *txtMinor1 = nullptr, *txtMinor2 = nullptr;

  QButtonGroup *optWeather = nullptr, *optClarity = nullptr, *optWindStr = nullptr, *optWindDir = nullptr,
               *optPressure = nullptr;
  QLineEdit *txtAirTemp = nullptr, *txtWaterTemp = nullptr, *txtPressure = nullptr;
  QPlainTextEdit* txtObbos = nullptr;

  QPlainTextEdit *txtTarget = nullptr, *txtCaught = nullptr, *txtBait = nullptr, *txtMethods = nullptr;
  cClickLabel *lblEditTargets = nullptr, *lblEditCaught = nullptr, *lblEditBait = nullptr, *lblEditMethods = nullptr;
  cClickLabel *lblDDTarget = nullptr, *lblDDCaught = nullptr, *lblDDBait = nullptr, *lblDDMethods = nullptr;
  QListWidget* lstList = nullptr;

  cPicturePanel* picPanel = nullptr;

  // The calculations of the day's sun and moon data (also run by the triggers).
  void DoTheCalcs();
  void DoMoonPhase();
  void DoRiseSet();
  void PhaseChange();

 protected:
  bool HasChanges() const override { return editor_.changed(); }
  void SaveChanges() override { SaveData(); }
  QPushButton* SaveButton() const override { return cmdOK; }
  void DropRecord() override { editor_.Drop(); }
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct OptionBinding {
    QButtonGroup* group;
    int field;
    const char* routine;
  };
  struct PlainBinding {
    QLineEdit* box;
    int field;
    const char* routine;
  };
  struct MultiBinding {
    QPlainTextEdit* box;
    int field;
    int maxLength;
    const char* routine;
  };
  struct PickBinding {
    cClickLabel* dropDown;
    cClickLabel* edit;
    QPlainTextEdit* box;
    QGroupBox* frame;
    const char* target;
    const char* file;
    const char* ddRoutine;
    const char* editRoutine;
    bool rightFrame;
  };

  void BuildGeneralTab(QWidget* page);
  void BuildWeatherTab(QWidget* page);
  void BuildCommentsTab(QWidget* page);
  void BuildPictureTab(QWidget* page);
  QButtonGroup* MakeOptions(const char* name, QWidget* parent, const QStringList& captions);
  QLineEdit* MakeBox(const char* name, QWidget* parent, int maxLength, int width);
  QPlainTextEdit* MakeMultiBox(const char* name, QWidget* parent);
  void WireBindings();

  bool LoadLocations();
  void LoadTheForm();
  void SaveData();
  void SetChanged(bool on);
  void ClearOptions(QButtonGroup* g);
  // Selects option index (or none for -1) and runs the group's commit rule.
  void SelectOption(QButtonGroup* g, int index);
  void Option_Click(const OptionBinding& b, int index);
  const OptionBinding* BindingOf(QButtonGroup* g) const;
  bool PlainBox_Validate(const PlainBinding& b);
  bool MultiBox_Validate(const MultiBinding& b);
  void ShowCheck(QLineEdit* box, bool accepted, const QString& text, const char* expected);
  void ShowCalculated(int field, const QString& text, bool accepted);
  void ShowMoon();
  // The tide fields from the location's tide station, on each recalculation; typed values are kept.
  void DoTides();
  static bool PhaseOf(const QString& phase, int& percent, bool& waxing);
  bool DateBox_Validate(QLineEdit* box);
  bool TimeBox_Validate(QLineEdit* box);
  bool cboLocation_Validate();
  void StepDate(QLineEdit* box, int days, const char* routine);
  void sstEntry_Click(int tab);
  void cmdOK_Click();
  void cmdCancel_Click();
  void OpenPickList(const PickBinding& b);
  bool lstList_LostFocus();
  void EditPickFile(const PickBinding& b);
  int SelectedLocation() const;  // LocNo of the selected location, -1 for none
  void FitMultiLine(const MultiBinding& b);
  void SetBoxText(QLineEdit* box, const QString& text);

  EntryEditor editor_;
  std::unique_ptr<tides::EntryTideFiller> tideFiller_;
  int16_t number_ = 0;
  bool loading_ = false;
  int lastWeather_ = 0;
  QString pickTarget_;
  std::vector<OptionBinding> options_;
  std::vector<PlainBinding> plains_;
  std::vector<MultiBinding> multis_;
  std::vector<PickBinding> picks_;
  std::vector<PlainBinding> times_;  // the eight time boxes
  bool deleting_ = false;
};
