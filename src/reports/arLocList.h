#pragma once
// The location listing: every stored location, one block each, in file order.
#include <QWidget>

#include "engine/Report.h"
#include "store/Record.h"

// Loads the locations and shows the listing in the preview, modal over owner.
void ShowLocationReport(QWidget* owner);

class arLocList : public ar::Report {
 public:
  arLocList();

  // The locations the report prints, loaded just before it is shown.
  RecordList locations;

  ar::Control* lblPrinted;
  ar::Control* fldAccess;
  ar::Control* Line2;

  int ExpectedRows() const override { return static_cast<int>(locations.size()); }
  // The word the listing shows for a stored access code.
  static QString AccessWord(const QString& code);

 protected:
  void OnDataInitialize() override;
  void OnReportStart() override;
  bool OnFetchData() override;
  bool OnRestartData() override;
  bool OnSeekData(int row) override;
  void OnDetailFormat() override;
  void OnDetailBeforePrint() override;
  void OnToolbarClick(const ar::Tool& tool) override;

 private:
  int next_ = 0;
};
