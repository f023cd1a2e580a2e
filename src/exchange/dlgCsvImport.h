#pragma once
// The CSV import window: the file's separator, encoding and date order, the column of
// each field, the locations the file names that the log lacks, and every row with its
// problems. Nothing is written until Import is pressed.
#include <QDialog>
#include <memory>

#include "exchange/CsvImport.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;
class CsvPreviewModel;

class dlgCsvImport : public QDialog {
  Q_OBJECT
 public:
  explicit dlgCsvImport(QWidget* parent = nullptr);
  ~dlgCsvImport() override;

  // Prepares the window for a loaded file; exec() shows it.
  void SetData(std::unique_ptr<csv::Import> import, const QString& fileName);
  csv::Import& import() { return *import_; }
  // What the last Import wrote.
  const csv::Import::Result& result() const { return result_; }

  QLabel* lblFile = nullptr;
  QComboBox* cboSeparator = nullptr;
  QComboBox* cboEncoding = nullptr;
  QComboBox* cboDates = nullptr;           // entries only
  QComboBox* cboDefaultLocation = nullptr;  // entries only
  QTableWidget* tblMapping = nullptr;       // one row per field, a box of the file's columns
  QTableWidget* tblNewLocations = nullptr;  // entries only
  QTableView* tblPreview = nullptr;
  QLabel* lblSummary = nullptr;
  QPushButton* cmdImport = nullptr;
  QPushButton* cmdCancel = nullptr;

  // The column box of a field (by name) in the mapping table.
  QComboBox* MappingBox(const QString& field) const;

 private:
  void FillMapping();
  void FillNewLocations();
  void Refresh();  // preview again and show it
  void cmdImport_Click();

  std::unique_ptr<csv::Import> import_;
  CsvPreviewModel* model_ = nullptr;
  csv::Import::Result result_;
  bool filling_ = false;
};

// The Export CSV... command: asks for a file and writes the entries given (or all
// locations) to it. Failures are shown to the user.
void ExportCsv(QWidget* owner, csv::Kind kind, const QVector<LogEntry>& entries = {});
// The Import CSV... command: asks for a file and shows the import window. True when
// something was written to the log.
bool ImportCsv(QWidget* owner, csv::Kind kind);
