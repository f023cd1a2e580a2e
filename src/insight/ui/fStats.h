#pragma once
// The statistics window: for the entries in view, how the fishing went by one factor at
// a time (chart and table), and whether the prediction matched the angler's own results.
#include <QDialog>
#include <QVector>

#include "insight/Insight.h"

class QChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;

class fStats : public QDialog {
  Q_OBJECT
 public:
  // entries: those in view in the main window (all, or those the find bar shows).
  fStats(QVector<LogEntry> entries, const QVector<Location>& locations, QWidget* parent = nullptr);

  // Shows the numbers of this factor (the factor box follows).
  void ShowFactor(insight::Factor factor);
  const insight::FactorTable& Table() const { return table_; }

  // Asks for a file through the host's dialog and writes it; false when cancelled or failed.
  bool ExportCsv();
  bool SaveChart();

  QTabWidget* tabs = nullptr;
  QComboBox* cboFactor = nullptr;
  QComboBox* cboLocation = nullptr;
  QChartView* chtStats = nullptr;
  QTableWidget* tblStats = nullptr;
  QLabel* lblSummary = nullptr;  // trips counted, or that there is nothing yet
  QLabel* lblHelp = nullptr;
  QVector<QTableWidget*> tblCross;
  QVector<QLabel*> lblCross;  // one plain sentence under each cross table
  QPushButton* cmdExport = nullptr;
  QPushButton* cmdSaveChart = nullptr;
  QPushButton* cmdClose = nullptr;

 private:
  void Refresh();
  QVector<LogEntry> InView() const;

  QVector<LogEntry> entries_;
  insight::Places places_;
  QVector<Location> locations_;
  insight::FactorTable table_;
};
