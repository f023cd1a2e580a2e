/*
 * Checks the fishing log report from its fixed template to its finished pages: column layout,
 * sorting and filtering, growing rows, page breaks, and definitions that must be refused. Most
 * tests write entries and locations into a ReportDir, change field definitions with SetFieldText,
 * and call CreateReport while a PreviewCapture is in scope. Its lambda gets the open preview, lets
 * the layout finish with RunToEnd and compares the items on the pages with the controls of the
 * sections. Field numbers passed to CreateReport count from 1, so field k is d.fields[k - 1]. The
 * printer orientation is shared by the whole program, so tests that change it must put it back.
 */
#include <QRegularExpression>
#include <QToolBar>
#include <set>
#include <tuple>

#include "ReportFixture.h"
#include "common/mMain.h"
#include "reports/arLogList.h"

namespace {

// Position and size in twips. With operator== and PrintTo beside it, EXPECT_EQ compares a control
// in one step and prints both sides as "left,top widthxheight".
struct Geometry {
  int left, top, width, height;
};
// A control that was not found becomes all -1, which matches no expected geometry, so the
// comparison fails with a readable value instead of reading through a null pointer.
Geometry Geo(const ar::Control* c) { return c ? Geometry{c->left, c->top, c->width, c->height} : Geometry{-1, -1, -1, -1}; }
bool operator==(const Geometry& a, const Geometry& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}
void PrintTo(const Geometry& g, std::ostream* os) { *os << g.left << "," << g.top << " " << g.width << "x" << g.height; }

// The dates are out of order on purpose, so a report that did not sort would print 2020 first.
// Location 1 has two entries and location 2 has one, which makes the filter visible too.
QByteArray Entries() {
  return EntryXml(1, {{entry::kStartDate, "2020-03-01"}, {entry::kLocNo, "1"}, {entry::kFishCaught, "Bream"}}) +
         EntryXml(2, {{entry::kStartDate, "2019-01-01"}, {entry::kLocNo, "2"}, {entry::kFishCaught, "Flathead"}}) +
         EntryXml(3, {{entry::kStartDate, "2021-05-05"}, {entry::kLocNo, "1"}, {entry::kFishCaught, "Whiting"}});
}
QByteArray Locations() { return LocationXml(1, "Breakwall", "", "", "0") + LocationXml(2, "Creek", "", "", "1"); }

}  // namespace

TEST(LogReport, TemplateHasItsLayout) {
  using ar::HAlign;
  using ar::Kind;
  using ar::VAlign;
  // A fresh report without columns. Its heights, 1095 and 315, hold for one line of columns; the
  // layout tests below expect 399 more in both sections for each further line.
  arLogList r;
  EXPECT_EQ(r.documentName, "Nembo Fish Log Entry Listing");
  EXPECT_EQ(r.printWidth, 15300);
  EXPECT_EQ(r.pageHeader.height, 1095);
  EXPECT_EQ(r.detail.height, 315);
  EXPECT_EQ(r.pageFooter.height, 0);
  EXPECT_TRUE(r.pageFooter.controls().empty());
  ExpectControls(r.pageHeader,
                 {{Kind::Picture, "Image1", "", "", 0, false, HAlign::Left, VAlign::Top, 0, 0, 850, 737},
                  {Kind::Label, "Label1", "Nembo Fishing Log - Log Reporting", "Verdana", 14.5, false, HAlign::Left,
                   VAlign::Top, 850, 0, 5386, 454},
                  {Kind::Label, "lblPrinted", "Printed on ... at ...", "Tahoma", 8.5, false, HAlign::Left, VAlign::Top,
                   850, 397, 3119, 227},
                  {Kind::Label, "lblPage", "Page", "Tahoma", 8.5, false, HAlign::Right, VAlign::Middle, 4535, 397, 454,
                   227},
                  {Kind::Field, "txtPage", "#", "Tahoma", 8.5, false, HAlign::Center, VAlign::Middle, 4989, 397, 283,
                   227},
                  {Kind::Label, "lblOf", "of", "Tahoma", 8.5, false, HAlign::Center, VAlign::Middle, 5272, 397, 227, 227},
                  {Kind::Field, "txtPages", "##", "Tahoma", 8.5, false, HAlign::Center, VAlign::Middle, 5499, 397, 284,
                   227}});
  // The page number parts join without gaps: 4535 + 454 = 4989, 4989 + 283 = 5272 and 5272 + 227 =
  // 5499. On a printed page the tests below find them as one text, such as "Page 1 of 1".
  EXPECT_EQ(r.pageHeader.Find("txtPage")->summary, ar::Summary::PageNumber);
  EXPECT_EQ(r.pageHeader.Find("txtPages")->summary, ar::Summary::PageCount);
  EXPECT_EQ(r.pageHeader.controls().size(), 7u);
  ASSERT_EQ(r.detail.controls().size(), 1u);
  const ar::Control& line = *r.detail.controls()[0];
  EXPECT_EQ(line.name, "lineDetail");
  EXPECT_EQ(line.kind, Kind::Line);
  // The template line lies 315 - 283 = 32 twips above the bottom of the row. Once columns are
  // added it is expected at 12 above the bottom.
  EXPECT_EQ(std::make_tuple(line.x1, line.y1, line.x2, line.y2), std::make_tuple(0, 283, 15307, 283));
}

// Usable width: (15300 - 720 - 720) / 57 = 243.16 mm.
TEST(LogReport, ColumnsAreLaidOutByMillimetresAndWrapBeforeTheEdge) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> columns;  // field number, width in mm
    int headerHeight, detailHeight;
    std::vector<Geometry> labels, fields;  // per column
  };
  // A millimetre counts as 57 twips and a line has 15300 - 1440 = 13860 of them. 200 + 43 mm end
  // at 13851 and stay; one more mm would end at 13908 and wraps. 250 mm is 14250, too wide even at
  // the left edge, so it moves down and leaves the first line empty. Each further line lies 399
  // lower.
  const std::vector<Case> cases = {
      {"one line", {{1, 19}}, 1095, 315, {{0, 741, 1083, 399}}, {{0, 0, 1083, 285}}},
      {"right edge exactly at the limit stays, the next wraps",
       {{1, 200}, {2, 43}, {3, 1}},
       1494,
       714,
       {{0, 741, 11400, 399}, {11400, 741, 2451, 399}, {0, 1140, 57, 399}},
       {{0, 0, 11400, 285}, {11400, 0, 2451, 285}, {0, 399, 57, 285}}},
      {"first column wider than the page: the first line stays empty", {{1, 250}}, 1494, 714,
       {{0, 1140, 14250, 399}}, {{0, 399, 14250, 285}}},
      {"three lines", {{1, 240}, {2, 240}, {3, 5}}, 1893, 1113,
       {{0, 741, 13680, 399}, {0, 1140, 13680, 399}, {0, 1539, 285, 399}},
       {{0, 0, 13680, 285}, {0, 399, 13680, 285}, {0, 798, 285, 285}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportDir d(Entries(), Locations());
    QList<int> nos;
    for (auto [k, w] : c.columns) {
      d.SetFieldText(k, field::kFieldWidth, QString::number(w));
      // nos.size() is read before the number is appended, so the columns get 7, 8.5 and 10 points.
      // Mixed-up field sizes would show, while the headings must stay at 8.
      d.SetFieldText(k, field::kFieldFontSize, QString::number(7 + nos.size() * 1.5));  // each its own size
      nos << k;
    }
    PreviewCapture cap([&](ar::ReportPreview& p) {
      ar::Report& r = p.report();
      EXPECT_EQ(r.pageHeader.height, c.headerHeight);
      EXPECT_EQ(r.detail.height, c.detailHeight);
      ASSERT_EQ(r.FieldCount(), static_cast<int>(nos.size()));
      for (int i = 0; i < nos.size(); ++i) {
        // Controls are found by name: "lbl" or "fld" followed by the FieldName of the definition.
        const QString name = d.fields[nos[i] - 1].FieldName;
        EXPECT_EQ(r.FieldAt(i).name, name);
        ar::Control* l = r.pageHeader.Find("lbl" + name);
        ar::Control* f = r.detail.Find("fld" + name);
        EXPECT_EQ(Geo(l), c.labels[static_cast<size_t>(i)]) << name.toStdString();
        EXPECT_EQ(Geo(f), c.fields[static_cast<size_t>(i)]) << name.toStdString();
        ASSERT_TRUE(l && f);
        EXPECT_EQ(l->caption, d.fields[nos[i] - 1].FieldLabel);
        EXPECT_EQ(l->kind, ar::Kind::Label);
        EXPECT_EQ(l->font.name, "Tahoma");
        EXPECT_TRUE(l->font.bold);
        EXPECT_EQ(l->font.size, 8);
        EXPECT_EQ(f->kind, ar::Kind::Field);
        EXPECT_EQ(f->dataField, name);
        EXPECT_EQ(f->font.name, "Tahoma");
        EXPECT_EQ(f->font.size, ToNumber(d.fields[nos[i] - 1].FieldFontSize));
        EXPECT_FALSE(f->font.bold);
        // This c hides the Case of the outer loop; after the loop c is the Case again.
        for (const ar::Control* c : {l, f}) {
          EXPECT_EQ(c->alignment, ar::HAlign::Left);
          EXPECT_EQ(c->verticalAlignment, ar::VAlign::Middle);
        }
      }
      // The separator lies 12 twips above the bottom of every row.
      p.RunToEnd();
      const ar::Page& page = r.Pages()[0];
      // One separator for each of the three entries; no column grows here, so all rows have the
      // template height.
      ASSERT_EQ(page.lines.size(), 3u);
      const double firstRow = r.topMargin + c.headerHeight;
      for (size_t i = 0; i < page.lines.size(); ++i) {
        SCOPED_TRACE(i);
        // For the second row (i = 1) of a detail 714 high, the line lies at firstRow + 2 * 714 -
        // 12 = firstRow + 1416.
        EXPECT_DOUBLE_EQ(page.lines[i].a.y(), firstRow + (i + 1) * c.detailHeight - 12);
        EXPECT_DOUBLE_EQ(page.lines[i].b.y(), page.lines[i].a.y());
        EXPECT_DOUBLE_EQ(page.lines[i].b.x() - page.lines[i].a.x(), 15307);
      }
    });
    CreateReport(nullptr, nos, d.fields, 0, false);
    EXPECT_EQ(cap.calls, 1);
    EXPECT_TRUE(TestHost().messages.empty());
  }
}

TEST(LogReport, RowsAreSortedOnTheFirstColumnAndFilteredByLocation) {
  ReportDir d(Entries(), Locations());
  struct Case {
    int16_t location;
    bool descending;
    QStringList dates, places;
  };
  // Location 0 means no filter. Sorting is on the first column passed to CreateReport, here the
  // start date.
  const Case cases[] = {
      {0, false, {"2019-01-01", "2020-03-01", "2021-05-05"}, {"Creek", "Breakwall", "Breakwall"}},
      {0, true, {"2021-05-05", "2020-03-01", "2019-01-01"}, {"Breakwall", "Breakwall", "Creek"}},
      {1, true, {"2021-05-05", "2020-03-01"}, {"Breakwall", "Breakwall"}},
      {7, false, {""}, {""}},  // no entries there: one blank row
  };
  for (const Case& c : cases) {
    PreviewCapture cap([&](ar::ReportPreview& p) {
      ar::Report& r = p.report();
      p.RunToEnd();
      // With no matching entries the report still prints one row, so the count is 1 and not 0 for
      // location 7.
      ASSERT_EQ(r.RowsPrinted(), c.dates.size());
      const ar::Page& page = r.Pages()[0];
      QStringList dates, places;
      for (int i = 0; i < c.dates.size(); ++i) {
        // Row i is found by its height alone, which holds because neither of these two columns
        // grows.
        const double top = r.topMargin + r.pageHeader.height + i * r.detail.height;
        const QStringList row = TextsInBand(page, top, top + r.detail.height);
        // The blank row has no texts at all, and it is recorded as an empty string to match the
        // expected list.
        dates << (row.isEmpty() ? QString() : row.value(0));
        places << (row.size() > 1 ? row.value(1) : QString());
      }
      EXPECT_EQ(dates, c.dates);
      EXPECT_EQ(places, c.places);
    });
    CreateReport(nullptr, {1, 5}, d.fields, c.location, c.descending);
    EXPECT_EQ(cap.calls, 1);
  }
}

TEST(LogReport, HeaderTextsToolsAndOrientation) {
  ReportDir d(Entries(), Locations());
  // Set to the opposite of what the report uses, so that putting it back afterwards can be seen.
  ar::SetPrinterOrientation(ar::kPortrait);
  PreviewCapture cap([&](ar::ReportPreview& p) {
    ar::Report& r = p.report();
    EXPECT_EQ(r.documentName, "Nembo Fish Log Entry Listing");
    EXPECT_EQ(r.pageOrientation(), ar::kLandscape);
    // The two export tools sit at positions 3 and 4 of the preview's toolbar.
    ASSERT_GE(r.Tools().size(), 5u);
    EXPECT_EQ(r.Tools()[3].caption, "&RTF Export");
    EXPECT_EQ(r.Tools()[4].caption, "&PDF Export");
    const auto actions = p.tlbPreview->actions();
    ASSERT_GE(actions.size(), 5);
    EXPECT_EQ(actions[3]->text(), "&RTF Export");
    EXPECT_EQ(actions[4]->text(), "&PDF Export");
    const QString printed = r.pageHeader.Find("lblPrinted")->caption;
    EXPECT_TRUE(QRegularExpression("^Printed on \\S.* at \\S.*$").match(printed).hasMatch()) << printed.toStdString();
    const ar::Page& page = r.Pages()[0];
    QStringList all;
    // The page total is passed in when the text is read, since a page can be laid out before the
    // number of pages is known.
    for (const auto& t : page.texts) all << ar::ItemText(t, r.PageCount());
    for (const char* s : {"Nembo Fishing Log - Log Reporting", "Page 1 of 1", "Start Date", "Location"})
      EXPECT_TRUE(all.contains(s)) << s;
    EXPECT_TRUE(all.contains(printed));
    EXPECT_EQ(p.PageText(), "Page 1 of 1");
  });
  CreateReport(nullptr, {1, 5}, d.fields, 0, false);
  EXPECT_EQ(cap.calls, 1);
  // Report end put back what was set before, whichever it was.
  EXPECT_EQ(ar::PrinterOrientation(), ar::kPortrait);
  // Run again from landscape: a report end that just set portrait would have passed the first
  // check. The same capture serves both runs, so its count goes to 2.
  ar::SetPrinterOrientation(ar::kLandscape);
  CreateReport(nullptr, {1, 5}, d.fields, 0, false);
  EXPECT_EQ(cap.calls, 2);
  EXPECT_EQ(ar::PrinterOrientation(), ar::kLandscape);
  // Leaves portrait behind for the tests that follow, as the setting outlives this test.
  ar::SetPrinterOrientation(ar::kPortrait);
}

TEST(LogReport, GrowingColumnWrapsAndTheRowGrowsWithIt) {
  const QString longText = "Bream and flathead and whiting and tailor and a great many more fish besides";
  ReportDir d(EntryXml(1, {{entry::kStartDate, "2020-01-01"}, {entry::kLocNo, "1"}, {entry::kFishCaught, longText}}) +
                  EntryXml(2, {{entry::kStartDate, "2020-01-02"}, {entry::kLocNo, "1"}, {entry::kFishCaught, "a~CL~b"}}),
              Locations());
  d.SetFieldText(28, field::kFieldWidth, "30");  // FishCaught grows
  PreviewCapture cap([&](ar::ReportPreview& p) {
    ar::Report& r = p.report();
    ar::Control* f = r.detail.Find("fldFishCaught");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->canGrow);
    EXPECT_TRUE(f->multiLine);
    // Growing is set for each field: the date column must keep its height although its neighbour
    // grows.
    EXPECT_FALSE(r.detail.Find("fldStartDate")->canGrow);
    p.RunToEnd();
    const ar::Page& page = r.Pages()[0];
    // Every word of the long text is printed, on several lines inside the column.
    QStringList words;
    std::set<double> baselines;
    // A text belongs to the column when its box has the left edge and width of the field. The
    // heading above has the same edge and width, so texts above the first row are left out.
    for (const auto& t : page.texts)
      if (t.box.left() == r.leftMargin + f->left && t.box.width() == f->width &&
          t.box.top() >= r.topMargin + r.pageHeader.height) {
        words << t.text.split(' ');
        baselines.insert(t.origin.y());
        EXPECT_LE(t.width, f->width + 0.5);
      }
    // Joining the pieces in printed order shows that no word was lost, repeated or moved. ~CL~
    // splits the second entry into two texts, "a" and "b".
    EXPECT_EQ(words.join(' '), longText + " a b");
    ASSERT_EQ(page.lines.size(), 2u);
    const double rowTop = r.topMargin + r.pageHeader.height;
    // The separator lies 12 twips above the bottom of the row, so adding 12 and taking off the
    // row's top gives the height after growing.
    const double grown = page.lines[0].a.y() + 12 - rowTop;
    EXPECT_GT(grown, 315);  // taller than the template row, and the line follows it
    // From one separator to the next is the height of the second row, which grew because of its
    // two short lines.
    EXPECT_GT(page.lines[1].a.y() - page.lines[0].a.y(), 315);
  });
  CreateReport(nullptr, {1, 28}, d.fields, 0, false);
  EXPECT_EQ(cap.calls, 1);
}

// Two lines of columns: Species Caught and Location on the first, Start Date wrapped under
// them. Grown species text pushes Start Date and the separator down, not over each other.
TEST(LogReport, GrownColumnPushesTheNextLineOfColumnsDown) {
  const struct {
    const char* fish;
    bool grows;
  } cases[] = {{"Bream", false}, {"Bream~CL~Flathead~CL~Whiting~CL~Tailor", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fish);
    ReportDir d(EntryXml(1, {{entry::kStartDate, "2020-01-01"}, {entry::kLocNo, "1"}, {entry::kFishCaught, c.fish}}) +
                    EntryXml(2, {{entry::kStartDate, "2020-01-02"}, {entry::kLocNo, "1"}, {entry::kFishCaught, c.fish}}),
                Locations());
    // At 57 twips to a millimetre, 30 + 200 mm end at 13110, within the 13860 available. Another
    // 40 mm would end at 15390, so Start Date starts a second line at the left edge.
    d.SetFieldText(28, field::kFieldWidth, "30");
    d.SetFieldText(5, field::kFieldWidth, "200");
    d.SetFieldText(1, field::kFieldWidth, "40");  // 270 mm: wraps
    PreviewCapture cap([&](ar::ReportPreview& p) {
      ar::Report& r = p.report();
      EXPECT_EQ(r.pageHeader.height, 1494);
      EXPECT_EQ(r.detail.height, 714);
      ar::Control* fish = r.detail.Find("fldFishCaught");
      ar::Control* place = r.detail.Find("fldLocNo");
      ar::Control* date = r.detail.Find("fldStartDate");
      ASSERT_TRUE(fish && place && date);
      EXPECT_EQ(date->top, 399);
      p.RunToEnd();
      const ar::Page& page = r.Pages()[0];
      const double rowTop = r.topMargin + r.pageHeader.height;
      // Species and Start Date both begin at the left edge, so the width tells them apart: 30 mm
      // is 1710 twips and 40 mm is 2280.
      std::vector<const ar::TextItem*> fishLines, places, dates;
      for (const auto& t : page.texts) {
        // Skips the headings, which share left edge and width with the fields below them.
        if (t.box.top() < rowTop) continue;
        if (t.box.left() == r.leftMargin + fish->left && t.box.width() == fish->width) fishLines.push_back(&t);
        if (t.box.left() == r.leftMargin + place->left && t.box.width() == place->width) places.push_back(&t);
        if (t.box.left() == r.leftMargin + date->left && t.box.width() == date->width) dates.push_back(&t);
      }
      ASSERT_EQ(places.size(), 2u);
      ASSERT_EQ(dates.size(), 2u);
      // The grown text has four lines in each of two rows, each line a text item of its own; the
      // plain one has a single item for each row.
      ASSERT_EQ(fishLines.size(), c.grows ? 8u : 2u);
      const double rowHeight = places[1]->box.top() - rowTop;  // Location never moves in its row
      EXPECT_EQ(places[0]->box.top(), rowTop);
      EXPECT_EQ(fishLines[0]->box.top(), rowTop);
      const double fishBottom = fishLines[0]->box.bottom();
      if (c.grows) {
        // The box is that of the whole field, not of one line, so the first item already gives the
        // bottom of all four lines.
        EXPECT_GT(fishBottom, rowTop + 285 + 2 * fishLines[0]->lineHeight);
        EXPECT_GE(dates[0]->box.top(), fishBottom);
        // Start Date moves down by exactly what the species field grew, which keeps the template
        // gap of 399 - 285 = 114 twips between them.
        EXPECT_EQ(dates[0]->box.top() - (rowTop + 399), fishBottom - (rowTop + 285));
        EXPECT_GT(rowHeight, 714);
      } else {
        EXPECT_EQ(fishBottom, rowTop + 285);
        EXPECT_EQ(dates[0]->box.top(), rowTop + 399);
        EXPECT_EQ(rowHeight, 714);
      }
      // Without growth this is 399 + 285 = 684 against 714 - 12 = 702, so the date ends just above
      // the separator.
      EXPECT_LE(dates[0]->box.bottom(), rowTop + rowHeight - 12);
      ASSERT_EQ(page.lines.size(), 2u);
      EXPECT_DOUBLE_EQ(page.lines[0].a.y(), rowTop + rowHeight - 12);
      // Both entries have the same species text, so their rows are equally high and the second
      // line lies exactly one row further down.
      EXPECT_DOUBLE_EQ(page.lines[1].a.y(), rowTop + 2 * rowHeight - 12);
    });
    CreateReport(nullptr, {28, 5, 1}, d.fields, 0, false);
    EXPECT_EQ(cap.calls, 1);
    EXPECT_TRUE(TestHost().messages.empty());
  }
}

TEST(LogReport, ManyRowsPaginateKeepingRowsWholeWithPageNumbers) {
  QByteArray entries;
  for (int i = 1; i <= 100; ++i)
    entries += EntryXml(i, {{entry::kStartDate, QString("2020-01-%1").arg(i, 3, 10, QChar('0'))}, {entry::kLocNo, "1"}});
  ReportDir d(entries, Locations());
  PreviewCapture cap([&](ar::ReportPreview& p) {
    ar::Report& r = p.report();
    // The first page is ready before the last is made.
    EXPECT_GE(r.ReadyPages(), 1);
    // The preview opens while the layout still runs, so page totals may be used just after
    // RunToEnd.
    EXPECT_FALSE(r.Finished());
    p.RunToEnd();
    ASSERT_GT(r.PageCount(), 2);
    const double bottom = r.PaperSize().height() - r.bottomMargin;
    int rows = 0;
    for (int i = 0; i < r.PageCount(); ++i) {
      const ar::Page& page = r.Pages()[static_cast<size_t>(i)];
      // The line plus 12 is the bottom of its row. If it is within the margin on every page, no
      // row was cut by a page end.
      for (const auto& l : page.lines) EXPECT_LE(l.a.y() + 12, bottom);
      rows += static_cast<int>(page.lines.size());
      QStringList header;
      for (const auto& t : page.texts)
        if (t.box.top() == r.topMargin + 397) header << ar::ItemText(t, r.PageCount());
      EXPECT_TRUE(header.contains(QString("Page %1 of %2").arg(i + 1).arg(r.PageCount()))) << header.join('|').toStdString();
    }
    // Each row has one separator, so the sum over all pages shows that no entry was lost or
    // printed twice at a page break.
    EXPECT_EQ(rows, 100);
    // ShowPage counts from 0, while the text shown to the user counts from 1.
    p.ShowPage(r.PageCount() - 1);
    EXPECT_EQ(p.PageText(), QString("Page %1 of %1").arg(r.PageCount()));
  });
  CreateReport(nullptr, {1}, d.fields, 0, false);
  EXPECT_EQ(cap.calls, 1);
}

TEST(LogReport, BadFieldDefinitionsFailTheBuildAndShowNothing) {
  struct Case {
    int position;
    const char* value;
    bool fails;
  };
  // The width limit comes from the size in twips: 575 * 57 = 32775 is more than 32767, the largest
  // signed 16-bit number, while 574 * 57 = 32718 still fits. A font size of 0 is a number but is
  // refused as well.
  const Case cases[] = {{field::kFieldWidth, "abc", true},  {field::kFieldWidth, "575", true},
                        {field::kFieldWidth, "574", false}, {field::kFieldFontSize, "big", true},
                        {field::kFieldFontSize, "0", true}, {field::kFieldGrow, "x", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ReportDir d(Entries(), Locations());
    d.SetFieldText(1, c.position, c.value);
    PreviewCapture cap([](ar::ReportPreview&) {});
    CreateReport(nullptr, {1}, d.fields, 0, false);
    // A bad definition must stop the build before a preview opens, with exactly one message that
    // names the place of the error.
    EXPECT_EQ(cap.calls, c.fails ? 0 : 1);
    ASSERT_EQ(TestHost().messages.size(), c.fails ? 1u : 0u);
    if (c.fails) {
      EXPECT_EQ(TestHost().messages[0].title, "Nembo Error");
      EXPECT_TRUE(TestHost().messages[0].text.contains("fRptLog")) << TestHost().messages[0].text.toStdString();
      EXPECT_TRUE(TestHost().messages[0].text.contains("CreateReport"));
    }
  }
  // No columns: no report and no message.
  ReportDir d(Entries(), Locations());
  PreviewCapture cap([](ar::ReportPreview&) {});
  CreateReport(nullptr, {}, d.fields, 0, false);
  EXPECT_EQ(cap.calls, 0);
  EXPECT_TRUE(TestHost().messages.empty());
}

// 33000 rows are more than a signed 16-bit counter can hold (32767). The report is built by hand
// with one bound field, without CreateReport or a preview, and laid out in one go.
TEST(LogReport, PrintsMoreRowsThanASixteenBitCount) {
  // Short records are enough: only the number and the first column are read.
  QByteArray entries;
  // All records but the last have an empty date. An ascending sort puts empty texts first, so
  // "last" stays at the end.
  for (int i = 1; i < 33000; ++i) entries += "<nembo><n>" + QByteArray::number(i) + "</n><d/></nembo>";
  ReportDir d(entries + "<nembo><n>33000</n><d>last</d></nembo>", Locations());
  arLogList r;
  // The query goes through the global gSQL, so the ReportDir with the data has to exist first. The
  // result is optional and must be checked before it is moved into the report.
  std::optional<ReportDataTable> rows = gSQL.ReportLogData("StartDate", "1", 0);
  ASSERT_TRUE(rows);
  r.rows = std::move(*rows);
  r.AddField("StartDate");
  ar::Control& f = r.detail.Add(ar::Kind::Field, "fldStartDate");
  f.dataField = "StartDate";
  f.width = 1000;
  f.height = 285;
  r.RunToEnd();
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.RowsPrinted(), 33000);
  // The page footer has no controls, so the last text of the last page comes from the last row.
  // Finding "last" shows that the run reached the final record.
  EXPECT_EQ(r.Pages().back().texts.back().text, "last");
}

TEST(LogReport, HeadingsTallerThanThePageAreRefusedWithAMessage) {
  QByteArray entries;
  for (int i = 1; i <= 30; ++i) entries += EntryXml(i, {{entry::kStartDate, "2020-01-01"}, {entry::kLocNo, "1"}});
  ReportDir d(entries, Locations());
  QList<int> all;
  for (int k = 1; k <= 36; ++k) {
    // 240 mm is 13680 of the 13860 twips of a line, so no second column fits beside it.
    d.SetFieldText(k, field::kFieldWidth, "240");  // one column to a line: 36 lines of headings
    all << k;
  }
  // Kept for the comparison below, as the orientation has to be restored even when no preview
  // opens.
  const int orientation = ar::PrinterOrientation();
  PreviewCapture cap([](ar::ReportPreview&) {});
  CreateReport(nullptr, all, d.fields, 0, false);
  EXPECT_EQ(cap.calls, 0);  // no preview of pages without entries
  ASSERT_EQ(TestHost().messages.size(), 1u);
  const MessageCall& m = TestHost().messages[0];
  EXPECT_EQ(m.title, "Nembo Fish Log Entry Listing");
  // 36 lines make a heading of 1095 + 35 * 399 = 15060 twips and a row of 315 + 35 * 399 = 14280,
  // together 29340. The message converts with 1440 twips to 25.4 mm, which gives 517.5, rounded to
  // 518; dividing by the layout's 57 would give 515.
  EXPECT_EQ(m.text,
            "This report cannot be laid out: its page heading and one row take 518 mm, but a page has room for only "
            "185 mm, so no entries would be printed.\r\nChoose fewer columns, or make them narrower.");
  // The refusal is an answer to the user's choice and must not appear as a failed build, which has
  // this title.
  EXPECT_EQ(TestHost().CountTitled("Nembo Error"), 0);
  EXPECT_EQ(ar::PrinterOrientation(), orientation);  // report end still ran

  // The same columns at a width that shares lines fit, and print every entry.
  TestHost().Clear();
  // Four columns of 60 mm take 13680 twips, so 36 columns need 9 lines. Heading and row are then
  // 4287 + 3507 = 7794 twips, about 137 mm, and fit into the 185 mm.
  for (int k = 1; k <= 36; ++k) d.SetFieldText(k, field::kFieldWidth, "60");
  int rows = 0;
  // The first capture is still in scope; the new one has to receive the preview of the second run.
  PreviewCapture fits([&](ar::ReportPreview& p) {
    p.RunToEnd();
    rows = p.report().RowsPrinted();
  });
  CreateReport(nullptr, all, d.fields, 0, false);
  EXPECT_EQ(fits.calls, 1);
  EXPECT_EQ(rows, 30);
  EXPECT_TRUE(TestHost().messages.empty());
}
