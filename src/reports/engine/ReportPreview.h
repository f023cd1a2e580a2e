#pragma once
// The report engine's preview window: the pages of a report, a toolbar (print, previous
// and next page, zoom, the report's own tools) and "Page n of m". Pages are produced in
// slices while the window is open, so the first page shows without waiting for the last.
#include <QDialog>
#include <QHash>
#include <functional>

#include "Report.h"

class QAction;
class QLabel;
class QPrinter;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolBar;

namespace ar {

class ReportPreview : public QDialog {
  Q_OBJECT
 public:
  ReportPreview(Report& report, QWidget* owner);
  ~ReportPreview() override;

  // Starts the report, builds the toolbar from its tools and produces the first page;
  // the rest follows in slices while the event loop runs. False when the report failed
  // before it had a page.
  bool Prepare();
  // Produces the remaining pages at once.
  void RunToEnd();

  Report& report() { return report_; }
  int CurrentPage() const { return page_; }  // 0-based
  void ShowPage(int index);
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);
  QAction* ToolAction(const QString& caption) const;
  QString PageText() const;

  QToolBar* tlbPreview = nullptr;
  QLabel* lblPage = nullptr;
  QProgressBar* prgPages = nullptr;
  QPushButton* cmdCancel = nullptr;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void ProduceSlice();
  void ToolClicked(const Tool& tool);
  void Print();
  void Refresh();
  void UpdateStatus();

  Report& report_;
  QScrollArea* area_ = nullptr;
  QLabel* pageView_ = nullptr;
  QTimer* timer_ = nullptr;
  QHash<QString, QAction*> actions_;
  int page_ = 0;
  int shownPage_ = -1;
  int shownCount_ = -1;
  bool shownComplete_ = false;
  double zoom_ = 1.0;
};

// A cancelled or failed report is not printed or exported as if it were whole: this tells
// the user so and returns true. doing: "printed", "exported".
bool RefuseIncomplete(const Report& report, const QString& doing);

// Shows a report's preview modally over owner, or hands the prepared preview to the test
// hook instead of running it. The report has ended when this returns.
void ShowReport(Report& report, QWidget* owner);

// A test hook: when set, ShowReport calls it with the prepared preview instead of exec().
using PreviewHook = std::function<void(ReportPreview&)>;
void SetPreviewHook(PreviewHook hook);
// A test hook for printing: when set, it stands in for the print dialog (true = print).
using PrintHook = std::function<bool(QPrinter&)>;
void SetPrintHook(PrintHook hook);

}  // namespace ar
