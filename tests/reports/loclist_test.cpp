/*
 * Runs the locations listing through the preview and compares the pages it lays out, measured in
 * twips, with the stored locations. ShowLocationReport opens the preview, where the PreviewCapture
 * lambda runs; it calls p.RunToEnd() before it looks at rows or pages, so that the report is
 * complete. The printer orientation is shared state that outlives a report, which is why the first
 * test sets it beforehand. One test looks only at the template of an arLocList, and the last one
 * breaks the data file to see that no preview opens.
 */
#include <QPushButton>
#include <QTest>
#include <tuple>

#include "ReportFixture.h"
#include "locations/fLocs.h"
#include "reports/arLocList.h"

namespace {

// The lines of the detail field at left and width, in every block of the first page, in order.
QStringList BlockTexts(const ar::Report& r, double left, double width) {
  const ar::Page& page = r.Pages()[0];
  // The blocks start below the page heading, so this limit leaves the heading's texts out.
  const double top = r.topMargin + r.pageHeader.height;
  QStringList out;
  // Left and width together pick out one field, such as 1304 and 2098 for the access words. A
  // field printed on several lines gives one item for each line, and an empty field gives none.
  for (const auto& t : page.texts)
    if (t.box.left() == r.leftMargin + left && t.box.width() == width && t.box.top() >= top) out << t.text;
  return out;
}

}  // namespace

// The five locations differ in their access value: 0 prints as Land, 1 as Boat, 2 as Land/Boat, an
// empty value as Not Set, and the word "boat" as Land/Boat.
TEST(LocationReport, BlocksShowTheStoredValuesAccessWordsAndLines) {
  ReportDir d("", LocationXml(1, "Breakwall", "Left at the lights~CL~Park by the pool", "Rocks~CL~Deep water", "0",
                              "-33.123456", "151.25", "10") +
                      LocationXml(2, "Creek", "", "Sandy", "1") + LocationXml(3, "Point", "", "", "2") +
                      LocationXml(4, "Bay", "", "", "") + LocationXml(5, "Reef", "", "", "boat"));
  // Set to the opposite of what is expected, so that portrait below is the listing's own doing.
  ar::SetPrinterOrientation(ar::kLandscape);
  PreviewCapture cap([&](ar::ReportPreview& p) {
    ar::Report& r = p.report();
    EXPECT_EQ(r.documentName, "Nembo Locations Listing");
    EXPECT_EQ(r.printWidth, 10770);
    EXPECT_EQ(r.pageOrientation(), ar::kPortrait);
    EXPECT_EQ(r.pageHeader.height, 990);
    EXPECT_EQ(r.detail.height, 885);
    // The page fits A4 portrait.
    EXPECT_LE(r.leftMargin + r.printWidth + r.rightMargin, r.PaperSize().width());
    ASSERT_GE(r.Tools().size(), 5u);
    EXPECT_EQ(r.Tools()[3].caption, "&RTF Export");
    EXPECT_EQ(r.Tools()[4].caption, "&PDF Export");
    QStringList fields;
    for (int i = 0; i < r.FieldCount(); ++i) fields << r.FieldAt(i).name;
    // The template spells some of these differently, such as "locname" and "locGMT", and still
    // prints their values, so names are matched without regard to case.
    EXPECT_EQ(fields, QStringList({"LocName", "LocDescription", "LocDirections", "LocAccess", "LocLatt", "LocLong",
                                   "LocGMT"}));
    p.RunToEnd();
    ASSERT_EQ(r.RowsPrinted(), 5);
    EXPECT_EQ(BlockTexts(r, 0, 3402), QStringList({"Breakwall", "Creek", "Point", "Bay", "Reef"}));
    EXPECT_EQ(BlockTexts(r, 1304, 2098), QStringList({"Land", "Boat", "Land/Boat", "Not Set", "Land/Boat"}));
    // Multi-line blocks keep their lines, in the 7-point font.
    EXPECT_EQ(BlockTexts(r, 3402, 3685), QStringList({"Rocks", "Deep water", "Sandy"}));
    // The four locations without directions add nothing, which leaves the two lines of the first
    // block.
    EXPECT_EQ(BlockTexts(r, 7087, 3685), QStringList({"Left at the lights", "Park by the pool"}));
    // Coordinates exactly as stored.
    EXPECT_EQ(BlockTexts(r, 907, 737).value(0), "-33.123456");
    // value(0) is the first block's text; if there were none it would be an empty string and the
    // check would fail without a crash.
    EXPECT_EQ(BlockTexts(r, 1644, 680).value(0), "151.25");
    EXPECT_EQ(BlockTexts(r, 2778, 624).value(0), "10");
    for (const auto& t : r.Pages()[0].texts)
      if (t.text == "Rocks") {
        EXPECT_EQ(t.font.size, 7);
      }
    // The heading rule, then one separator 850 twips into each block.
    const auto& lines = r.Pages()[0].lines;
    // One heading rule and five separators. The loop below uses indexes up to 5, so the count has
    // to be settled first.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_DOUBLE_EQ(lines[0].a.y(), r.topMargin + 964);
    const double first = r.topMargin + 990;
    // Blocks stay 885 high as long as nothing grows, so the third separator lies at first + 2 *
    // 885 + 850 = first + 2620.
    for (int i = 1; i <= 5; ++i) EXPECT_DOUBLE_EQ(lines[static_cast<size_t>(i)].a.y(), first + (i - 1) * 885 + 850);
  });
  ShowLocationReport(nullptr);
  EXPECT_EQ(cap.calls, 1);
  EXPECT_TRUE(TestHost().messages.empty());
  // The listing leaves the printer in portrait.
  EXPECT_EQ(ar::PrinterOrientation(), ar::kPortrait);
}

TEST(LocationReport, NoLocationsGivesTheHeaderOnly) {
  ReportDir d("", "");
  PreviewCapture cap([&](ar::ReportPreview& p) {
    ar::Report& r = p.report();
    p.RunToEnd();
    EXPECT_EQ(r.RowsPrinted(), 0);
    // Without rows there is still one page, which carries the heading and its page number.
    ASSERT_EQ(r.PageCount(), 1);
    EXPECT_EQ(r.Pages()[0].lines.size(), 1u);  // the heading rule
    QStringList texts;
    for (const auto& t : r.Pages()[0].texts) texts << ar::ItemText(t, 1);
    EXPECT_TRUE(texts.contains("Nembo Fishing Log - Locations Listing"));
    EXPECT_TRUE(texts.contains("How To Get There"));
    EXPECT_EQ(p.PageText(), "Page 1 of 1");
  });
  ShowLocationReport(nullptr);
  EXPECT_EQ(cap.calls, 1);
}

TEST(LocationReport, LongDescriptionGrowsTheBlockAndTheSeparatorFollows) {
  QString longText;
  // Each line ends in a break, the last one too, yet 12 texts are expected below: the empty line
  // after the final break prints nothing.
  for (int i = 0; i < 12; ++i) longText += QString("line %1~CL~").arg(i);
  ReportDir d("", LocationXml(1, "Breakwall", "", longText, "0") + LocationXml(2, "Creek", "", "", "1"));
  PreviewCapture cap([&](ar::ReportPreview& p) {
    ar::Report& r = p.report();
    p.RunToEnd();
    const auto& lines = r.Pages()[0].lines;
    ASSERT_EQ(lines.size(), 3u);
    const double first = r.topMargin + 990;
    // In a block that does not grow the separator would lie at exactly 850.
    EXPECT_GT(lines[1].a.y(), first + 850);
    // The second block starts below the first block's separator.
    double creekTop = 0;
    for (const auto& t : r.Pages()[0].texts)
      if (t.text == "Creek") creekTop = t.box.top();
    // 35 is the space the template leaves under the separator, 885 - 850; it is kept when the
    // block grows.
    EXPECT_EQ(creekTop, lines[1].a.y() + 35);
    const QStringList block = BlockTexts(r, 3402, 3685);
    ASSERT_EQ(block.size(), 12);
    EXPECT_EQ(block.last(), "line 11");
  });
  ShowLocationReport(nullptr);
  EXPECT_EQ(cap.calls, 1);
}

TEST(LocationReport, LocationWindowPrintShowsTheListingOverIt) {
  ReportDir d("", LocationXml(1, "Breakwall", "", "", "0"));
  fLocs w;
  // The window prints through this hook and hands itself over as the parent, which the capture
  // reads back from the preview.
  w.printListing = ShowLocationReport;
  QWidget* owner = nullptr;
  // -1 cannot be a row count, so a capture that did not run shows up in the final check.
  int rows = -1;
  PreviewCapture cap([&](ar::ReportPreview& p) {
    owner = p.parentWidget();
    p.RunToEnd();
    rows = p.report().RowsPrinted();
  });
  QTest::mouseClick(w.cmdPrint, Qt::LeftButton);
  EXPECT_EQ(cap.calls, 1);
  EXPECT_EQ(owner, &w);
  EXPECT_EQ(rows, 1);
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST(LocationReport, TemplateHasItsLayout) {
  using ar::HAlign;
  using ar::Kind;
  using ar::VAlign;
  // Made directly, without data or preview, so the values below are those of the template before a
  // location is read.
  arLocList r;
  EXPECT_EQ(r.documentName, "Nembo Locations Listing");
  EXPECT_EQ(r.printWidth, 10770);
  EXPECT_EQ(r.pageHeader.height, 990);
  EXPECT_EQ(r.detail.height, 885);
  EXPECT_EQ(r.pageFooter.height, 0);
  EXPECT_TRUE(r.pageFooter.controls().empty());
  const HAlign L = HAlign::Left, R = HAlign::Right, C = HAlign::Center;
  const VAlign T = VAlign::Top, M = VAlign::Middle;
  // The last four numbers are left, top, width and height. The parts of the page number touch one
  // another: 9411 + 454 = 9865, + 283 = 10148, + 227 = 10375. The column titles end at 737 + 227 =
  // 964, just where Line1 lies.
  ExpectControls(r.pageHeader,
                 {{Kind::Picture, "Image1", "", "", 0, false, L, T, 0, 0, 850, 737},
                  {Kind::Label, "Label1", "Nembo Fishing Log - Locations Listing", "Verdana", 14.5, false, L, T, 850, 0,
                   5386, 454},
                  {Kind::Label, "lblPrinted", "Printed on ... at ...", "Tahoma", 8.5, false, L, T, 850, 397, 3119, 227},
                  {Kind::Label, "Label2", "Location", "Verdana", 8.5, true, L, T, 0, 737, 1701, 227},
                  {Kind::Label, "Label3", "Description", "Arial", 8.5, true, L, T, 3402, 737, 3288, 227},
                  {Kind::Label, "Label4", "How To Get There", "Verdana", 8.5, true, L, T, 7087, 737, 3458, 227},
                  {Kind::Label, "Label7", "Page", "Tahoma", 8.5, false, R, M, 9411, 0, 454, 283},
                  {Kind::Field, "txtPageNumber", "#", "Tahoma", 8.5, false, C, M, 9865, 0, 283, 283},
                  {Kind::Label, "Label8", "of", "Tahoma", 8.5, false, C, M, 10148, 0, 227, 283},
                  {Kind::Field, "txtPageCount", "##", "Tahoma", 8.5, false, C, M, 10375, 0, 283, 283}});
  EXPECT_EQ(r.pageHeader.Find("txtPageNumber")->summary, ar::Summary::PageNumber);
  EXPECT_EQ(r.pageHeader.Find("txtPageCount")->summary, ar::Summary::PageCount);
  // The coordinates end at 624 + 226 = 850, as do the two text columns, so Line2 at 850 closes the
  // block.
  ExpectControls(r.detail,
                 {{Kind::Field, "fldLocName", "locname", "Tahoma", 10, true, L, T, 0, 0, 3402, 283},
                  {Kind::Field, "fldDescription", "LocDescription", "Tahoma", 7, false, L, T, 3402, 0, 3685, 850},
                  {Kind::Field, "fldDirections", "LocDirections", "Tahoma", 7, false, L, T, 7087, 0, 3685, 850},
                  {Kind::Label, "Label6", "Accessible By:", "Tahoma", 10, false, L, T, 0, 340, 1304, 227},
                  {Kind::Field, "fldAccess", "LocAccess", "Tahoma", 9, false, L, T, 1304, 340, 2098, 227},
                  {Kind::Label, "Label9", "Latt/Long:", "Tahoma", 10, false, L, T, 0, 624, 964, 226},
                  {Kind::Field, "fldLatt", "LocLatt", "Tahoma", 10, false, L, T, 907, 624, 737, 226},
                  {Kind::Field, "fldLong", "LocLong", "Tahoma", 10, false, L, T, 1644, 624, 680, 226},
                  {Kind::Label, "Label10", "GMT", "Tahoma", 10, false, L, T, 2324, 624, 454, 226},
                  {Kind::Field, "fldGMT", "locGMT", "Tahoma", 10, false, L, T, 2778, 624, 624, 226}});
  // Lines have two end points instead of a box, so they are checked apart from the other controls.
  const struct {
    ar::Section& section;
    const char* name;
    int x1, y1, x2, y2;
  } lines[] = {{r.pageHeader, "Line1", 0, 964, 10772, 964}, {r.detail, "Line2", 0, 850, 10715, 850}};
  for (const auto& l : lines) {
    SCOPED_TRACE(l.name);
    const ar::Control* c = l.section.Find(l.name);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->kind, Kind::Line);
    EXPECT_EQ(std::make_tuple(c->x1, c->y1, c->x2, c->y2), std::make_tuple(l.x1, l.y1, l.x2, l.y2));
  }
  // The ten controls listed above and the line; the count makes an unexpected extra control fail.
  EXPECT_EQ(r.pageHeader.controls().size(), 11u);
  EXPECT_EQ(r.detail.controls().size(), 11u);
}

TEST(LocationReport, UnreadableLocationFileShowsNoReport) {
  TestDir dir;
  // The order matters: the copy would replace the broken file if it came later, and the store has
  // to start with the broken file in place.
  dir.CopyData();
  dir.Write("location.xml", "<data><location>");  // does not parse: no location container
  ASSERT_EQ(dir.InitStore(), 0);
  PreviewCapture cap([](ar::ReportPreview&) {});
  ShowLocationReport(nullptr);
  // A list that cannot be read opens no preview, unlike an empty list, which gives a page with the
  // heading.
  EXPECT_EQ(cap.calls, 0);
  ASSERT_EQ(TestHost().messages.size(), 1u);  // the store's own report, nothing more
  EXPECT_TRUE(TestHost().messages[0].text.startsWith("An error has occurred in Nembo in cSQL.LocationList"))
      << TestHost().messages[0].text.toStdString();
}
