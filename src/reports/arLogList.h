#pragma once
// The log report: the entries in the columns chosen in the designer.
#include <QList>
#include <QVector>
#include <QWidget>
#include <cstdint>

#include "store/ReportDataTable.h"
#include "engine/Report.h"
#include "store/Values.h"

// Builds the log report for the columns fieldNos (field numbers in column order; field k is
// fields[k-1] of the designer's FieldList), rows of the given location (0 = all), sorted on the
// first column (descending when asked), and shows it in the preview, modal over owner.
// Runs under the failure trap with module "fRptLog", routine "CreateReport"; no report is shown
// after a failure. Both the data columns and the laid-out columns come from fieldNos.
void CreateReport(QWidget* owner, const QList<int>& fieldNos, const QVector<ReportField>& fields, int16_t location,
                  bool descending);

// The template: title, "Printed on" line, page numbers and the separator under each row;
// CreateReport adds the columns and hands over the rows.
class arLogList : public ar::Report {
 public:
  arLogList();

  ar::Control* Image1;
  ar::Control* Label1;
  ar::Control* lblPrinted;
  ar::Control* lblPage;
  ar::Control* txtPage;
  ar::Control* lblOf;
  ar::Control* txtPages;
  ar::Control* lineDetail;

  // The entries printed, in the order printed.
  ReportDataTable rows;

  int ExpectedRows() const override;

 protected:
  void OnReportStart() override;
  bool OnFetchData() override;
  bool OnRestartData() override;
  bool OnSeekData(int row) override;
  void OnDetailBeforePrint() override;
  void OnReportEnd() override;
  void OnToolbarClick(const ar::Tool& tool) override;

 private:
  int nextRow_ = 0;  // wider than a 16-bit count: a long log must not wrap it round
  std::vector<QString> texts_;
  int savedOrientation_ = ar::kPortrait;
};

// "Printed on " + the short date + " at " + the time, in the system's formats.
QString PrintedOnText();
// The program's icon for the reports' page headers (none when the program has none).
QImage ReportIcon();
