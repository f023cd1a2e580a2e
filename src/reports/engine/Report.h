#pragma once
// The report engine's page model: a report template (sections of controls, report fields,
// toolbar tools), its events, and the pages it produces. Geometry is in twips
// (1440 to the inch); fonts are in points. No widgets here: the preview lives in ReportPreview.
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ar {

inline constexpr double kTwipsPerInch = 1440.0;

enum class Kind { Label, Field, Line, Picture };
enum class HAlign { Left, Right, Center };
enum class VAlign { Top, Middle, Bottom };
// A field that shows the page number or the page count instead of a report field.
enum class Summary { None, PageNumber, PageCount };
// Values of the printer orientation setting.
enum Orientation : int { kPortrait = 1, kLandscape = 2 };

struct Font {
  QString name = QStringLiteral("Arial");
  double size = 10.0;
  bool bold = false;
};
inline bool SameFont(const Font& a, const Font& b) { return a.size == b.size && a.bold == b.bold && a.name == b.name; }

struct Control {
  Kind kind = Kind::Label;
  QString name;
  QString caption;    // a label's text; a field's design text until data replaces it
  QString dataField;  // the report field a field shows (matched without regard to case)
  Summary summary = Summary::None;
  int left = 0, top = 0, width = 0, height = 0;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a line's end points
  HAlign alignment = HAlign::Left;
  VAlign verticalAlignment = VAlign::Top;
  Font font;
  bool canGrow = false;   // the control (and its section) grows to its wrapped text
  bool multiLine = true;  // line breaks in the text start new lines
  bool wordWrap = true;   // false: one line per paragraph, never cut at the box's edge
  bool shrinkToFit = false;  // a line wider than the box is drawn smaller (down to half size)
  bool visible = true;
  // A column heading: word processors repeat it above the rows on every page.
  bool heading = false;
  // Part of the page numbering ("Page", the number, "of", the count): the parts are set as
  // one line sized to its text, centred where they stand, with the count only once known.
  bool pageNumbering = false;
  QImage picture;
};

class Section {
 public:
  explicit Section(QString name) : name_(std::move(name)) {}
  const QString& name() const { return name_; }
  int height = 0;
  // The height of the section as formatted for the row being printed (design height
  // plus growth); valid from detail format on.
  int currentHeight = 0;

  Control& Add(Kind kind, const QString& name);
  Control* Find(const QString& name);  // by name, without regard to case
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

 private:
  QString name_;
  std::vector<std::unique_ptr<Control>> controls_;
};

struct ReportField {
  QString name;
  QString value;
};

struct Tool {
  int id = 0;
  QString caption;
  bool engine = false;  // handled by the preview itself
};
// The preview's own tools.
enum EngineTool : int { kToolPrint = 1, kToolPrevious, kToolNext, kToolZoomIn, kToolZoomOut };

// One line of text on a page, placed at its baseline.
struct TextItem {
  QPointF origin;   // baseline start, twips from the paper's top left corner
  QRectF box;       // the control's box on the page (used to align a page count)
  QString text;
  Font font;
  HAlign alignment = HAlign::Left;
  double width = 0;     // advance of the text
  double ascent = 0;
  double lineHeight = 0;
  // The text holds kCountMarker where the page count goes, known only at the end; until
  // then the text is cut short at countCut.
  bool pageCount = false;
  int countCut = 0;
};
inline constexpr QChar kCountMarker{0xFFFC};
struct LineItem {
  QPointF a, b;
};
struct ImageItem {
  QRectF rect;
  QImage image;
};
struct Page {
  std::vector<TextItem> texts;
  std::vector<LineItem> lines;
  std::vector<ImageItem> images;
};

class Report;

// The pages of a report. A report that can fetch its rows again from any row keeps only
// where each finished page begins and lays a page out again when it is wanted; any other
// keeps a finished page packed (its items serialised and compressed), a few bytes a row.
// The last few pages made again or unpacked are kept, so a reference stays good until
// four other pages have been asked for.
class PageList {
 public:
  size_t size() const { return closed_ + (open_ ? 1 : 0); }
  bool empty() const { return size() == 0; }
  const Page& operator[](size_t i) const;
  const Page& front() const { return (*this)[0]; }
  const Page& back() const { return (*this)[size() - 1]; }
  // Bytes held for the finished pages.
  size_t PackedBytes() const;
  // Finished pages are laid out again when wanted rather than kept.
  bool LaidOutAgain() const { return !starts_.empty(); }

  struct iterator {
    const PageList* list;
    size_t i;
    const Page& operator*() const { return (*list)[i]; }
    iterator& operator++() {
      ++i;
      return *this;
    }
    bool operator==(const iterator& o) const { return i == o.i; }
    bool operator!=(const iterator& o) const { return i != o.i; }
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

 private:
  friend class Report;
  // Where the row being printed when a page began had started: the row's number and the
  // layout's state before it.
  struct Start {
    int row = 0;
    double y = 0;
    int rowsOnPage = 0;
    bool pageOpen = false;
    int pageNumber = 0;
  };
  // Finishes the open page, if any, and starts a new one; start is kept for a report that
  // lays its pages out again, otherwise the finished page is packed.
  void Open(const Start* start);
  void Close();
  Page& Current() { return *open_; }

  Report* report_ = nullptr;
  size_t closed_ = 0;
  std::vector<Start> starts_;
  std::vector<QByteArray> packed_;
  std::vector<Font> fonts_;     // fonts of the packed items, by index
  std::vector<QImage> images_;  // pictures of the packed items, by index (shared, not copied)
  std::unique_ptr<Page> open_;
  struct Unpacked {
    size_t index;
    std::unique_ptr<Page> page;
  };
  mutable std::vector<Unpacked> unpacked_;  // most recent last
  const Page& Keep(size_t index, std::unique_ptr<Page> page) const;
};

// The printer orientation (kPortrait or kLandscape), one setting for the whole program.
int PrinterOrientation();
void SetPrinterOrientation(int orientation);

// The font drawn for a template's font. "Tahoma", "Verdana", "Georgia" and "Arial" become
// DejaVu and Liberation faces, so that measuring and drawing come out alike everywhere.
QFont MakeFont(const Font& f);

// Text measurement at 1440 dots per inch: one device unit is one twip.
struct Metrics {
  QFont font;
  QFontMetricsF fm;
  double ascent, lineSpacing;
  explicit Metrics(const Font& f);
  // Reports print the same texts row after row (dates, places, codes): each distinct text
  // is measured and wrapped once.
  double Advance(const QString& text) const;
  // The lines a paragraph wraps to at width.
  const std::vector<QString>& Wrapped(const QString& para, double width) const;
  // The glyphs of a line of text as drawing it would shape them, placed from the start of
  // its baseline at (0, 0).
  const QList<QGlyphRun>& Glyphs(const QString& text) const;
  void Forget() const;

 private:
  struct WrapKey {
    QString text;
    double width;
    bool operator==(const WrapKey& o) const { return width == o.width && text == o.text; }
    friend size_t qHash(const WrapKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.width); }
  };
  mutable QHash<QString, double> widths_;
  mutable QHash<WrapKey, std::vector<QString>> wraps_;
  mutable QHash<QString, QList<QGlyphRun>> glyphs_;
};
const Metrics& MetricsFor(const Font& f);
// Lets go of the measures, wraps and glyphs kept for every font (a report's end does).
void ForgetMeasures();
// The measuring device (a 1440 dpi image), for text layouts.
QPaintDevice* MeasureDevice();

class Report {
 public:
  Report();
  virtual ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  QString documentName;
  int printWidth = 10000;
  int leftMargin = 720, rightMargin = 720, topMargin = 720, bottomMargin = 720;
  // The module name under which failures of the event handlers are reported.
  QString moduleName = QStringLiteral("Report");

  Section pageHeader{QStringLiteral("PageHeader")};
  Section detail{QStringLiteral("Detail")};
  Section pageFooter{QStringLiteral("PageFooter")};
  Section* Sections(const QString& name);

  ReportField& AddField(const QString& name);
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  ReportField& FieldAt(int i) { return fields_.at(static_cast<size_t>(i)); }
  ReportField* FieldByName(const QString& name);

  // The preview toolbar's tools, in order; a report inserts its own at report start.
  std::vector<Tool>& Tools() { return tools_; }
  const Tool& InsertTool(int position, const QString& caption);

  // Page production. Start runs data initialise and report start; Step produces up to
  // maxRows detail rows and returns true once the report has ended (data exhausted,
  // cancelled or failed). Report end runs exactly once.
  void Start();
  bool Step(int maxRows);
  void RunToEnd();
  void Cancel();
  bool Started() const { return started_; }
  bool Finished() const { return finished_; }
  bool Failed() const { return failed_; }
  // Ended before its data did, at the user's word.
  bool Cancelled() const { return cancelled_; }
  // Every row is on the pages: the page count is the whole report's.
  bool Complete() const { return finished_ && !cancelled_ && !failed_; }
  int RowsPrinted() const { return rows_; }
  // Rows the report expects to print, for progress; -1 when unknown.
  virtual int ExpectedRows() const { return -1; }

  // Goes through the rows again from the first, each fetched and formatted as for a page
  // but placed on none; while row runs, the detail controls show that row. For writers
  // that lay out the rows themselves. False when the report cannot start its rows again
  // or an event failed (reported).
  bool EachRow(const std::function<void()>& row);

  const PageList& Pages() const { return pages_; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // Pages that are complete (the last one only once the report has ended).
  int ReadyPages() const;
  // The paper (A4) in the orientation the report's pages were made in.
  int pageOrientation() const { return pageOrientation_; }
  QSizeF PaperSize() const;  // twips

  // A tool that is not the engine's own was clicked.
  void ToolClick(const Tool& tool);

 protected:
  virtual void OnDataInitialize() {}
  virtual void OnReportStart() {}
  // Fill the report fields for the next row; return true when there are no more rows.
  virtual bool OnFetchData() = 0;
  // Makes the next fetch give the first row again; false when the report cannot.
  virtual bool OnRestartData() { return false; }
  // Makes the next fetch give row n (from 0) again; false when the report cannot. A report
  // that can keeps none of its finished pages: each is laid out again from its first row.
  virtual bool OnSeekData(int /*row*/) { return false; }
  virtual void OnDetailFormat() {}
  virtual void OnDetailBeforePrint() {}
  virtual void OnReportEnd() {}
  virtual void OnToolbarClick(const Tool&) {}

 private:
  template <class F>
  bool Event(const char* routine, F&& body);
  void End();
  void BindFields();
  void NewPage();
  void FinishPage();
  // Lays out a section's text controls (y relative to its top); sets its current height.
  void Format(Section& s, int pageNumber, std::vector<TextItem>& texts);
  // Places the formatted section at y on the current page.
  void Emit(Section& s, double y, std::vector<TextItem>& texts);
  // Places a detail row that is taller than the room on an empty page.
  void EmitSplit(std::vector<TextItem>& texts, double bottom);
  // Detail format of the row just fetched, for the page it would go on: alike whether the
  // page is made or made again.
  void FormatRow(std::vector<TextItem>& texts);
  // Places the formatted detail row, on a new page when it does not fit.
  void PrintRow(std::vector<TextItem>& texts);
  // Finished page index laid out again from where it began, the report's state kept.
  friend class PageList;
  std::unique_ptr<Page> LayOutAgain(size_t index);

  std::vector<ReportField> fields_;
  // Which report field each detail control showed, by the control's place in its section.
  struct Binding {
    const Control* control = nullptr;
    QString dataField;
    int field = -1;
    QString fieldName;
  };
  std::vector<Binding> bindings_;
  std::vector<Tool> tools_;
  PageList pages_;
  // A page header that leaves no room for a row is refused before any page is made.
  bool HeaderFits();
  void LayoutPageNumbering(const std::vector<Control*>& parts, int pageNumber, std::vector<TextItem>& texts);

  bool started_ = false, finished_ = false, failed_ = false, cancelled_ = false, pageOpen_ = false;
  int rows_ = 0, rowsOnPage_ = 0, nextToolId_ = 100;
  int pageNumber_ = 0;         // pages begun
  Page* target_ = nullptr;     // where laid-out items go; none for a page not wanted
  bool seekable_ = false, endedAtEof_ = false;
  PageList::Start rowStart_;   // where the row being printed began
  // While a page is laid out again: its number (from 1; 0 otherwise), where it goes, and
  // whether the page after it has begun.
  int againNumber_ = 0;
  Page* againPage_ = nullptr;
  bool againPast_ = false;
  int pageOrientation_ = kPortrait;
  double y_ = 0;
};

}  // namespace ar
