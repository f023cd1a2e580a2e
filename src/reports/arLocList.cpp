/*
 * Builds and shows the printed listing of locations, one detail block for each record.
 * ShowLocationReport creates the report, fills locations from the store and passes it to
 * ar::ShowReport. The constructor lays out the controls from two tables and keeps pointers to the
 * three that change later. In the hooks, next_ is the row to fetch, OnFetchData copies that record
 * into the fields, and the two detail hooks set the access word and the separator line of the
 * block.
 */
#include "arLocList.h"

#include <memory>

#include "arLogList.h"
#include "common/mErrors.h"
#include "common/mMain.h"
#include "engine/ReportPreview.h"
#include "store/LocationLayout.h"
#include "mExport.h"
#include "store/cSQL.h"

namespace {
struct Spec {
  ar::Kind kind;
  const char* name;
  const char* text;  // caption, or the report field a field shows
  int l, t, w, h;
  const char* font;
  double size;
  bool bold;
  ar::HAlign align;
  ar::VAlign valign;
};
}  // namespace

arLocList::arLocList() {
  using ar::HAlign;
  using ar::Kind;
  using ar::VAlign;
  documentName = QStringLiteral("Nembo Locations Listing");
  moduleName = QStringLiteral("arLocList");
  // With both margins the listing takes 10770 + 2 * 560 = 11890 twips, 16 less than the A4 width,
  // so it fits across one page.
  printWidth = 10770;
  // A4 is 11906 twips wide: the listing's width leaves a little over 1 cm each side.
  leftMargin = rightMargin = 560;
  pageHeader.height = 990;
  // The lowest controls end at 624 + 226 = 850, which leaves 35 twips below the separator line.
  detail.height = 885;
  pageFooter.height = 0;

  const Spec header[] = {
      {Kind::Label, "Label1", "Nembo Fishing Log - Locations Listing", 850, 0, 5386, 454, "Verdana", 14.5, false, HAlign::Left, VAlign::Top},
      {Kind::Label, "lblPrinted", "Printed on ... at ...", 850, 397, 3119, 227, "Tahoma", 8.5, false, HAlign::Left, VAlign::Top},
      {Kind::Label, "Label2", "Location", 0, 737, 1701, 227, "Verdana", 8.5, true, HAlign::Left, VAlign::Top},
      {Kind::Label, "Label3", "Description", 3402, 737, 3288, 227, "Arial", 8.5, true, HAlign::Left, VAlign::Top},
      {Kind::Label, "Label4", "How To Get There", 7087, 737, 3458, 227, "Verdana", 8.5, true, HAlign::Left, VAlign::Top},
      {Kind::Label, "Label7", "Page", 9411, 0, 454, 283, "Tahoma", 8.5, false, HAlign::Right, VAlign::Middle},
      {Kind::Field, "txtPageNumber", "#", 9865, 0, 283, 283, "Tahoma", 8.5, false, HAlign::Center, VAlign::Middle},
      {Kind::Label, "Label8", "of", 10148, 0, 227, 283, "Tahoma", 8.5, false, HAlign::Center, VAlign::Middle},
      {Kind::Field, "txtPageCount", "##", 10375, 0, 283, 283, "Tahoma", 8.5, false, HAlign::Center, VAlign::Middle},
  };
  // The columns start at 0, 3402 and 7087, like their titles in the header. In the bottom row the
  // boxes from fldLatt on join up: 907 + 737 = 1644, + 680 = 2324, + 454 = 2778, + 624 = 3402,
  // where the description begins.
  const Spec body[] = {
      {Kind::Field, "fldLocName", "locname", 0, 0, 3402, 283, "Tahoma", 10, true, HAlign::Left, VAlign::Top},
      {Kind::Field, "fldDescription", "LocDescription", 3402, 0, 3685, 850, "Tahoma", 7, false, HAlign::Left, VAlign::Top},
      {Kind::Field, "fldDirections", "LocDirections", 7087, 0, 3685, 850, "Tahoma", 7, false, HAlign::Left, VAlign::Top},
      {Kind::Label, "Label6", "Accessible By:", 0, 340, 1304, 227, "Tahoma", 10, false, HAlign::Left, VAlign::Top},
      {Kind::Field, "fldAccess", "LocAccess", 1304, 340, 2098, 227, "Tahoma", 9, false, HAlign::Left, VAlign::Top},
      {Kind::Label, "Label9", "Latt/Long:", 0, 624, 964, 226, "Tahoma", 10, false, HAlign::Left, VAlign::Top},
      {Kind::Field, "fldLatt", "LocLatt", 907, 624, 737, 226, "Tahoma", 10, false, HAlign::Left, VAlign::Top},
      {Kind::Field, "fldLong", "LocLong", 1644, 624, 680, 226, "Tahoma", 10, false, HAlign::Left, VAlign::Top},
      {Kind::Label, "Label10", "GMT", 2324, 624, 454, 226, "Tahoma", 10, false, HAlign::Left, VAlign::Top},
      {Kind::Field, "fldGMT", "locGMT", 2778, 624, 624, 226, "Tahoma", 10, false, HAlign::Left, VAlign::Top},
  };
  // Only fields in the detail section are tied to data. The header's fields get their text as a
  // caption, because they show page numbers, chosen through summary further down.
  auto add = [](ar::Section& s, const Spec& sp) -> ar::Control& {
    ar::Control& c = s.Add(sp.kind, QString::fromLatin1(sp.name));
    if (sp.kind == Kind::Field && s.name() == QLatin1String("Detail"))
      c.dataField = QString::fromLatin1(sp.text);
    else
      c.caption = QString::fromLatin1(sp.text);
    c.left = sp.l;
    c.top = sp.t;
    c.width = sp.w;
    c.height = sp.h;
    c.font = ar::Font{QString::fromLatin1(sp.font), sp.size, sp.bold};
    c.alignment = sp.align;
    c.verticalAlignment = sp.valign;
    return c;
  };
  // The picture takes the left 850 twips, which is why the title and the print date start at 850.
  ar::Control& image = pageHeader.Add(Kind::Picture, QStringLiteral("Image1"));
  image.width = 850;
  image.height = 737;
  image.picture = ReportIcon();
  for (const Spec& sp : header) add(pageHeader, sp).wordWrap = false;
  lblPrinted = pageHeader.Find(QStringLiteral("lblPrinted"));
  pageHeader.Find(QStringLiteral("txtPageNumber"))->summary = ar::Summary::PageNumber;
  pageHeader.Find(QStringLiteral("txtPageCount"))->summary = ar::Summary::PageCount;
  for (const char* n : {"Label7", "txtPageNumber", "Label8", "txtPageCount"})
    pageHeader.Find(QString::fromLatin1(n))->pageNumbering = true;
  for (const char* n : {"Label2", "Label3", "Label4"}) pageHeader.Find(QString::fromLatin1(n))->heading = true;
  ar::Control& line1 = pageHeader.Add(Kind::Line, QStringLiteral("Line1"));
  line1.x1 = 0;
  line1.y1 = 964;
  line1.x2 = 10772;
  line1.y2 = 964;
  for (const Spec& sp : body) add(detail, sp);
  // The two text blocks keep their line breaks and grow with long texts.
  for (const char* n : {"fldDescription", "fldDirections"}) {
    ar::Control* c = detail.Find(QString::fromLatin1(n));
    c->multiLine = true;
    c->canGrow = true;
  }
  // Coordinates and offsets are printed whole, as stored, smaller when they are long.
  for (const char* n : {"fldLatt", "fldLong", "fldGMT"}) detail.Find(QString::fromLatin1(n))->shrinkToFit = true;
  fldAccess = detail.Find(QStringLiteral("fldAccess"));
  Line2 = &detail.Add(Kind::Line, QStringLiteral("Line2"));
  Line2->x1 = 0;
  Line2->y1 = 850;
  Line2->x2 = 10715;
  Line2->y2 = 850;
}

// Anything but empty, "0" and "1" reaches the last line, so "2" gives Land/Boat and so does an
// unexpected text.
QString arLocList::AccessWord(const QString& code) {
  if (code.isEmpty()) return QStringLiteral("Not Set");
  if (code == QLatin1String("0")) return QStringLiteral("Land");
  if (code == QLatin1String("1")) return QStringLiteral("Boat");
  return QStringLiteral("Land/Boat");
}

void arLocList::OnDataInitialize() {
  // The order here fixes the indexes 0 to 6 that OnFetchData writes to, so a name inserted in the
  // middle shifts the numbers there.
  for (const char* n : {"LocName", "LocDescription", "LocDirections", "LocAccess", "LocLatt", "LocLong", "LocGMT"})
    AddField(QString::fromLatin1(n));
  next_ = 0;
}

void arLocList::OnReportStart() {
  ar::SetPrinterOrientation(ar::kPortrait);
  // OnToolbarClick recognises the tools by these captions, so the strings must stay equal in both
  // places.
  InsertTool(3, QStringLiteral("&RTF Export"));
  InsertTool(4, QStringLiteral("&PDF Export"));
}

bool arLocList::OnRestartData() {
  next_ = 0;
  return true;
}

bool arLocList::OnSeekData(int row) {
  next_ = row;
  return true;
}

bool arLocList::OnFetchData() {
  // True means no more data. With two locations the calls return false, false, true; with none the
  // first call returns true and the fields are not touched.
  if (next_ >= static_cast<int>(locations.size())) return true;
  const pugi::xml_node rec = locations[static_cast<size_t>(next_)];
  FieldAt(0).value = Field(rec, loc::kLocName);
  FieldAt(1).value = CLToCrLf(Field(rec, loc::kLocDescription));
  FieldAt(2).value = CLToCrLf(Field(rec, loc::kLocDirections));
  FieldAt(3).value = Field(rec, loc::kLocAccess);
  FieldAt(4).value = Field(rec, loc::kLocLatt);
  FieldAt(5).value = Field(rec, loc::kLocLong);
  FieldAt(6).value = Field(rec, loc::kLocGMT);
  ++next_;
  return false;
}

// Puts the word in place of the code in the same caption, so it must start from a fresh code: run
// again on "Land" it would give "Land/Boat".
void arLocList::OnDetailFormat() { fldAccess->caption = AccessWord(fldAccess->caption); }

// A block of the normal height 885 puts the line at 850; one grown to 1285 puts it at 1250.
void arLocList::OnDetailBeforePrint() {
  // The separator stays under the block when a long description makes it taller.
  Line2->y1 = Line2->y2 = detail.currentHeight - (885 - 850);
}

void arLocList::OnToolbarClick(const ar::Tool& tool) {
  if (tool.caption == QLatin1String("&RTF Export"))
    RTFExport(*this);
  else if (tool.caption == QLatin1String("&PDF Export"))
    PDFExport(*this);
}

void ShowLocationReport(QWidget* owner) {
  auto report = std::make_unique<arLocList>();
  // A failed load ends here without a window, while an empty list with result 0 still goes on to
  // ShowReport.
  if (gSQL.LocationList(report->locations) != 0) return;
  report->lblPrinted->caption = PrintedOnText();
  ar::ShowReport(*report, owner);
}
