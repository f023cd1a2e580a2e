/*
 * Builds and runs a printable listing of log entries whose columns the caller picks. CreateReport
 * is the way in: it queries and sorts the rows, hands them to a new arLogList, adds one heading
 * and one detail field per column, then opens the preview. As the report runs, OnFetchData copies
 * one row at a time into the fields by position, so fields must be added in the column order of
 * the rows. The start and end handlers switch the printer to landscape and back, and two added
 * toolbar buttons lead to the exports.
 */
#include "arLogList.h"

#include <QApplication>
#include <QDateTime>
#include <QIcon>
#include <QLocale>
#include <cmath>
#include <memory>

#include "store/ReportLayouts.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "engine/ReportPreview.h"
#include "mExport.h"
#include "store/cSQL.h"

namespace {
constexpr double kTwipsPerMm = 57.0;  // the rounded figure the layout is built on
// Equals 7 * kTwipsPerMm, the same step as "y += 7" in CreateReport; change the three together or
// headings drift out of the grown sections.
constexpr int kLineStep = 399;        // one heading line: 7 mm

// A twips value as a control property holds it: a 16-bit integer.
int Twips(double v) {
  // Rounds first, then checks the range, so 32767.4 passes as 32767 while 32767.5 becomes 32768
  // and throws.
  const double r = std::round(v);
  if (r < -32768 || r > 32767) throw RunError(ErrNo::Overflow, QString::number(v));
  return static_cast<int>(r);
}

// Returns a reference into the section. The constructor keeps its address while adding more
// controls, so a section must not move the controls it already holds.
ar::Control& Text(ar::Section& s, ar::Kind kind, const char* name, const QString& caption, int l, int t, int w,
                  int h, const char* font, double size, ar::HAlign a, ar::VAlign va) {
  ar::Control& c = s.Add(kind, QString::fromLatin1(name));
  c.caption = caption;
  c.left = l;
  c.top = t;
  c.width = w;
  c.height = h;
  c.font = ar::Font{QString::fromLatin1(font), size, false};
  c.alignment = a;
  c.verticalAlignment = va;
  // Template texts stay on their line even where the substitute font runs wider.
  c.wordWrap = false;
  return c;
}
}  // namespace

QString PrintedOnText() {
  const QLocale loc = QLocale::system();
  // The clock is read once, so date and time belong together even when the call falls at midnight.
  const QDateTime now = QDateTime::currentDateTime();
  return QStringLiteral("Printed on ") + loc.toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" at ") +
         loc.toString(now.time(), QLocale::LongFormat);
}

// Gives a null image when the application has no window icon.
QImage ReportIcon() {
  const QIcon icon = QApplication::windowIcon();
  return icon.isNull() ? QImage() : icon.pixmap(32, 32).toImage();
}

arLogList::arLogList() {
  using ar::HAlign;
  using ar::Kind;
  using ar::VAlign;
  documentName = QStringLiteral("Nembo Fish Log Entry Listing");
  moduleName = QStringLiteral("arLogList");
  printWidth = 15300;
  pageHeader.height = 1095;
  detail.height = 315;
  pageFooter.height = 0;
  Image1 = &pageHeader.Add(Kind::Picture, QStringLiteral("Image1"));
  Image1->width = 850;
  Image1->height = 737;
  Image1->picture = ReportIcon();
  Label1 = &Text(pageHeader, Kind::Label, "Label1", QStringLiteral("Nembo Fishing Log - Log Reporting"), 850, 0, 5386,
                 454, "Verdana", 14.5, HAlign::Left, VAlign::Top);
  lblPrinted = &Text(pageHeader, Kind::Label, "lblPrinted", QStringLiteral("Printed on ... at ..."), 850, 397, 3119,
                     227, "Tahoma", 8.5, HAlign::Left, VAlign::Top);
  lblPage = &Text(pageHeader, Kind::Label, "lblPage", QStringLiteral("Page"), 4535, 397, 454, 227, "Tahoma", 8.5,
                  HAlign::Right, VAlign::Middle);
  txtPage = &Text(pageHeader, Kind::Field, "txtPage", QStringLiteral("#"), 4989, 397, 283, 227, "Tahoma", 8.5,
                  HAlign::Center, VAlign::Middle);
  txtPage->summary = ar::Summary::PageNumber;
  lblOf = &Text(pageHeader, Kind::Label, "lblOf", QStringLiteral("of"), 5272, 397, 227, 227, "Tahoma", 8.5,
                HAlign::Center, VAlign::Middle);
  txtPages = &Text(pageHeader, Kind::Field, "txtPages", QStringLiteral("##"), 5499, 397, 284, 227, "Tahoma", 8.5,
                   HAlign::Center, VAlign::Middle);
  txtPages->summary = ar::Summary::PageCount;
  for (ar::Control* c : {lblPage, txtPage, lblOf, txtPages}) c->pageNumbering = true;
  lineDetail = &detail.Add(Kind::Line, QStringLiteral("lineDetail"));
  lineDetail->x1 = 0;
  lineDetail->x2 = 15307;
  lineDetail->y1 = lineDetail->y2 = 283;
}

int arLogList::ExpectedRows() const { return rows.RowCount(); }

void arLogList::OnReportStart() {
  savedOrientation_ = ar::PrinterOrientation();
  ar::SetPrinterOrientation(ar::kLandscape);
  InsertTool(3, QStringLiteral("&RTF Export"));
  InsertTool(4, QStringLiteral("&PDF Export"));
  nextRow_ = 0;
}

// Rewinds to the first row, so the data can be read again from the start.
bool arLogList::OnRestartData() {
  nextRow_ = 0;
  return true;
}

// Sets which row the next OnFetchData delivers; a row past the end makes that call report the end
// of the data.
bool arLogList::OnSeekData(int row) {
  nextRow_ = row;
  return true;
}

bool arLogList::OnFetchData() {
  // True means there are no more rows, false that a row was delivered. With no rows at all, 0 > -1
  // ends the data on the first call.
  if (nextRow_ > rows.RowCount() - 1) return true;
  rows.Fill(nextRow_, texts_);
  // The smaller count keeps the loop inside both the fields and the texts. The texts are moved
  // out, so texts_ holds nothing usable until the next Fill.
  const int n = std::min(FieldCount(), static_cast<int>(texts_.size()));
  for (int i = 0; i < n; ++i) FieldAt(i).value = std::move(texts_[static_cast<size_t>(i)]);
  ++nextRow_;
  return false;
}

// Replaces the constructor's 283 for each row: at the base height of 315 the line sits at 303, and
// with a second column line (714) at 702.
void arLogList::OnDetailBeforePrint() {
  // Along the bottom of the row, however many lines of columns or of grown text it has.
  lineDetail->y1 = lineDetail->y2 = detail.currentHeight - 12;
}

void arLogList::OnReportEnd() { ar::SetPrinterOrientation(savedOrientation_); }

void arLogList::OnToolbarClick(const ar::Tool& tool) {
  // Compares whole captions, ampersand included, so these must stay identical to those given to
  // InsertTool.
  if (tool.caption == QLatin1String("&RTF Export"))
    RTFExport(*this);
  else if (tool.caption == QLatin1String("&PDF Export"))
    PDFExport(*this);
}

void CreateReport(QWidget* owner, const QList<int>& fieldNos, const QVector<ReportField>& fields, int16_t location,
                  bool descending) {
  if (fieldNos.isEmpty()) return;
  std::unique_ptr<arLogList> report;
  // Work goes on in a local r, which reaches report as the last step. A failure or an early return
  // therefore leaves report null and no preview opens.
  if (!Trap("fRptLog", "CreateReport", [&] {
        const ReportColumnLists lists = BuildColumnLists(fieldNos, fields);
        if (lists.names.isEmpty() || lists.numbers.isEmpty()) return;
        std::optional<ReportDataTable> data = gSQL.ReportLogData(lists.names, lists.numbers, location);
        if (!data) return;
        data->Sort(descending);

        auto r = std::make_unique<arLogList>();
        r->rows = std::move(*data);
        r->lblPrinted->caption = PrintedOnText();
        double x = 0, y = 13;  // millimetres
        for (int k : fieldNos) {
          // Field numbers count from 1, the vector from 0.
          const ReportField& f = fields.at(k - 1);
          const QString& name = f.FieldName;
          const QString& heading = f.FieldLabel;
          const int w = ToInt16(f.FieldWidth);
          const double size = ToNumber(f.FieldFontSize);
          const bool grow = ToNumber(f.FieldGrow) != 0;
          if (w < 0 || size <= 0) throw RunError(ErrNo::InvalidArgument, name);
          const double usable = (r->printWidth - r->leftMargin - r->rightMargin) / kTwipsPerMm;
          // A column that would pass the right edge starts a new line in both sections. With x =
          // 250 and usable = 268, a width of 18 still fits and 19 wraps.
          if (usable < x + w) {
            y += 7;
            x = 0;
            // Each wrap adds 399 to the header's 1095, so the 80th would reach 33015 and Twips
            // throws Overflow.
            r->pageHeader.height = Twips(r->pageHeader.height + kLineStep);
            r->detail.height = Twips(r->detail.height + kLineStep);
          }
          r->AddField(name);
          ar::Control& l = r->pageHeader.Add(ar::Kind::Label, QStringLiteral("lbl") + name);
          l.caption = heading;
          l.left = Twips(x * kTwipsPerMm);
          l.top = Twips(y * kTwipsPerMm);
          l.width = Twips(w * kTwipsPerMm);
          l.height = 399;
          l.alignment = ar::HAlign::Left;
          l.verticalAlignment = ar::VAlign::Middle;
          l.font = ar::Font{QStringLiteral("Tahoma"), 8, true};
          l.heading = true;
          ar::Control& d = r->detail.Add(ar::Kind::Field, QStringLiteral("fld") + name);
          d.dataField = name;
          d.left = l.left;
          // Headings start 13 mm down, below the title block; taking that off puts the first line
          // of values at 0 and the second at 7 * 57 = 399.
          d.top = Twips((y - 13) * kTwipsPerMm);
          d.width = l.width;
          d.height = 285;
          d.alignment = ar::HAlign::Left;
          d.verticalAlignment = ar::VAlign::Middle;
          d.font = ar::Font{QStringLiteral("Tahoma"), size, false};
          d.canGrow = grow;
          d.multiLine = grow;
          x += w;
        }
        report = std::move(r);
      }))
    return;
  if (report) ar::ShowReport(*report, owner);
}
