/*
 * Shows a report in a dialog while its pages are still being made. Prepare starts the report and
 * makes the first page before the window opens; a timer then calls ProduceSlice for the rest,
 * between the user's own events. Whatever changes the page, the zoom or the progress ends in
 * UpdateStatus, for the texts and buttons, and Refresh, for the page image. Printing first runs
 * the report to its end and refuses an incomplete one. The window's closing stops the timer and
 * cancels the report, so Cancel has to bear repeated calls.
 */
#include "ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Render.h"
#include "common/Host.h"

namespace ar {

namespace {
// When set, these stand in for the modal loop in ShowReport and for the print dialog in Print,
// where the hook's result counts as the user's acceptance.
PreviewHook gPreviewHook;
PrintHook gPrintHook;

// Must stay in ascending order: SetZoom takes the first and last as its limits, and the zoom tools
// take the first step found beyond the current zoom.
constexpr double kZooms[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};
// Rows produced per slice of the event loop, and the time a slice may take.
constexpr int kRowsPerStep = 40;
// Checked only between steps, so a slice can overrun by the time one step of kRowsPerStep rows
// takes.
constexpr qint64 kSliceMs = 40;
// Reports with more rows than this show their progress.
constexpr int kProgressRows = 300;
}  // namespace

void SetPreviewHook(PreviewHook hook) { gPreviewHook = std::move(hook); }
void SetPrintHook(PrintHook hook) { gPrintHook = std::move(hook); }

// Builds the widgets only; the report is not run until Prepare. The report is held by reference
// and must outlive the window.
ReportPreview::ReportPreview(Report& report, QWidget* owner) : QDialog(owner), report_(report) {
  setObjectName(QStringLiteral("ReportPreview"));
  setWindowTitle(report.documentName);
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tlbPreview = new QToolBar(this);
  tlbPreview->setObjectName(QStringLiteral("tlbPreview"));
  tlbPreview->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout->addWidget(tlbPreview);
  area_ = new QScrollArea(this);
  area_->setBackgroundRole(QPalette::Dark);
  area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  pageView_ = new QLabel;
  pageView_->setObjectName(QStringLiteral("picPage"));
  pageView_->setMargin(12);
  area_->setWidget(pageView_);
  // The label keeps the size Refresh gives it, and the area scrolls when the page is larger than
  // the view.
  area_->setWidgetResizable(false);
  layout->addWidget(area_, 1);
  auto* status = new QHBoxLayout;
  status->setContentsMargins(6, 3, 6, 3);
  lblPage = new QLabel(this);
  lblPage->setObjectName(QStringLiteral("lblPage"));
  status->addWidget(lblPage);
  status->addStretch(1);
  prgPages = new QProgressBar(this);
  prgPages->setObjectName(QStringLiteral("prgPages"));
  prgPages->setFormat(QStringLiteral("Producing pages: %p%"));
  prgPages->setMinimumWidth(260);
  prgPages->hide();
  status->addWidget(prgPages);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  // Otherwise Enter in the dialog could press this button and cancel the report.
  cmdCancel->setAutoDefault(false);
  cmdCancel->hide();
  status->addWidget(cmdCancel);
  layout->addLayout(status);
  connect(cmdCancel, &QPushButton::clicked, this, [this] {
    timer_->stop();
    report_.Cancel();
    UpdateStatus();
    Refresh();
  });
  timer_ = new QTimer(this);
  // With interval 0 the timer fires whenever the event loop has nothing else waiting, so clicks
  // and repaints get in between slices. Prepare starts it, and only if rows remain.
  timer_->setInterval(0);
  connect(timer_, &QTimer::timeout, this, &ReportPreview::ProduceSlice);

  const QRect screen = owner && owner->screen() ? owner->screen()->availableGeometry()
                                                : QGuiApplication::primaryScreen()->availableGeometry();
  // On an available area of 1366 by 768 this gives 1100 by 708.
  resize(std::min(1100, screen.width() - 40), std::min(850, screen.height() - 60));
}

// The report ends with its preview, so report end always runs.
ReportPreview::~ReportPreview() { report_.Cancel(); }

// Returns false when there is no page to show, and the window must then not be opened. Start comes
// first because a report inserts its own tools at report start, and the toolbar is built from
// Tools() after that.
bool ReportPreview::Prepare() {
  report_.Start();
  if (report_.Failed() && report_.PageCount() == 0) return false;
  tlbPreview->clear();
  actions_.clear();
  for (const Tool& tool : report_.Tools()) {
    QAction* a = tlbPreview->addAction(tool.caption);
    a->setObjectName(tool.engine ? QStringLiteral("tool%1").arg(tool.id) : QStringLiteral("toolReport%1").arg(tool.id));
    switch (tool.id) {
      case kToolPrint:
        a->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
        a->setShortcut(QKeySequence::Print);
        break;
      case kToolPrevious:
        a->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
        a->setShortcut(QKeySequence(Qt::Key_PageUp));
        break;
      case kToolNext:
        a->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
        a->setShortcut(QKeySequence(Qt::Key_PageDown));
        break;
      case kToolZoomIn: a->setShortcut(QKeySequence::ZoomIn); break;
      case kToolZoomOut: a->setShortcut(QKeySequence::ZoomOut); break;
      default: break;
    }
    // The handler keeps its own copy, since a reference into the Tools() vector would dangle once
    // the vector reallocates.
    const Tool copy = tool;
    connect(a, &QAction::triggered, this, [this, copy] { ToolClicked(copy); });
    actions_.insert(tool.caption, a);
  }
  // The first page before the window opens; the rest while it is open.
  while (!report_.Finished() && report_.ReadyPages() < 1) report_.Step(kRowsPerStep);
  if (report_.PageCount() == 0) return false;  // failed before its first page
  const int expected = report_.ExpectedRows();
  // An unknown row count is -1 and never passes this test, so such a report shows neither the bar
  // nor the Cancel button.
  if (!report_.Finished() && expected > kProgressRows) {
    prgPages->setRange(0, expected);
    prgPages->show();
    cmdCancel->show();
  }
  if (!report_.Finished()) timer_->start();
  auto* first = new QAction(this);
  first->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
  connect(first, &QAction::triggered, this, [this] { ShowPage(0); });
  auto* last = new QAction(this);
  last->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
  // The count is one past the last index; ShowPage clamps it to the last ready page.
  connect(last, &QAction::triggered, this, [this] { ShowPage(report_.PageCount()); });
  addActions({first, last});
  // The whole width of the page in view to begin with.
  const double pagePx = report_.PaperSize().width() / kTwipsPerInch * 96.0 + 2 * pageView_->margin();
  const double room = width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 8;
  // Landscape A4 is about 1123 pixels wide plus 24 of margin, so a room of 1070 gives a zoom of
  // about 0.93. The result need not be one of kZooms.
  if (pagePx > room) zoom_ = std::max(kZooms[0], room / pagePx);
  page_ = 0;
  UpdateStatus();
  Refresh();
  return true;
}

void ReportPreview::ProduceSlice() {
  QElapsedTimer t;
  t.start();
  while (!report_.Finished() && t.elapsed() < kSliceMs) report_.Step(kRowsPerStep);
  if (report_.Finished()) timer_->stop();
  UpdateStatus();
  Refresh();
}

// The timer is stopped first so that no slice is left to fire for a report that has already ended.
void ReportPreview::RunToEnd() {
  if (report_.Finished()) return;
  timer_->stop();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  report_.RunToEnd();
  QApplication::restoreOverrideCursor();
  UpdateStatus();
  Refresh();
}

// The order of the tests matters: what is left after the first two has ended without all its rows.
// With page_ 2 and 7 pages, a cancelled report reads "Page 3 of 7 made - cancelled, the report is
// incomplete".
QString ReportPreview::PageText() const {
  const int count = std::max(1, report_.PageCount());
  if (report_.Complete()) return QStringLiteral("Page %1 of %2").arg(page_ + 1).arg(count);
  if (!report_.Finished()) return QStringLiteral("Page %1 of %2 so far").arg(page_ + 1).arg(count);
  return QStringLiteral("Page %1 of %2 made - %3, the report is incomplete")
      .arg(page_ + 1)
      .arg(count)
      .arg(report_.Cancelled() ? QStringLiteral("cancelled") : QStringLiteral("stopped by an error"));
}

void ReportPreview::UpdateStatus() {
  if (report_.Finished() && !report_.Complete())
    setWindowTitle(report_.documentName + QStringLiteral(" (incomplete)"));
  lblPage->setText(PageText() + QStringLiteral("    ") + QString::number(qRound(zoom_ * 100)) + QLatin1Char('%'));
  if (report_.Finished()) {
    prgPages->hide();
    cmdCancel->hide();
  } else if (prgPages->isVisible()) {
    // QProgressBar ignores a value above its maximum, so a report printing more rows than it
    // expected is held at full.
    prgPages->setValue(std::min(report_.RowsPrinted(), prgPages->maximum()));
  }
  if (QAction* a = ToolAction(QStringLiteral("Pre&vious Page"))) a->setEnabled(page_ > 0);
  // Goes by ready pages, not the page count: with 5 pages of which the last is still being filled,
  // Next stops at the fourth.
  if (QAction* a = ToolAction(QStringLiteral("&Next Page"))) a->setEnabled(page_ + 1 < report_.ReadyPages());
}

void ReportPreview::Refresh() {
  if (report_.PageCount() == 0) return;
  // The page count printed on the page changes while pages are produced, and is shown
  // only once the report is complete, which may come without a new page.
  if (shownPage_ == page_ && shownCount_ == report_.PageCount() && shownComplete_ == report_.Complete()) return;
  // The page is drawn in device pixels and then marked with the ratio: at zoom 1 on a screen of
  // ratio 2 it is drawn at 192 dots per inch but takes up the space of 96.
  const double dpr = devicePixelRatioF();
  QImage img = PageImage(report_, page_, 96.0 * zoom_ * dpr);
  img.setDevicePixelRatio(dpr);
  pageView_->setPixmap(QPixmap::fromImage(img));
  pageView_->adjustSize();
  shownPage_ = page_;
  shownCount_ = report_.PageCount();
  shownComplete_ = report_.Complete();
}

// Takes any index, so callers can step past either end. The inner max keeps the upper bound from
// falling below 0 when no page is ready.
void ReportPreview::ShowPage(int index) {
  index = std::clamp(index, 0, std::max(0, report_.ReadyPages() - 1));
  page_ = index;
  UpdateStatus();
  Refresh();
}

void ReportPreview::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, kZooms[0], kZooms[std::size(kZooms) - 1]);
  // Refresh does not compare the zoom, so the shown page is forgotten to force a redraw.
  shownPage_ = -1;
  UpdateStatus();
  Refresh();
}

// The caption must match the tool's exactly, ampersand included; the result is null when there is
// no such tool.
QAction* ReportPreview::ToolAction(const QString& caption) const { return actions_.value(caption); }

void ReportPreview::ToolClicked(const Tool& tool) {
  if (!tool.engine) {
    report_.ToolClick(tool);
    UpdateStatus();
    Refresh();
    return;
  }
  switch (tool.id) {
    case kToolPrint: Print(); break;
    case kToolPrevious: ShowPage(page_ - 1); break;
    case kToolNext: ShowPage(page_ + 1); break;
    case kToolZoomIn: {
      for (double z : kZooms)
        if (z > zoom_ + 1e-9) {
          // SetZoom changes zoom_, which the loop tests, so without the break it would run on to
          // the largest step. From 0.93 this goes to 1.0; at 3.0 nothing is found and the zoom
          // stays.
          SetZoom(z);
          break;
        }
      break;
    }
    case kToolZoomOut: {
      // Runs from the largest step down, so the first one below the current zoom is the nearest:
      // 0.93 goes to 0.75.
      for (auto it = std::rbegin(kZooms); it != std::rend(kZooms); ++it)
        if (*it < zoom_ - 1e-9) {
          SetZoom(*it);
          break;
        }
      break;
    }
    default: break;
  }
}

void ReportPreview::Print() {
  if (RefuseIncomplete(report_, QStringLiteral("printed"))) return;
  RunToEnd();
  // Asked again because the first test lets a report still in progress through, and it may fail
  // while running to its end.
  if (RefuseIncomplete(report_, QStringLiteral("printed"))) return;
  if (report_.PageCount() == 0) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(report_.documentName);
  // Puts the origin at the paper's corner, from which the page items are measured, instead of at
  // the printable area.
  printer.setFullPage(true);
  printer.setPageLayout(PageLayoutOf(report_));
  printer.setFromTo(1, report_.PageCount());
  bool accepted = false;
  if (gPrintHook) {
    accepted = gPrintHook(printer);
  } else {
    QPrintDialog dlg(&printer, this);
    dlg.setMinMax(1, report_.PageCount());
    accepted = dlg.exec() == QDialog::Accepted;
  }
  if (!accepted) return;
  int from = 1, to = report_.PageCount();
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    from = std::max(1, printer.fromPage());
    // A range of 3 to 99 in a report of 10 pages prints 3 to 10; an end page of 0 means the last
    // page.
    to = std::min(report_.PageCount(), printer.toPage() > 0 ? printer.toPage() : to);
  }
  QPainter p;
  if (!p.begin(&printer)) {
    Host().MessageBox(QStringLiteral("The report could not be sent to the printer."), report_.documentName,
                      MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
    return;
  }
  for (int i = from; i <= to; ++i) {
    // The painter's begin already opens the first sheet, so a new one is needed only between
    // pages.
    if (i > from) printer.newPage();
    RenderPage(p, report_, i - 1, printer.resolution());
  }
  p.end();
}

void ReportPreview::closeEvent(QCloseEvent* e) {
  timer_->stop();
  report_.Cancel();
  QDialog::closeEvent(e);
}

// Escape arrives here without a close event, so the timer and the report are stopped here as well.
void ReportPreview::reject() {
  timer_->stop();
  report_.Cancel();
  QDialog::reject();
}

// Tells the user and returns true only for a report that ended early. One still running gives
// false, so a caller that needs every page must run it to its end and ask again. The doing text
// completes "cannot be", as in "printed".
bool RefuseIncomplete(const Report& report, const QString& doing) {
  if (!report.Finished() || report.Complete()) return false;
  Host().MessageBox(QStringLiteral("This report %1 before all its pages were made, so it is incomplete and cannot be "
                                   "%2.\r\nClose the preview and run the report again to have all of it.")
                        .arg(report.Cancelled() ? QStringLiteral("was cancelled") : QStringLiteral("stopped with an error"),
                             doing),
                    report.documentName, MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
  return true;
}

void ShowReport(Report& report, QWidget* owner) {
  {
    // The inner block destroys the preview, which refers to the report, before the final Cancel.
    ReportPreview preview(report, owner);
    if (preview.Prepare()) {
      if (gPreviewHook)
        gPreviewHook(preview);
      else
        preview.exec();
    }
  }
  report.Cancel();
}

}  // namespace ar
