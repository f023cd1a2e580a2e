#pragma once
// The General tab: when and where, the tide, the action and the calculated sun, moon and
// peak times. Leaving its date and time boxes runs the editor's rules; the tide fields
// follow the location's tide station on every recalculation.
#include <memory>

#include "EntryForm.h"

class QCheckBox;
class QComboBox;

namespace tides {
class EntryTideFiller;
}

class GeneralTab : public EntryForm {
  Q_OBJECT
 public:
  explicit GeneralTab(EntryFormHost& host);
  ~GeneralTab() override;

  // Lists the editor's places in the location box: false when there is none.
  bool FillPlaces();
  void Load(const LogEntry& e) override;
  void Clear() override;
  // A new entry's dates and times, as the editor set them.
  void ShowStart();
  void FocusFirst() override;
  QLineEdit* BoxOf(int field) const override;
  // The moon phase pair and the prediction, as the entry holds them.
  void ShowMoon();

  // Controls, named as their objectName.
  QLineEdit *txtStart = nullptr, *txtEnd = nullptr, *txtTStart = nullptr, *txtTEnd = nullptr;
  cClickLabel *lblStPlus = nullptr, *lblStMinus = nullptr, *lblEndPlus = nullptr, *lblEndMinus = nullptr;
  QComboBox* cboLocation = nullptr;
  QButtonGroup *optTideSt = nullptr, *optTideEnd = nullptr, *optAction = nullptr, *optPrediction = nullptr;
  QLineEdit *txtTideHigh = nullptr, *txtTideLow = nullptr, *txtTideHighHt = nullptr, *txtTideLowHt = nullptr;
  QLineEdit *txtSunRise = nullptr, *txtSunSet = nullptr, *txtMoonRise = nullptr, *txtMoonSet = nullptr;
  QLineEdit* txtMoon = nullptr;
  QCheckBox* chkMoon = nullptr;
  QLineEdit *txtMajor1 = nullptr, *txtMajor2 = nullptr, *txtMinor1 = nullptr, *txtMinor2 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  void Bind();
  // The tide fields from the location's tide station; typed values are kept.
  void DoTides();
  static bool PhaseOf(const QString& phase, int& percent, bool& waxing);
  void ShowCheck(QLineEdit* box, bool accepted, const QString& text, const char* expected);
  bool DateBox_Validate(QLineEdit* box);
  bool TimeBox_Validate(QLineEdit* box);
  bool cboLocation_Validate();
  void StepDate(QLineEdit* box, int days, const char* routine);

  std::vector<PlainBinding> times_;  // the eight time boxes
  std::unique_ptr<tides::EntryTideFiller> tideFiller_;
};
