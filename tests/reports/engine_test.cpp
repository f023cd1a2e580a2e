#include <QAction>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "InChild.h"
#include "ReportFixture.h"
#include "common/mErrors.h"
#include "reports/engine/RtfWriter.h"

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A report over a list of texts, one detail field "Text" per row.
class ListReport : public ar::Report {
 public:
  QStringList rows;
  // Zero-based and compared with next_ before the row is read: 30 lets rows 0 to 29 through and
  // throws on the next fetch. -1 never matches, since next_ starts at 0 and only rises.
  int failAtRow = -1;      // fetch data fails here
  bool failStart = false;  // report start fails
  // Counts the end event, which the tests expect exactly once whether the report finishes, fails
  // or is cancelled.
  int ends = 0;
  // Points at the control held by the detail section, so a test changes the layout by writing
  // through it before the run.
  ar::Control* field;

  // The page number takes 8000 to 8400 and the page count 8400 to 9000, the full print width.
  // Tests find these two by the left edge of their boxes and count on three heading texts a page,
  // so moving or adding heading controls here changes their results.
  ListReport() {
    documentName = "Test Listing";
    moduleName = "arTest";
    printWidth = 9000;
    pageHeader.height = 600;
    detail.height = 300;
    ar::Control& title = pageHeader.Add(ar::Kind::Label, "lblTitle");
    title.caption = "Listing";
    title.width = 4000;
    title.height = 400;
    title.font = ar::Font{"Verdana", 14, false};
    ar::Control& page = pageHeader.Add(ar::Kind::Field, "txtPage");
    page.summary = ar::Summary::PageNumber;
    page.left = 8000;
    page.width = 400;
    page.height = 300;
    page.alignment = ar::HAlign::Right;
    ar::Control& count = pageHeader.Add(ar::Kind::Field, "txtPages");
    count.summary = ar::Summary::PageCount;
    count.left = 8400;
    count.width = 600;
    count.height = 300;
    count.alignment = ar::HAlign::Center;
    field = &detail.Add(ar::Kind::Field, "fldText");
    field->dataField = "text";  // bound without regard to case
    field->width = 3000;
    field->height = 300;
    field->font = ar::Font{"Tahoma", 10, false};
  }
  int ExpectedRows() const override { return static_cast<int>(rows.size()); }

 protected:
  // The field declared here gets index 0, the one OnFetchData fills.
  void OnDataInitialize() override {
    AddField("Text");
    next_ = 0;
  }
  void OnReportStart() override {
    if (failStart) throw RunError(ErrNo::InvalidArgument, "start");
  }
  // True means the rows have run out, false that one was loaded. The failure check comes first, so
  // a fetch that throws neither loads a row nor moves next_.
  bool OnFetchData() override {
    if (next_ == failAtRow) throw RunError(ErrNo::MissingField, "row");
    if (next_ >= rows.size()) return true;
    FieldAt(0).value = rows[next_++];
    return false;
  }
  void OnReportEnd() override { ++ends; }

 private:
  int next_ = 0;
};

QStringList Numbered(int n) {
  QStringList out;
  for (int i = 1; i <= n; ++i) out << QString("Row %1").arg(i);
  return out;
}

// Tells rows from the heading by the top of the box: with a heading of 600, a text whose box
// starts less than 600 below the top margin is left out. A page footer's texts would be taken
// along, so this suits reports without one.
QStringList DetailTexts(const ar::Report& r) {
  QStringList out;
  for (const auto& page : r.Pages())
    for (const auto& t : page.texts)
      if (t.box.top() >= r.topMargin + r.pageHeader.height) out << t.text;
  return out;
}

// Every item of two pages alike, as laid out.
void ExpectSamePage(const ar::Page& x, const ar::Page& y) {
  ASSERT_EQ(x.texts.size(), y.texts.size());
  for (size_t k = 0; k < x.texts.size(); ++k) {
    const ar::TextItem &s = x.texts[k], &t = y.texts[k];
    EXPECT_EQ(s.text, t.text);
    EXPECT_EQ(s.origin, t.origin);
    EXPECT_EQ(s.box, t.box);
    EXPECT_EQ(s.width, t.width);
    EXPECT_EQ(s.ascent, t.ascent);
    EXPECT_EQ(s.lineHeight, t.lineHeight);
    EXPECT_EQ(s.font.name, t.font.name);
    EXPECT_EQ(s.font.size, t.font.size);
    EXPECT_EQ(s.font.bold, t.font.bold);
    EXPECT_EQ(s.pageCount, t.pageCount);
    EXPECT_EQ(s.countCut, t.countCut);
    EXPECT_EQ(s.alignment, t.alignment);
  }
  ASSERT_EQ(x.lines.size(), y.lines.size());
  for (size_t k = 0; k < x.lines.size(); ++k) {
    EXPECT_EQ(x.lines[k].a, y.lines[k].a);
    EXPECT_EQ(x.lines[k].b, y.lines[k].b);
  }
  ASSERT_EQ(x.images.size(), y.images.size());
  for (size_t k = 0; k < x.images.size(); ++k) {
    EXPECT_EQ(x.images[k].rect, y.images[k].rect);
    EXPECT_TRUE(x.images[k].image == y.images[k].image);
  }
}

}  // namespace

// The second row, "next", is the probe: its box starts where the first row's section ended, so its
// top shows whether that section stayed at 300 or grew.
TEST(Engine, TextIsWrappedClippedOrGrownInsideItsBox) {
  const QString text = "one two three four five six seven eight nine ten eleven twelve";
  struct Case {
    bool canGrow, multiLine, wordWrap;
    QString text;
    int minLines, maxLines;
    bool sectionGrows;
  };
  const Case cases[] = {
      {false, false, true, text, 1, 1, false},       // cut to the box: one line
      {true, false, true, text, 3, 8, true},         // grows to the wrapped text
      {true, true, true, "a\r\nb\nc", 3, 3, true},   // line breaks start lines
      {true, false, true, "a\r\nb\nc", 1, 1, false}, // single-line fields join them
      {false, false, false, text, 1, 1, false},      // no wrap: one long line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + (c.canGrow ? " grow" : "") + (c.multiLine ? " multi" : ""));
    ListReport r;
    r.rows = QStringList{c.text, "next"};
    r.field->width = 1500;
    r.field->canGrow = c.canGrow;
    r.field->multiLine = c.multiLine;
    r.field->wordWrap = c.wordWrap;
    r.RunToEnd();
    const ar::Page& page = r.Pages()[0];
    const double rowTop = r.topMargin + r.pageHeader.height;
    // The lines of one field share its box, so comparing the box's top with the row's start
    // collects the wrapped lines of the first row and leaves out the heading.
    std::vector<const ar::TextItem*> first;
    const ar::TextItem* next = nullptr;
    for (const auto& t : page.texts) {
      if (t.text == "next") next = &t;
      else if (t.box.top() == rowTop) first.push_back(&t);
    }
    ASSERT_TRUE(next);
    EXPECT_GE(static_cast<int>(first.size()), c.minLines);
    EXPECT_LE(static_cast<int>(first.size()), c.maxLines);
    for (auto* t : first) {
      // Without wrapping a line may be measured wider than its box, so the width is checked only
      // for wrapped text.
      if (c.wordWrap) {
        EXPECT_LE(t->width, 1500.5) << t->text.toStdString();
      }
      EXPECT_GE(t->origin.y() - t->ascent, rowTop - 0.5);
    }
    const double nextTop = next->box.top();
    if (c.sectionGrows) {
      EXPECT_GT(nextTop, rowTop + 300);
      EXPECT_GE(nextTop, first.back()->origin.y() + 10);  // below the last line of the grown row
    } else {
      EXPECT_EQ(nextTop, rowTop + 300);
    }
  }
}

// A grown control moves down what lies wholly below it and beside it, however deep the
// chain, and nothing else; the section grows by the largest push.
TEST(Engine, GrownControlPushesDownWhatLiesBelowIt) {
  struct Spot {
    const char* name;
    int left, top, width;
    bool moves;
  };
  // The growing field covers 0 to 3000 across and 0 to 300 down. "below" spans 2000 to 3500 from
  // 400 down, so it overlaps the field and is pushed. "chained" spans 3200 to 4200 and overlaps
  // only "below", yet has to follow it. Edges that merely meet do not count: a left of 3000 is
  // beside the field, while 2999 is under it by one twip.
  const Spot spots[] = {
      {"chained", 3200, 800, 1000, true},  // under "below" only; listed first, still moved after it
      {"below", 2000, 400, 1500, true},
      {"same line", 3000, 0, 1000, false},
      {"not wholly below", 0, 200, 1000, false},
      {"below, to the right", 3000, 400, 1000, false},
      {"under the right one", 3500, 800, 1000, false},
      {"touching edge", 2999, 400, 1, true},
      {"edge only", 3000, 1100, 1, true},  // beside the grown one, but under "below"
      {"far right", 4300, 1100, 500, false},
  };
  const struct {
    const char* text;
    bool grows;
  } rows[] = {{"short", false}, {"a\nb\nc\nd", true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    ListReport r;
    r.detail.height = 1500;
    r.field->canGrow = true;
    r.field->multiLine = true;
    for (const Spot& sp : spots) {
      ar::Control& c = r.detail.Add(ar::Kind::Label, sp.name);
      c.caption = sp.name;
      c.left = sp.left;
      c.top = sp.top;
      c.width = sp.width;
      c.height = 250;
      // Keeps each label to one text item, so the lookup below can find it by its whole caption.
      c.wordWrap = false;
      c.font = ar::Font{"Tahoma", 7, false};
    }
    r.rows = QStringList{row.text, "next"};
    r.RunToEnd();
    const ar::Page& page = r.Pages()[0];
    const double rowTop = r.topMargin + r.pageHeader.height;
    double grownBottom = 0, nextTop = 0;
    // The grown field is known by its left edge, its width of 3000 and the row's top. Its lines
    // share one box, whose bottom gives the grown height.
    for (const auto& t : page.texts) {
      if (t.text == "next") nextTop = t.box.top();
      if (t.box.left() == r.leftMargin && t.box.width() == 3000 && t.box.top() == rowTop) grownBottom = t.box.bottom();
    }
    const double growth = grownBottom - (rowTop + 300);
    EXPECT_EQ(growth > 0, row.grows);
    // Controls move by the exact growth but the section by whole twips: a growth of 640.2 puts the
    // next row 1500 + 641 further down. The section takes the full growth although its lowest
    // label ends at 1350 and leaves 150 free.
    EXPECT_DOUBLE_EQ(nextTop, rowTop + 1500 + std::ceil(growth));
    for (const Spot& sp : spots) {
      SCOPED_TRACE(sp.name);
      // The labels are printed with both rows, so only an item whose box starts above the second
      // row belongs to the first.
      const ar::TextItem* t = nullptr;
      for (const auto& item : page.texts)
        if (item.text == sp.name && item.box.top() < nextTop) t = &item;
      ASSERT_TRUE(t);
      EXPECT_DOUBLE_EQ(t->box.top(), rowTop + sp.top + (sp.moves ? growth : 0));
      if (sp.moves) {
        EXPECT_GE(t->box.top(), grownBottom);
      }
    }
  }
}

// Page number and count are resolved when they are read: ItemText and ItemX take the total,
// because the width of the text, and so its aligned position, depends on it.
TEST(Engine, AlignmentAndPageNumbersAndCount) {
  ListReport r;
  r.rows = Numbered(200);
  r.RunToEnd();
  ASSERT_GT(r.PageCount(), 3);
  EXPECT_EQ(r.ends, 1);
  const int count = r.PageCount();
  for (int i = 0; i < count; ++i) {
    const ar::Page& page = r.Pages()[static_cast<size_t>(i)];
    const ar::TextItem *num = nullptr, *total = nullptr;
    for (const auto& t : page.texts) {
      if (t.box.left() == r.leftMargin + 8000) num = &t;
      if (t.box.left() == r.leftMargin + 8400) total = &t;
    }
    ASSERT_TRUE(num && total);
    EXPECT_EQ(ar::ItemText(*num, count), QString::number(i + 1));
    EXPECT_NEAR(ar::ItemX(*num, count) + num->width, r.leftMargin + 8400, 0.5);  // right aligned
    EXPECT_EQ(ar::ItemText(*total, count), QString::number(count));
    // A total 120 twips wide, for example, starts (600 - 120) / 2 = 240 into its box.
    const double w = ar::MetricsFor(total->font).Advance(QString::number(count));
    EXPECT_NEAR(ar::ItemX(*total, count), r.leftMargin + 8400 + (600 - w) / 2, 0.5);  // centred
  }
  EXPECT_EQ(DetailTexts(r), Numbered(200));
}

TEST(Engine, RowsAreKeptWholeAcrossPages) {
  ListReport r;
  r.field->canGrow = true;
  r.field->multiLine = true;
  QStringList rows;
  // Rows 3, 10, 17 and so on have six lines, so some page ends fall just before a tall row.
  for (int i = 0; i < 120; ++i) rows << (i % 7 == 3 ? QString("tall %1\n2\n3\n4\n5\n6").arg(i) : QString("row %1").arg(i));
  r.rows = rows;
  r.RunToEnd();
  ASSERT_GT(r.PageCount(), 1);
  const double bottom = r.PaperSize().height() - r.bottomMargin;
  int pushed = 0;  // pages ended early because the next row would not fit
  for (const auto& page : r.Pages()) {
    double last = 0;
    for (const auto& t : page.texts) {
      EXPECT_LE(t.origin.y(), bottom);
      last = std::max(last, t.origin.y());
    }
    // An ordinary row is 300 high, so more than 600 free under the last baseline means a one-line
    // row would still have fitted and a tall one was held back. The last page is left out, as it
    // ends where the data does.
    if (&page != &r.Pages().back() && bottom - last > 600) ++pushed;
    // A tall row's six lines are all on the page that has its first line.
    for (size_t k = 0; k < page.texts.size(); ++k)
      if (page.texts[k].text.startsWith("tall")) {
        // A field's lines are stored one after another, so the sixth is five items after the
        // first. The assertion also keeps the next index inside the page.
        ASSERT_LT(k + 5, page.texts.size());
        EXPECT_EQ(page.texts[k + 5].text, "6");
      }
  }
  EXPECT_GT(pushed, 0);
}

TEST(Engine, RowTallerThanAPageContinuesOnTheNextPages) {
  ListReport r;
  r.field->canGrow = true;
  r.field->multiLine = true;
  QStringList lines;
  // 150 lines of 10-point type take about 30000 twips even without line spacing, against a page
  // body of 16838 - 1440 - 600 = 14798, so three pages are needed.
  for (int i = 1; i <= 150; ++i) lines << QString("line %1").arg(i);
  r.rows = QStringList{"before", lines.join('\n'), "after"};
  r.RunToEnd();
  ASSERT_GE(r.PageCount(), 3);
  const double bottom = r.PaperSize().height() - r.bottomMargin;
  QStringList seen;
  // A line of the tall row is taken even where it lies in the heading, so a continuation placed
  // too high fails the check below instead of being skipped.
  for (const auto& page : r.Pages())
    for (const auto& t : page.texts)
      if (t.box.top() >= r.topMargin + r.pageHeader.height || t.text.startsWith("line")) {
        EXPECT_LE(t.origin.y() - t.ascent + t.lineHeight, bottom + 0.5) << t.text.toStdString();
        EXPECT_GE(t.origin.y() - t.ascent, r.topMargin + r.pageHeader.height - 0.5) << t.text.toStdString();
        seen << t.text;
      }
  EXPECT_EQ(seen, QStringList{"before"} + lines + QStringList{"after"});
}

TEST(Engine, PreviewProducesInSlicesShowsProgressAndCanBeCancelled) {
  ListReport r;
  r.rows = Numbered(100000);
  ar::ReportPreview p(r, nullptr);
  ASSERT_TRUE(p.Prepare());
  EXPECT_GE(r.ReadyPages(), 1);
  EXPECT_FALSE(r.Finished());
  EXPECT_FALSE(p.prgPages->isHidden());
  EXPECT_FALSE(p.cmdCancel->isHidden());
  // Next page is offered only for pages that are ready.
  QAction* next = p.ToolAction("&Next Page");
  QAction* previous = p.ToolAction("Pre&vious Page");
  ASSERT_TRUE(next && previous);
  EXPECT_FALSE(previous->isEnabled());
  QTest::qWait(60);  // a slice or two
  const int produced = r.RowsPrinted();
  EXPECT_GT(produced, 0);
  QTest::mouseClick(p.cmdCancel, Qt::LeftButton);
  EXPECT_TRUE(r.Finished());
  EXPECT_EQ(r.ends, 1);
  EXPECT_LT(r.RowsPrinted(), 100000);
  EXPECT_TRUE(p.prgPages->isHidden());
  const int pages = r.PageCount();
  // Cancelled: the status and the title say it is not the whole report.
  EXPECT_TRUE(r.Cancelled());
  EXPECT_FALSE(r.Complete());
  EXPECT_EQ(p.PageText(), QString("Page 1 of %1 made - cancelled, the report is incomplete").arg(pages));
  EXPECT_EQ(p.windowTitle(), "Test Listing (incomplete)");
  ClickTool(p, "&Next Page");
  EXPECT_EQ(p.CurrentPage(), 1);
  EXPECT_TRUE(previous->isEnabled());
  p.ShowPage(pages + 10);
  EXPECT_EQ(p.CurrentPage(), pages - 1);
  EXPECT_FALSE(next->isEnabled());
  // Zoom steps and limits.
  const double z0 = p.Zoom();  // the page's width fits the window at first
  EXPECT_LE(z0, 1.0);
  ClickTool(p, "Zoom &In");
  EXPECT_GT(p.Zoom(), z0);
  for (int i = 0; i < 10; ++i) ClickTool(p, "Zoom &In");
  EXPECT_DOUBLE_EQ(p.Zoom(), 3.0);
  for (int i = 0; i < 10; ++i) ClickTool(p, "Zoom &Out");
  EXPECT_DOUBLE_EQ(p.Zoom(), 0.5);
  EXPECT_TRUE(p.lblPage->text().contains("50%"));
}

TEST(Engine, PreviewShowsThePageCountOnceTheLastSliceEndsTheReport) {
  // Two pages: the second begins before the window opens, the last rows come in a slice
  // that adds no page.
  ListReport r;
  r.rows = Numbered(90);
  ar::ReportPreview p(r, nullptr);
  ASSERT_TRUE(p.Prepare());
  ASSERT_FALSE(r.Finished());
  ASSERT_EQ(r.PageCount(), 2);
  for (int i = 0; i < 200 && !r.Finished(); ++i) QTest::qWait(10);
  ASSERT_TRUE(r.Complete());
  ASSERT_EQ(r.PageCount(), 2);
  const auto* view = p.findChild<QLabel*>("picPage");
  ASSERT_TRUE(view);
  const QImage shown = view->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage whole = ar::PageImage(r, 0, 96.0 * p.Zoom() * p.devicePixelRatioF()).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), whole.size());
  EXPECT_TRUE(shown == whole);  // "2" in the count box
}

// The report fails after rows were printed, at its start, and on its first fetch. Only the first
// case has something to preview, but each gives one message and one end event.
TEST(Engine, FailuresInEventsAreReportedAndEndTheReport) {
  {
    // The host is cleared before each test, not before each block, so every block clears it to
    // count its own messages.
    TestHost().Clear();
    ListReport r;
    r.rows = Numbered(50);
    r.failAtRow = 30;
    // No window opens under the hook, so the body itself takes the report to its end.
    PreviewCapture cap([](ar::ReportPreview& p) { p.RunToEnd(); });
    ar::ShowReport(r, nullptr);
    EXPECT_EQ(cap.calls, 1);  // the pages made so far stay visible
    EXPECT_TRUE(r.Failed());
    EXPECT_EQ(r.RowsPrinted(), 30);
    EXPECT_EQ(r.ends, 1);
    ASSERT_EQ(TestHost().messages.size(), 1u);
    EXPECT_TRUE(TestHost().messages[0].text.contains("arTest")) << TestHost().messages[0].text.toStdString();
    EXPECT_TRUE(TestHost().messages[0].text.contains("ActiveReport_FetchData"));
  }
  {
    TestHost().Clear();
    ListReport r;
    r.rows = Numbered(5);
    r.failStart = true;
    PreviewCapture cap([](ar::ReportPreview&) {});
    ar::ShowReport(r, nullptr);
    EXPECT_EQ(cap.calls, 0);  // nothing to show
    EXPECT_EQ(r.ends, 1);
    ASSERT_EQ(TestHost().messages.size(), 1u);
    EXPECT_TRUE(TestHost().messages[0].text.contains("ActiveReport_ReportStart"));
  }
  {
    TestHost().Clear();
    ListReport r;
    r.rows = Numbered(5);
    r.failAtRow = 0;
    PreviewCapture cap([](ar::ReportPreview&) {});
    ar::ShowReport(r, nullptr);
    EXPECT_EQ(cap.calls, 0);  // not a page made
    EXPECT_EQ(r.ends, 1);
    EXPECT_EQ(TestHost().messages.size(), 1u);
  }
}

TEST(Engine, PrintSendsTheChosenPagesToThePrinter) {
  TestDir dir;
  ListReport r;
  r.rows = Numbered(200);
  const QString out = dir.File("printed.pdf");
  int offered = 0;
  ar::SetPrintHook([&](QPrinter& printer) {
    offered = printer.toPage();
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    return true;
  });
  PreviewCapture cap([](ar::ReportPreview& p) { ClickTool(p, "&Print..."); });
  ar::ShowReport(r, nullptr);
  ar::SetPrintHook(nullptr);
  EXPECT_EQ(offered, r.PageCount());
  const QString text = RunTool("pdftotext", {"-layout", out, "-"});
  EXPECT_EQ(text.count(QChar('\f')), 2);
  const int perPage = static_cast<int>(r.Pages()[0].texts.size()) - 3;  // less the header's three texts
  EXPECT_FALSE(text.contains(QRegularExpression("\\bRow 1\\b")));
  EXPECT_TRUE(text.contains(QString("Row %1").arg(perPage + 1)));
  EXPECT_TRUE(text.contains(QString("Row %1").arg(3 * perPage)));
  EXPECT_FALSE(text.contains(QString("Row %1").arg(3 * perPage + 1)));
}

TEST(Engine, PageImagesDrawTextAtItsMeasuredSize) {
  ListReport r;
  r.rows = {"x"};
  r.RunToEnd();
  const ar::TextItem* title = nullptr;
  for (const auto& t : r.Pages()[0].texts)
    if (t.text == "Listing") title = &t;
  ASSERT_TRUE(title);
  for (double dpi : {48.0, 96.0, 200.0}) {
    SCOPED_TRACE(dpi);
    const QImage img = ar::PageImage(r, 0, dpi);
    // Turns twips into pixels: at 96 dpi, 15 twips make one pixel.
    const double k = dpi / 1440.0;
    EXPECT_NEAR(img.width(), r.PaperSize().width() * k, 1.0);
    // Scans only from the top of the title's letters to their baseline, and below only the left
    // half of the page, which keeps out the page number and count on the right.
    const int y0 = static_cast<int>((title->origin.y() - title->ascent) * k);
    const int y1 = static_cast<int>(title->origin.y() * k) + 1;
    // The bounds start inside out, so the first dark pixel sets both, and right stays at -1 if no
    // title was drawn.
    int left = img.width(), right = -1;
    for (int y = y0; y <= y1; ++y)
      for (int x = 0; x < img.width() / 2; ++x)
        if (qGray(img.pixel(x, y)) < 128) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    ASSERT_GE(right, 0);
    // The slack grows with the resolution, 3 pixels at 48 dpi, 4 at 96 and about 6 at 200, as the
    // ink of a letter need not fill its measured width.
    EXPECT_NEAR(left, title->origin.x() * k, 2 + dpi / 48);
    EXPECT_NEAR(right, (title->origin.x() + title->width) * k, 2 + dpi / 48);
  }
}

namespace {
// ListReport with the page numbering of the templates: "Page", the number, "of", the count.
struct NumberedReport : ListReport {
  // The four boxes join edge to edge from 4535 to 5783, and pageNumbering marks them to be set as
  // one line.
  NumberedReport() {
    auto add = [&](ar::Kind kind, const char* name, const char* caption, int left, int width, ar::Summary summary) {
      ar::Control& c = pageHeader.Add(kind, name);
      c.caption = caption;
      c.left = left;
      c.top = 300;
      c.width = width;
      c.height = 227;
      c.font = ar::Font{"Tahoma", 8.5, false};
      c.alignment = ar::HAlign::Center;
      c.verticalAlignment = ar::VAlign::Middle;
      c.summary = summary;
      c.pageNumbering = true;
    };
    add(ar::Kind::Label, "lblPage", "Page", 4535, 454, ar::Summary::None);
    add(ar::Kind::Field, "txtNo", "#", 4989, 283, ar::Summary::PageNumber);
    add(ar::Kind::Label, "lblOf", "of", 5272, 227, ar::Summary::None);
    add(ar::Kind::Field, "txtCount", "##", 5499, 284, ar::Summary::PageCount);
  }
};

// Null when the page has no such line. The text is checked as well, because the plain count field
// of ListReport also shows the total.
const ar::TextItem* NumberingOf(const ar::Page& page) {
  for (const auto& t : page.texts)
    if (t.pageCount && t.text.startsWith("Page")) return &t;
  return nullptr;
}
}  // namespace

TEST(Engine, PageNumberingStaysWhenTheHeadingsControlsAreNotInTopOrder) {
  // The title lies below the page number but comes first in the template: the texts keep
  // the template's order, and the numbering line is not lost to the reordering.
  NumberedReport r;
  // At 100 the title lies between the plain page number at the top and the numbering line at 300.
  r.pageHeader.Find("lblTitle")->top = 100;
  r.rows = Numbered(5);
  r.RunToEnd();
  ASSERT_EQ(r.PageCount(), 1);
  const ar::Page& page = r.Pages()[0];
  const ar::TextItem* numbering = NumberingOf(page);
  ASSERT_TRUE(numbering);
  EXPECT_EQ(ar::ItemText(*numbering, r.PageCount()), "Page 1 of 1");
  ASSERT_GE(page.texts.size(), 3u);
  EXPECT_EQ(page.texts[0].text, "Listing");
  EXPECT_EQ(page.texts[1].text, "1");
}

TEST(Engine, PageNumberingIsOneLineSizedToItsTextWithTheTotalOnlyOnceKnown) {
  NumberedReport r;
  // At 49 rows a page, 55000 rows make over 1100 pages, so page numbers of one to four digits
  // occur.
  r.rows = Numbered(1100 * 50);  // past page 1000
  ASSERT_TRUE(!r.Step(200));
  // While pages are still being made, no page claims a total.
  const ar::TextItem* first = NumberingOf(r.Pages()[0]);
  ASSERT_TRUE(first);
  // A total of -1 stands for not yet known and leaves out the "of" part.
  EXPECT_EQ(ar::ItemText(*first, -1), "Page 1");
  QImage producing = ar::PageImage(r, 0, 96);
  r.RunToEnd();
  const int count = r.PageCount();
  ASSERT_GT(count, 1000);
  EXPECT_FALSE(producing == ar::PageImage(r, 0, 96));  // the total appears once known
  // These are pages 1, 9, 100, 1000 and the last, so the centring is checked on lines of different
  // lengths.
  for (int i : {0, 8, 99, 999, count - 1}) {
    SCOPED_TRACE(i);
    const ar::TextItem* t = NumberingOf(r.Pages()[static_cast<size_t>(i)]);
    ASSERT_TRUE(t);
    const QString text = ar::ItemText(*t, count);
    EXPECT_EQ(text, QString("Page %1 of %2").arg(i + 1).arg(count));
    // Centred on the four boxes, as wide as its text: words cannot run into each other.
    const double w = ar::MetricsFor(t->font).Advance(text);
    EXPECT_NEAR(ar::ItemX(*t, count) + w / 2, r.leftMargin + (4535 + 5783) / 2.0, 0.5);
    EXPECT_EQ(ar::ItemText(*t, -1), QString("Page %1").arg(i + 1));
  }
}

TEST(Engine, PageHeaderTallerThanThePageIsRefusedBeforeAnyPage) {
  // The paper less its margins leaves 15398. A heading of 15000 and a row of 300 come to 15300 and
  // fit, while 15400 is too much even without a row.
  const struct {
    int header;
    bool fits;
  } cases[] = {{600, true}, {15000, true}, {15400, false}, {40000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    TestHost().Clear();
    ListReport r;
    r.rows = Numbered(30);
    r.pageHeader.height = c.header;  // A4 portrait: 16838 less 1440 of margins, less a 300 row
    ar::ReportPreview p(r, nullptr);
    EXPECT_EQ(p.Prepare(), c.fits);
    if (c.fits) {
      EXPECT_TRUE(TestHost().messages.empty());
      continue;
    }
    EXPECT_EQ(r.PageCount(), 0);
    EXPECT_EQ(r.RowsPrinted(), 0);
    EXPECT_EQ(r.ends, 1);
    ASSERT_EQ(TestHost().messages.size(), 1u);
    const MessageCall& m = TestHost().messages[0];
    EXPECT_EQ(m.title, "Test Listing");
    EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    EXPECT_TRUE(m.text.startsWith("This report cannot be laid out: its page heading and one row take ")) << m.text.toStdString();
    EXPECT_TRUE(m.text.contains("Choose fewer columns, or make them narrower."));
  }
}

TEST(Engine, CancelledReportIsNotPrinted) {
  ListReport r;
  r.rows = Numbered(100000);
  int dialogs = 0;
  ar::SetPrintHook([&](QPrinter&) {
    ++dialogs;
    return false;
  });
  ar::ReportPreview p(r, nullptr);
  ASSERT_TRUE(p.Prepare());
  QTest::mouseClick(p.cmdCancel, Qt::LeftButton);
  ClickTool(p, "&Print...");
  ar::SetPrintHook(nullptr);
  EXPECT_EQ(dialogs, 0);
  ASSERT_EQ(TestHost().messages.size(), 1u);
  EXPECT_EQ(TestHost().messages[0].text,
            "This report was cancelled before all its pages were made, so it is incomplete and cannot be printed.\r\n"
            "Close the preview and run the report again to have all of it.");
  EXPECT_LT(r.RowsPrinted(), 100000);  // nor was it finished behind the user's back
}

TEST(Engine, PackedPagesComeBackAsLaidOut) {
  // Each page as it stood while open, against the same page once packed away.
  ListReport r;
  for (int i = 0; i < 200; ++i) r.rows << (i % 7 ? QString("Row %1").arg(i) : QString("Wide {\\} row é ✓ %1").arg(i));
  std::vector<ar::Page> open;
  while (!r.Step(1))
    if (r.PageCount() > 0) {
      const size_t last = static_cast<size_t>(r.PageCount() - 1);
      open.resize(last + 1);
      open[last] = r.Pages()[last];
    }
  ASSERT_GT(r.PageCount(), 2);
  ASSERT_EQ(open.size(), static_cast<size_t>(r.PageCount()));
  // This report has no footer, so even the last page was whole when copied.
  for (size_t p = 0; p < open.size(); ++p) {
    SCOPED_TRACE(p);
    ExpectSamePage(r.Pages()[p], open[p]);
  }
  EXPECT_GT(r.Pages().PackedBytes(), 0u);
}

namespace {
// A ListReport whose rows can be gone through again, as the RTF writer does.
struct RestartableReport : ListReport {
 protected:
  // Only sets a flag, and the next fetch does the rewind. True tells the caller that the rows can
  // be read again.
  bool OnRestartData() override {
    restart_ = true;
    return true;
  }
  // Uses this class's own next_, since the base's is private, and pays no heed to failAtRow.
  bool OnFetchData() override {
    if (restart_) {
      restart_ = false;
      next_ = 0;
    }
    if (next_ >= rows.size()) return true;
    FieldAt(0).value = rows[next_++];
    return false;
  }

 private:
  bool restart_ = false;
  int next_ = 0;
};
}  // namespace

TEST(Engine, RtfOnAFullDiskFailsAndKeepsTheOldFile) {
  TestDir dir;
  dir.Write("out.rtf", "the old export");
  RestartableReport r;
  r.rows = Numbered(20000);
  r.RunToEnd();
  const QString file = dir.File("out.rtf");
  // The size limit and the signal setting hold for a whole process, so a child takes them and the
  // test process stays as it was. The child inherits the finished report in memory.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The disk is full past 64 KiB: writes fail with EFBIG instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    // The "\row" marks alone exceed this: 20000 of 4 bytes make 80000, against 65536.
    const rlimit limit{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit skips destructors and exit handlers, so the child neither flushes inherited buffers
    // nor tears down the test program's objects.
    _exit(ar::WriteRtf(r, file) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);  // reported as failed
  EXPECT_EQ(dir.Read("out.rtf"), "the old export");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.rtf"});  // no partial file left

  // Without the limit the same report writes every row.
  ASSERT_TRUE(ar::WriteRtf(r, file));
  const QByteArray raw = dir.Read("out.rtf");
  // An RTF row opens with "\trowd", which does not contain "\row", so each row counts once.
  EXPECT_EQ(raw.count("\\row"), 20000);
  EXPECT_TRUE(raw.endsWith("}\n"));
}

TEST(Engine, PdfOnAFullDiskFailsAndKeepsTheOldFile) {
  TestDir dir;
  ListReport r;
  r.rows = Numbered(6000);
  r.RunToEnd();
  const QString whole = dir.File("whole.pdf");
  ASSERT_TRUE(ar::WritePdf(r, whole));
  const qint64 size = QFileInfo(whole).size();
  ASSERT_GT(size, 128 * 1024);
  ASSERT_TRUE(QFile::remove(whole));
  dir.Write("out.pdf", "the old export");
  const QString file = dir.File("out.pdf");
  // The disk fills part way, or only on the last bytes, which wait in the write buffer.
  for (const qint64 room : {qint64{64 * 1024}, size - 200}) {
    SCOPED_TRACE(room);
    const QByteArray out = InChild([&]() -> QByteArray {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(room), static_cast<rlim_t>(room)};
      setrlimit(RLIMIT_FSIZE, &limit);
      QString error;
      return ar::WritePdf(r, file, &error) ? "written" : "failed: " + error.toUtf8();
    });
    EXPECT_TRUE(out.startsWith("failed: ")) << out.constData();
    EXPECT_GT(out.size(), 8);  // with a reason
    EXPECT_EQ(dir.Read("out.pdf"), "the old export");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.pdf"});  // no partial file left
  }
}

namespace {
// A ListReport with a footer and rows of every height, that can fetch from any row when
// seekable: its finished pages are laid out again when wanted instead of being kept.
struct SeekableReport : ListReport {
  bool seekable = true;
  int seeks = 0;
  SeekableReport() {
    field->canGrow = true;
    field->multiLine = true;
    pageFooter.height = 300;
    ar::Control& foot = pageFooter.Add(ar::Kind::Field, "txtFootPage");
    foot.summary = ar::Summary::PageNumber;
    foot.width = 600;
    foot.height = 300;
    ar::Control& line = detail.Add(ar::Kind::Line, "lineRow");
    line.x2 = 9000;
    QStringList tall;
    // 130 lines of 10-point type come to about 26000 twips before line spacing, far more than a
    // page body, so row 150 has to run over pages.
    for (int i = 1; i <= 130; ++i) tall << QString("line %1").arg(i);
    for (int i = 0; i < 400; ++i)
      rows << (i == 150 ? tall.join('\n') : i % 9 == 4 ? QString("grown %1\nsecond\nthird").arg(i) : QString("row %1 \u00e9").arg(i));
  }

 protected:
  // Places the data so that the next fetch gives this row. False says the report cannot do that,
  // and its finished pages are then kept packed.
  bool OnSeekData(int row) override {
    if (!seekable) return false;
    ++seeks;
    next_ = row;
    return true;
  }
  bool OnFetchData() override {
    if (next_ >= rows.size()) return true;
    FieldAt(0).value = rows[next_++];
    return false;
  }
  // For a row that stays at 300 the line lies at 288; a grown row takes it down along with its
  // bottom edge.
  void OnDetailBeforePrint() override {
    // As the templates do: the separator follows the row's height.
    detail.Find("lineRow")->y1 = detail.Find("lineRow")->y2 = detail.currentHeight - 12;
  }

 private:
  int next_ = 0;
};

void ExpectSamePages(const ar::Report& a, const ar::Report& b) {
  ASSERT_EQ(a.PageCount(), b.PageCount());
  for (int p = 0; p < a.PageCount(); ++p) {
    SCOPED_TRACE(p);
    ExpectSamePage(a.Pages()[static_cast<size_t>(p)], b.Pages()[static_cast<size_t>(p)]);
  }
}
}  // namespace

TEST(Engine, PagesLaidOutAgainAreThePagesAsMade) {
  SeekableReport kept;  // every page packed as it was made
  kept.seekable = false;
  kept.RunToEnd();
  ASSERT_FALSE(kept.Pages().LaidOutAgain());
  ASSERT_GT(kept.PageCount(), 8);

  // Earlier pages asked for while later ones are still being made, as the preview does:
  // the rows still to come are fetched from where they were.
  SeekableReport again;
  int asked = 0;
  // The page asked for moves on by one each time and wraps round at the pages ready, so early
  // pages are laid out again between fetches of later rows. If that left the data at the wrong
  // row, later pages would differ from those of kept.
  while (!again.Step(7))
    if (again.ReadyPages() > 1) {
      const ar::Page& first = again.Pages()[static_cast<size_t>(asked++ % again.ReadyPages())];
      EXPECT_FALSE(first.texts.empty());
    }
  ASSERT_TRUE(again.Complete());
  EXPECT_TRUE(again.Pages().LaidOutAgain());
  EXPECT_GT(asked, 10);
  // Allows 800 bytes a page on average, meant for what is needed to lay a page out again and not
  // for its contents.
  EXPECT_LT(again.Pages().PackedBytes(), 100 * sizeof(double) * static_cast<size_t>(again.PageCount()));
  ExpectSamePages(kept, again);
  // The tall row runs over pages: the ones it continues on are laid out again from it.
  bool continued = false;
  for (const auto& page : again.Pages())
    for (const auto& t : page.texts) continued |= t.text == "line 100";
  EXPECT_TRUE(continued);
  // And backwards, each page far from the last one asked for.
  SeekableReport backwards;
  backwards.RunToEnd();
  for (int p = backwards.PageCount() - 1; p >= 0; --p) EXPECT_FALSE(backwards.Pages()[static_cast<size_t>(p)].texts.empty());
  ExpectSamePages(kept, backwards);

  // Cancelled part way: the pages made, the last with its footer, and no row beyond.
  SeekableReport cancelled, cancelledKept;
  cancelledKept.seekable = false;
  // Both reports take the same step before the cancel, so they stop at the same row and their
  // pages can be compared.
  for (SeekableReport* r : {&cancelled, &cancelledKept}) {
    r->Step(200);
    r->Cancel();
  }
  ASSERT_TRUE(cancelled.Cancelled());
  ExpectSamePages(cancelledKept, cancelled);

  // No rows: one page with its header and footer.
  SeekableReport empty, emptyKept;
  emptyKept.seekable = false;
  empty.rows.clear();
  emptyKept.rows.clear();
  empty.RunToEnd();
  emptyKept.RunToEnd();
  ASSERT_EQ(empty.PageCount(), 1);
  EXPECT_FALSE(empty.Pages()[0].texts.empty());
  ExpectSamePages(emptyKept, empty);
}
