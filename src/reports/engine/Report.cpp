#include "Report.h"

#include <QHash>
#include <QTextLayout>
#include <QVarLengthArray>
#include <algorithm>
#include <climits>
#include <cstring>
#include <cmath>
#include <iterator>
#include <limits>

#include "common/Host.h"
#include "common/mErrors.h"

namespace ar {

namespace {
int gPrinterOrientation = kPortrait;

// A4, portrait, in twips.
constexpr double kA4Width = 210.0 / 25.4 * kTwipsPerInch;
constexpr double kA4Height = 297.0 / 25.4 * kTwipsPerInch;

// The fonts the templates name are replaced by faces every machine here has, with
// similar widths: Tahoma runs narrower than Verdana, so it gets the condensed face.
struct Substitute {
  const char* family;
  int stretch;
};
Substitute SubstituteFor(const QString& family) {
  static const QHash<QString, Substitute> table = {
      {QStringLiteral("tahoma"), {"DejaVu Sans", QFont::SemiCondensed}},
      {QStringLiteral("verdana"), {"DejaVu Sans", QFont::Unstretched}},
      {QStringLiteral("georgia"), {"DejaVu Serif", QFont::Unstretched}},
      {QStringLiteral("arial"), {"Liberation Sans", QFont::Unstretched}},
  };
  return table.value(family.toLower(), Substitute{nullptr, QFont::Unstretched});
}

// The paragraphs of a caption: a line break is CR LF, CR or LF; a control that is not
// multi-line shows them joined by spaces. Most captions are one paragraph: held in place.
using Paras = QVarLengthArray<QString, 4>;
Paras Paragraphs(const Control& c) {
  const QString& text = c.caption;
  Paras paras;
  qsizetype from = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text[i];
    if (ch != QLatin1Char('\n') && ch != QLatin1Char('\r')) continue;
    paras.append(text.mid(from, i - from));
    if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    from = i + 1;
  }
  if (paras.isEmpty()) {
    paras.append(text);
    return paras;
  }
  paras.append(text.mid(from));
  if (!c.multiLine) {
    QString joined = paras[0];
    for (qsizetype i = 1; i < paras.size(); ++i) joined += QLatin1Char(' ') + paras[i];
    paras.clear();
    paras.append(joined);
  }
  return paras;
}

// Splits a paragraph into the lines that fit the width.
std::vector<QString> Wrap(const Metrics& m, const QString& para, double width) {
  std::vector<QString> lines;
  QTextLayout tl(para, m.font, MeasureDevice());
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  tl.setTextOption(opt);
  tl.beginLayout();
  for (;;) {
    QTextLine l = tl.createLine();
    if (!l.isValid()) break;
    l.setLineWidth(width);
    QString piece = para.mid(l.textStart(), l.textLength());
    while (!piece.isEmpty() && piece.back().isSpace()) piece.chop(1);
    lines.push_back(piece);
  }
  tl.endLayout();
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// Enough distinct texts for the repeats of a long report, few enough to stay small.
constexpr qsizetype kCachedWidths = 20000;
constexpr qsizetype kCachedWraps = 4000;
constexpr qsizetype kCachedGlyphs = 20000;

// Lays out a text control moved down by dy; item y values are relative to the section's top.
// Returns the bottom of the control's box as formatted.
double LayoutControl(const Control& c, double dy, std::vector<TextItem>& out) {
  Font font = c.font;
  const Paras paras = Paragraphs(c);
  if (c.shrinkToFit && c.width > 0) {
    double widest = 0;
    for (const QString& para : paras) widest = std::max(widest, MetricsFor(font).Advance(para));
    // A little room to spare beside the neighbour; quarter points, so few sizes are measured.
    if (widest > c.width)
      font.size = std::max(c.font.size / 2, std::floor(c.font.size * c.width * 0.94 / widest * 4) / 4);
  }
  const Metrics& m = MetricsFor(font);
  QVarLengthArray<QString, 4> lines;
  // The advance of a line measured for the wrap check, so it is not measured again.
  QVarLengthArray<double, 4> widths;
  const double kUnmeasured = std::numeric_limits<double>::quiet_NaN();
  for (const QString& para : paras) {
    if (!c.wordWrap || c.width <= 0) {
      lines.push_back(para);
      continue;
    }
    const double advance = m.Advance(para);
    if (advance <= c.width) {
      while (widths.size() < lines.size()) widths.append(kUnmeasured);
      lines.push_back(para);
      widths.push_back(advance);
    } else {
      for (const QString& line : m.Wrapped(para, c.width)) lines.push_back(line);
    }
  }
  while (widths.size() < lines.size()) widths.append(kUnmeasured);
  if (!c.canGrow) {
    // What does not fit the box is not shown; the first line always is.
    const qsizetype fit = std::max<qsizetype>(1, static_cast<qsizetype>(std::floor(c.height / m.lineSpacing + 0.01)));
    if (lines.size() > fit) lines.resize(fit);
  }
  const double content = static_cast<double>(lines.size()) * m.lineSpacing;
  const double box = c.canGrow ? std::max<double>(c.height, std::ceil(content)) : c.height;
  double y0 = c.top + dy;
  // Smaller text keeps the baseline of its neighbours.
  if (font.size != c.font.size && c.verticalAlignment == VAlign::Top) y0 += MetricsFor(c.font).ascent - m.ascent;
  if (c.verticalAlignment == VAlign::Middle)
    y0 += (box - content) / 2;
  else if (c.verticalAlignment == VAlign::Bottom)
    y0 += box - content;
  const QRectF rect(c.left, c.top + dy, c.width, box);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].isEmpty() && c.summary != Summary::PageCount) continue;
    TextItem t;
    t.text = lines[i];
    t.font = font;
    t.alignment = c.alignment;
    t.box = rect;
    t.ascent = m.ascent;
    t.lineHeight = m.lineSpacing;
    t.pageCount = c.summary == Summary::PageCount;
    t.countCut = 0;
    t.width = std::isnan(widths[i]) ? m.Advance(t.text) : widths[i];
    double x = c.left;
    if (c.alignment == HAlign::Center)
      x += (c.width - t.width) / 2;
    else if (c.alignment == HAlign::Right)
      x += c.width - t.width;
    t.origin = QPointF(x, y0 + static_cast<double>(i) * m.lineSpacing + m.ascent);
    out.push_back(std::move(t));
  }
  return c.top + dy + box;
}
}  // namespace

namespace {
// The packed form: plain values written as they are in memory, so that an unpacked page
// is the very page that was laid out.
class Packer {
 public:
  template <class T>
  void Put(const T& v) {
    out_.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void Put(const QString& s) {
    Put(static_cast<int32_t>(s.size()));
    out_.append(reinterpret_cast<const char*>(s.constData()), s.size() * static_cast<qsizetype>(sizeof(QChar)));
  }
  void Put(const QPointF& p) {
    Put(p.x());
    Put(p.y());
  }
  void Put(const QRectF& r) {
    Put(r.x());
    Put(r.y());
    Put(r.width());
    Put(r.height());
  }
  QByteArray& bytes() { return out_; }

 private:
  QByteArray out_;
};

class Unpacker {
 public:
  explicit Unpacker(const QByteArray& in) : p_(in.constData()), end_(in.constData() + in.size()) {}
  template <class T>
  T Get() {
    T v{};
    if (end_ - p_ < static_cast<std::ptrdiff_t>(sizeof v)) throw RunError(ErrNo::Unexpected, QStringLiteral("packed page"));
    std::memcpy(&v, p_, sizeof v);
    p_ += sizeof v;
    return v;
  }
  QString String() {
    const auto n = Get<int32_t>();
    if (n < 0 || end_ - p_ < static_cast<std::ptrdiff_t>(n * sizeof(QChar)))
      throw RunError(ErrNo::Unexpected, QStringLiteral("packed page"));
    QString s(reinterpret_cast<const QChar*>(p_), n);
    p_ += n * sizeof(QChar);
    return s;
  }
  QPointF Point() {
    const double x = Get<double>();
    return {x, Get<double>()};
  }
  QRectF Rect() {
    const double x = Get<double>(), y = Get<double>(), w = Get<double>();
    return {x, y, w, Get<double>()};
  }

 private:
  const char* p_;
  const char* end_;
};
}  // namespace

void PageList::Open(const Start* start) {
  Close();
  if (start) starts_.push_back(*start);
  open_ = std::make_unique<Page>();
}

void PageList::Close() {
  if (!open_) return;
  ++closed_;
  if (closed_ <= starts_.size()) {
    // Laid out again when wanted.
    open_.reset();
    return;
  }
  const Page& page = *open_;
  Packer p;
  p.Put(static_cast<uint32_t>(page.texts.size()));
  for (const TextItem& t : page.texts) {
    // A report uses a handful of fonts.
    uint16_t f = 0;
    while (f < fonts_.size() && !SameFont(fonts_[f], t.font)) ++f;
    if (f == fonts_.size()) fonts_.push_back(t.font);
    p.Put(f);
    p.Put(t.origin);
    p.Put(t.box);
    p.Put(t.text);
    p.Put(static_cast<uint8_t>(t.alignment));
    p.Put(t.width);
    p.Put(t.ascent);
    p.Put(t.lineHeight);
    p.Put(static_cast<uint8_t>(t.pageCount));
    p.Put(static_cast<int32_t>(t.countCut));
  }
  p.Put(static_cast<uint32_t>(page.lines.size()));
  for (const LineItem& l : page.lines) {
    p.Put(l.a);
    p.Put(l.b);
  }
  p.Put(static_cast<uint32_t>(page.images.size()));
  for (const ImageItem& im : page.images) {
    p.Put(im.rect);
    p.Put(static_cast<uint32_t>(images_.size()));
    images_.push_back(im.image);
  }
  // Fast compression: pages repeat their fonts, boxes and words. qCompress leaves room for
  // the worst case, the whole unpacked size: give it back.
  QByteArray packed = qCompress(p.bytes(), 1);
  packed.squeeze();
  packed_.push_back(std::move(packed));
  open_.reset();
}

size_t PageList::PackedBytes() const {
  size_t n = starts_.size() * sizeof(Start);
  for (const QByteArray& b : packed_) n += static_cast<size_t>(b.size());
  return n;
}

const Page& PageList::operator[](size_t i) const {
  if (i >= size()) throw RunError(ErrNo::InvalidArgument, QStringLiteral("page %1").arg(i + 1));
  if (i == closed_) return *open_;
  for (const Unpacked& k : unpacked_)
    if (k.index == i) return *k.page;
  if (i < starts_.size()) return Keep(i, report_->LayOutAgain(i));
  auto unpacked = std::make_unique<Page>();
  Page& page = *unpacked;
  const QByteArray bytes = qUncompress(packed_[i]);
  Unpacker u(bytes);
  page.texts.resize(u.Get<uint32_t>());
  for (TextItem& t : page.texts) {
    const auto f = u.Get<uint16_t>();
    if (f >= fonts_.size()) throw RunError(ErrNo::Unexpected, QStringLiteral("packed page"));
    t.font = fonts_[f];
    t.origin = u.Point();
    t.box = u.Rect();
    t.text = u.String();
    t.alignment = static_cast<HAlign>(u.Get<uint8_t>());
    t.width = u.Get<double>();
    t.ascent = u.Get<double>();
    t.lineHeight = u.Get<double>();
    t.pageCount = u.Get<uint8_t>() != 0;
    t.countCut = u.Get<int32_t>();
  }
  page.lines.resize(u.Get<uint32_t>());
  for (LineItem& l : page.lines) {
    l.a = u.Point();
    l.b = u.Point();
  }
  page.images.resize(u.Get<uint32_t>());
  for (ImageItem& im : page.images) {
    im.rect = u.Rect();
    const auto k = u.Get<uint32_t>();
    if (k >= images_.size()) throw RunError(ErrNo::Unexpected, QStringLiteral("packed page"));
    im.image = images_[k];
  }
  return Keep(i, std::move(unpacked));
}

const Page& PageList::Keep(size_t index, std::unique_ptr<Page> page) const {
  if (unpacked_.size() >= 4) unpacked_.erase(unpacked_.begin());
  unpacked_.push_back(Unpacked{index, std::move(page)});
  return *unpacked_.back().page;
}

int PrinterOrientation() { return gPrinterOrientation; }
void SetPrinterOrientation(int orientation) {
  gPrinterOrientation = orientation == kLandscape ? kLandscape : kPortrait;
}

QFont MakeFont(const Font& f) {
  const Substitute sub = SubstituteFor(f.name);
  QFont font(sub.family ? QString::fromLatin1(sub.family) : f.name);
  font.setStretch(sub.stretch);
  font.setPointSizeF(f.size);
  font.setBold(f.bold);
  // Unhinted glyphs scale linearly, so the preview, the printer and the PDF agree.
  font.setHintingPreference(QFont::PreferNoHinting);
  // Plain glyphs: ligatures would turn "fi" into one character for readers of the PDF.
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

QPaintDevice* MeasureDevice() {
  static QImage* device = [] {
    auto* img = new QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
    const int dpm = static_cast<int>(std::lround(kTwipsPerInch / 0.0254));
    img->setDotsPerMeterX(dpm);
    img->setDotsPerMeterY(dpm);
    return img;
  }();
  return device;
}

Metrics::Metrics(const Font& f) : font(MakeFont(f)), fm(font, MeasureDevice()) {
  ascent = fm.ascent();
  lineSpacing = fm.lineSpacing();
}

double Metrics::Advance(const QString& text) const {
  auto it = widths_.constFind(text);
  if (it != widths_.constEnd()) return *it;
  if (widths_.size() >= kCachedWidths) widths_.clear();
  return *widths_.insert(text, fm.horizontalAdvance(text));
}

const QList<QGlyphRun>& Metrics::Glyphs(const QString& text) const {
  auto it = glyphs_.constFind(text);
  if (it != glyphs_.constEnd()) return *it;
  if (glyphs_.size() >= kCachedGlyphs) glyphs_.clear();
  // One unwrapped line, left to right, as a painter lays out the text it is asked to draw.
  QTextLayout tl(text, font, MeasureDevice());
  QTextOption opt;
  opt.setWrapMode(QTextOption::NoWrap);
  opt.setTextDirection(Qt::LeftToRight);
  tl.setTextOption(opt);
  tl.beginLayout();
  QTextLine line = tl.createLine();
  if (line.isValid()) line.setNumColumns(static_cast<int>(text.size()));
  tl.endLayout();
  QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
  // From the line's top to its baseline.
  const QPointF up(0, -line.ascent());
  for (QGlyphRun& run : runs) {
    QList<QPointF> positions = run.positions();
    for (QPointF& p : positions) p += up;
    run.setPositions(positions);
  }
  return *glyphs_.insert(text, std::move(runs));
}

const std::vector<QString>& Metrics::Wrapped(const QString& para, double width) const {
  const WrapKey key{para, width};
  auto it = wraps_.constFind(key);
  if (it != wraps_.constEnd()) return *it;
  if (wraps_.size() >= kCachedWraps) wraps_.clear();
  return *wraps_.insert(key, Wrap(*this, para, width));
}

namespace {
QHash<QString, Metrics*>& AllMetrics() {
  static QHash<QString, Metrics*> cache;
  return cache;
}
}  // namespace

void Metrics::Forget() const {
  widths_.clear();
  wraps_.clear();
  glyphs_.clear();
}

void ForgetMeasures() {
  for (const Metrics* m : AllMetrics()) m->Forget();
}

const Metrics& MetricsFor(const Font& f) {
  // Rows ask for the same few fonts over and over: those first, without a key.
  struct Recent {
    Font font;
    const Metrics* metrics;
  };
  static std::vector<Recent> recent;
  for (const Recent& r : recent)
    if (SameFont(f, r.font)) return *r.metrics;
  QHash<QString, Metrics*>& cache = AllMetrics();
  const QString key = f.name + QLatin1Char('|') + QString::number(f.size) + (f.bold ? QStringLiteral("|b") : QString());
  auto it = cache.constFind(key);
  Metrics* m = it != cache.constEnd() ? *it : cache.insert(key, new Metrics(f)).value();
  if (recent.size() >= 8) recent.erase(recent.begin());
  recent.push_back(Recent{f, m});
  return *m;
}

Control& Section::Add(Kind kind, const QString& name) {
  auto c = std::make_unique<Control>();
  c->kind = kind;
  c->name = name;
  if (kind == Kind::Field) c->multiLine = false;
  controls_.push_back(std::move(c));
  return *controls_.back();
}

Control* Section::Find(const QString& name) {
  for (auto& c : controls_)
    if (c->name.compare(name, Qt::CaseInsensitive) == 0) return c.get();
  return nullptr;
}

Report::Report() {
  pages_.report_ = this;
  const struct {
    int id;
    const char* caption;
  } base[] = {{kToolPrint, "&Print..."},
              {kToolPrevious, "Pre&vious Page"},
              {kToolNext, "&Next Page"},
              {kToolZoomIn, "Zoom &In"},
              {kToolZoomOut, "Zoom &Out"}};
  for (const auto& b : base) tools_.push_back(Tool{b.id, QString::fromLatin1(b.caption), true});
}

// What was kept of the report's texts is not kept past it.
Report::~Report() { ForgetMeasures(); }

Section* Report::Sections(const QString& name) {
  for (Section* s : {&pageHeader, &detail, &pageFooter})
    if (s->name().compare(name, Qt::CaseInsensitive) == 0) return s;
  return nullptr;
}

ReportField& Report::AddField(const QString& name) {
  fields_.push_back(ReportField{name, QString()});
  return fields_.back();
}

ReportField* Report::FieldByName(const QString& name) {
  for (auto& f : fields_)
    if (f.name.compare(name, Qt::CaseInsensitive) == 0) return &f;
  return nullptr;
}

const Tool& Report::InsertTool(int position, const QString& caption) {
  position = std::clamp(position, 0, static_cast<int>(tools_.size()));
  auto it = tools_.insert(tools_.begin() + position, Tool{nextToolId_++, caption, false});
  return *it;
}

QSizeF Report::PaperSize() const {
  return pageOrientation_ == kLandscape ? QSizeF(kA4Height, kA4Width) : QSizeF(kA4Width, kA4Height);
}

int Report::ReadyPages() const {
  const int n = PageCount();
  return finished_ ? n : std::max(0, n - 1);
}

template <class F>
bool Report::Event(const char* routine, F&& body) {
  try {
    body();
    return true;
  } catch (...) {
    ReportError(moduleName, QString::fromLatin1(routine));
    return false;
  }
}

void Report::Start() {
  if (started_) return;
  started_ = true;
  pageOrientation_ = PrinterOrientation();
  if (!Event("ActiveReport_DataInitialize", [&] { OnDataInitialize(); }) ||
      !Event("ActiveReport_ReportStart", [&] { OnReportStart(); })) {
    failed_ = true;
    End();
    return;
  }
  // The pages take the orientation report start has chosen.
  pageOrientation_ = PrinterOrientation();
  seekable_ = false;
  Event("ActiveReport_DataInitialize", [&] { seekable_ = OnSeekData(0); });
  bool fits = true;
  if (!Event("PageHeader_Format", [&] { fits = HeaderFits(); }) || !fits) {
    failed_ = true;
    End();
  }
}

bool Report::HeaderFits() {
  std::vector<TextItem> texts;
  Format(pageHeader, 1, texts);
  const double room = PaperSize().height() - topMargin - bottomMargin - pageFooter.height;
  const double needed = pageHeader.currentHeight + detail.height;
  if (needed <= room) return true;
  constexpr double kTwipsPerMm = kTwipsPerInch / 25.4;
  Host().MessageBox(
      QStringLiteral("This report cannot be laid out: its page heading and one row take %1 mm, but a page has room "
                     "for only %2 mm, so no entries would be printed.\r\nChoose fewer columns, or make them narrower.")
          .arg(std::lround(needed / kTwipsPerMm))
          .arg(std::lround(room / kTwipsPerMm)),
      documentName, MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
  return false;
}

void Report::End() {
  if (finished_) return;
  finished_ = true;
  if (pageOpen_) {
    if (!Event("PageFooter_Format", [&] { FinishPage(); })) pageOpen_ = false;
  }
  pages_.Close();
  Event("ActiveReport_ReportEnd", [&] { OnReportEnd(); });
}

void Report::Cancel() {
  if (!started_ || finished_) return;
  cancelled_ = true;
  End();
}

void Report::RunToEnd() {
  while (!Step(INT_MAX)) {
  }
}

bool Report::Step(int maxRows) {
  if (!started_) Start();
  if (finished_) return true;
  std::vector<TextItem> texts;  // one row's, its room kept from row to row
  for (int i = 0; i < maxRows && !failed_; ++i) {
    rowStart_ = PageList::Start{rows_, y_, rowsOnPage_, pageOpen_, pageNumber_};
    bool eof = true;
    if (!Event("ActiveReport_FetchData", [&] { eof = OnFetchData(); })) {
      failed_ = true;
      break;
    }
    if (eof) {
      endedAtEof_ = true;
      if (!pageOpen_ && !Event("PageHeader_Format", [&] { NewPage(); })) failed_ = true;
      End();
      return true;
    }
    failed_ = !Event("Detail_Format", [&] { FormatRow(texts); }) ||
              !Event("Detail_BeforePrint", [&] { OnDetailBeforePrint(); }) || !Event("Detail_Print", [&] { PrintRow(texts); });
  }
  if (failed_) {
    End();
    return true;
  }
  return false;
}

void Report::FormatRow(std::vector<TextItem>& texts) {
  BindFields();
  texts.clear();
  OnDetailFormat();
  Format(detail, pageNumber_ + (pageOpen_ ? 0 : 1), texts);
}

void Report::PrintRow(std::vector<TextItem>& texts) {
  if (!pageOpen_) NewPage();
  const double bottom = PaperSize().height() - bottomMargin - pageFooter.height;
  // A row is kept whole: one that does not fit goes to the next page.
  if (rowsOnPage_ > 0 && y_ + detail.currentHeight > bottom) {
    FinishPage();
    NewPage();
  }
  if (y_ + detail.currentHeight > bottom) {
    EmitSplit(texts, bottom);
  } else {
    Emit(detail, y_, texts);
    y_ += detail.currentHeight;
  }
  ++rows_;
  ++rowsOnPage_;
}

std::unique_ptr<Page> Report::LayOutAgain(size_t index) {
  const PageList::Start start = pages_.starts_.at(index);
  const double y = y_;
  const int rows = rows_, rowsOnPage = rowsOnPage_, pageNumber = pageNumber_;
  const bool pageOpen = pageOpen_;
  Page* const target = target_;
  auto page = std::make_unique<Page>();
  againNumber_ = static_cast<int>(index) + 1;
  againPage_ = page.get();
  againPast_ = false;
  y_ = start.y;
  rowsOnPage_ = start.rowsOnPage;
  pageOpen_ = start.pageOpen;
  pageNumber_ = start.pageNumber;
  target_ = pageOpen_ && pageNumber_ == againNumber_ ? page.get() : nullptr;
  // The rows printed so far hold every finished page's.
  const int printed = rows_;
  try {
    if (!OnSeekData(start.row)) throw RunError(ErrNo::Unexpected, QStringLiteral("page %1").arg(index + 1));
    std::vector<TextItem> texts;
    for (int row = start.row; !againPast_; ++row) {
      const bool end = row >= printed || OnFetchData();
      if (end) {
        // Where the report ended: the page of a report without rows, the last page's footer.
        if (finished_) {
          if (!pageOpen_ && endedAtEof_) NewPage();
          if (pageOpen_ && !againPast_) FinishPage();
        }
        break;
      }
      FormatRow(texts);
      OnDetailBeforePrint();
      PrintRow(texts);
    }
  } catch (...) {
    // Reported when the page was first made, where it stopped then.
  }
  againNumber_ = 0;
  againPage_ = nullptr;
  y_ = y;
  rows_ = rows;
  rowsOnPage_ = rowsOnPage;
  pageNumber_ = pageNumber;
  pageOpen_ = pageOpen;
  target_ = target;
  // The rows still to come are fetched from where they were.
  if (!finished_) Event("ActiveReport_FetchData", [&] { OnSeekData(rows_); });
  return page;
}

void Report::BindFields() {
  // Fields show their report fields; detail format may still change the texts. Every row
  // binds the same controls to the same fields: a match is kept while the control, its
  // field name and the field's name stay as they were.
  const auto& controls = detail.controls();
  bindings_.resize(controls.size());
  for (size_t i = 0; i < controls.size(); ++i) {
    Control& c = *controls[i];
    if (c.kind != Kind::Field || c.dataField.isEmpty()) continue;
    Binding& b = bindings_[i];
    const bool kept = b.control == &c && b.field >= 0 && b.dataField == c.dataField &&
                      fields_[static_cast<size_t>(b.field)].name == b.fieldName;
    if (!kept) {
      const ReportField* f = FieldByName(c.dataField);
      b = Binding{&c, c.dataField, f ? static_cast<int>(f - fields_.data()) : -1, f ? f->name : QString()};
    }
    c.caption = b.field >= 0 ? fields_[static_cast<size_t>(b.field)].value : QString();
  }
}

bool Report::EachRow(const std::function<void()>& row) {
  bool restarted = false;
  if (!Event("ActiveReport_DataInitialize", [&] { restarted = OnRestartData(); }) || !restarted) return false;
  for (;;) {
    bool eof = true;
    if (!Event("ActiveReport_FetchData", [&] { eof = OnFetchData(); })) return false;
    if (eof) return true;
    BindFields();
    if (!Event("Detail_Format", [&] { OnDetailFormat(); })) return false;
    row();
  }
}

void Report::NewPage() {
  ++pageNumber_;
  if (againNumber_ == 0) {
    pages_.Open(seekable_ ? &rowStart_ : nullptr);
    target_ = &pages_.Current();
  } else {
    target_ = pageNumber_ == againNumber_ ? againPage_ : nullptr;
    if (pageNumber_ > againNumber_) againPast_ = true;
  }
  pageOpen_ = true;
  rowsOnPage_ = 0;
  std::vector<TextItem> texts;
  Format(pageHeader, pageNumber_, texts);
  Emit(pageHeader, topMargin, texts);
  y_ = topMargin + pageHeader.currentHeight;
}

void Report::FinishPage() {
  pageOpen_ = false;
  std::vector<TextItem> texts;
  Format(pageFooter, pageNumber_, texts);
  Emit(pageFooter, PaperSize().height() - bottomMargin - pageFooter.currentHeight, texts);
}

void Report::Format(Section& s, int pageNumber, std::vector<TextItem>& texts) {
  // A grown control pushes down what lies wholly below it and beside it, and the section's
  // bottom, by as much as it grew and was itself pushed. Top to bottom, so pushes chain.
  struct Placed {
    Control* c;
    size_t order;        // its place in the template
    double shift = 0;    // how far its bottom moved: its own push plus its growth
    size_t first = 0, last = 0;  // its texts
  };
  // A section has a few dozen controls at most: held in place, row after row.
  QVarLengthArray<Placed, 32> placed;
  std::vector<Control*> numbering;
  for (const auto& c : s.controls())
    if (c->visible && (c->kind == Kind::Label || c->kind == Kind::Field)) {
      if (c->pageNumbering)
        numbering.push_back(c.get());
      else
        placed.append(Placed{c.get(), static_cast<size_t>(placed.size())});
    }
  // By top, keeping the template's order among equals.
  for (qsizetype i = 1; i < placed.size(); ++i) {
    const Placed p = placed[i];
    qsizetype j = i;
    for (; j > 0 && placed[j - 1].c->top > p.c->top; --j) placed[j] = placed[j - 1];
    placed[j] = p;
  }
  const size_t base = texts.size();
  double growth = 0;
  for (qsizetype i = 0; i < placed.size(); ++i) {
    Control& c = *placed[i].c;
    if (c.width < 0 || c.height < 0 || c.font.size <= 0)
      throw RunError(ErrNo::InvalidArgument, QStringLiteral("control %1").arg(c.name));
    if (c.summary == Summary::PageNumber) c.caption = QString::number(pageNumber);
    if (c.summary == Summary::PageCount) c.caption = QString(kCountMarker);
    double push = 0;
    for (qsizetype j = 0; j < i; ++j) {
      const Control& a = *placed[j].c;
      if (placed[j].shift > 0 && a.top + a.height <= c.top && a.left < c.left + c.width && c.left < a.left + a.width)
        push = std::max(push, placed[j].shift);
    }
    placed[i].first = texts.size();
    const double b = LayoutControl(c, push, texts);
    placed[i].last = texts.size();
    placed[i].shift = b - (c.top + c.height);
    growth = std::max(growth, placed[i].shift);
  }
  s.currentHeight = s.height + static_cast<int>(std::ceil(growth));
  const size_t placedEnd = texts.size();
  if (!numbering.empty()) LayoutPageNumbering(numbering, pageNumber, texts);
  // The texts keep the template's order, as printers and exports have always had them.
  bool reordered = false;
  for (qsizetype i = 0; i < placed.size() && !reordered; ++i) reordered = placed[i].order != static_cast<size_t>(i);
  if (!reordered) return;
  std::vector<TextItem> ordered;
  ordered.reserve(texts.size() - base);
  for (qsizetype d = 0; d < placed.size(); ++d)
    for (const Placed& p : placed)
      if (p.order == static_cast<size_t>(d))
        std::move(texts.begin() + static_cast<std::ptrdiff_t>(p.first), texts.begin() + static_cast<std::ptrdiff_t>(p.last),
                  std::back_inserter(ordered));
  // The page numbering stays after them.
  std::move(texts.begin() + static_cast<std::ptrdiff_t>(placedEnd), texts.end(), std::back_inserter(ordered));
  texts.resize(base);
  std::move(ordered.begin(), ordered.end(), std::back_inserter(texts));
}

void Report::LayoutPageNumbering(const std::vector<Control*>& parts, int pageNumber, std::vector<TextItem>& texts) {
  std::vector<Control*> run = parts;
  std::stable_sort(run.begin(), run.end(), [](const Control* a, const Control* b) { return a->left < b->left; });
  QRectF box;
  struct Piece {
    QString text;
    Summary summary;
  };
  std::vector<Piece> pieces;
  for (const Control* c : run) {
    const QRectF r(c->left, c->top, c->width, c->height);
    box = box.isNull() ? r : box.united(r);
    QString piece = c->summary == Summary::PageNumber  ? QString::number(pageNumber)
                    : c->summary == Summary::PageCount ? QString(kCountMarker)
                                                       : c->caption.simplified();
    if (!piece.isEmpty()) pieces.push_back(Piece{piece, c->summary});
  }
  // Without the count, the word just before it ("of") goes too.
  size_t cutPiece = pieces.size();
  for (size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i].summary == Summary::PageCount) {
      cutPiece = (i > 0 && pieces[i - 1].summary == Summary::None) ? i - 1 : i;
      break;
    }
  QString text;
  int cut = -1;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i == cutPiece) cut = static_cast<int>(text.size());
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += pieces[i].text;
  }
  if (text.isEmpty()) return;
  const Font font = run.front()->font;
  const Metrics& m = MetricsFor(font);
  TextItem t;
  t.text = text;
  t.font = font;
  t.alignment = HAlign::Center;
  t.box = box;
  t.ascent = m.ascent;
  t.lineHeight = m.lineSpacing;
  t.pageCount = cut >= 0;
  t.countCut = std::max(0, cut);
  t.width = m.Advance(text);
  double y0 = box.top();
  if (run.front()->verticalAlignment == VAlign::Middle)
    y0 += (box.height() - m.lineSpacing) / 2;
  else if (run.front()->verticalAlignment == VAlign::Bottom)
    y0 += box.height() - m.lineSpacing;
  t.origin = QPointF(box.left() + (box.width() - t.width) / 2, y0 + m.ascent);
  texts.push_back(std::move(t));
}

void Report::Emit(Section& s, double y, std::vector<TextItem>& texts) {
  if (!target_) {
    texts.clear();
    return;
  }
  Page& page = *target_;
  const double x = leftMargin;
  for (TextItem& t : texts) {
    t.origin += QPointF(x, y);
    t.box.translate(x, y);
    page.texts.push_back(std::move(t));
  }
  texts.clear();
  for (const auto& c : s.controls()) {
    if (!c->visible) continue;
    if (c->kind == Kind::Line) {
      page.lines.push_back(LineItem{QPointF(x + c->x1, y + c->y1), QPointF(x + c->x2, y + c->y2)});
    } else if (c->kind == Kind::Picture && !c->picture.isNull()) {
      // Scaled to fit its box, keeping its proportions.
      QSizeF size = QSizeF(c->picture.size()).scaled(QSizeF(c->width, c->height), Qt::KeepAspectRatio);
      page.images.push_back(ImageItem{QRectF(QPointF(x + c->left, y + c->top), size), c->picture});
    }
  }
}

void Report::EmitSplit(std::vector<TextItem>& texts, double bottom) {
  // A row taller than a whole page continues on the next pages, line by line.
  std::stable_sort(texts.begin(), texts.end(), [](const TextItem& a, const TextItem& b) {
    return a.origin.y() - a.ascent < b.origin.y() - b.ascent;
  });
  double segStart = 0;  // where, in the row, the part on the current page begins
  double segTop = y_;   // and where that part lies on the page
  for (TextItem& t : texts) {
    const double top = t.origin.y() - t.ascent;
    if (top > segStart && segTop + (top + t.lineHeight - segStart) > bottom) {
      FinishPage();
      NewPage();
      segStart = top;
      segTop = y_;
    }
    const QPointF shift(leftMargin, segTop - segStart);
    t.origin += shift;
    t.box.translate(shift);
    if (target_) target_->texts.push_back(std::move(t));
  }
  texts.clear();
  // Lines and pictures follow the row's last part, where its separator belongs.
  Emit(detail, segTop - segStart, texts);
  y_ = segTop + (detail.currentHeight - segStart);
}

void Report::ToolClick(const Tool& tool) {
  Event("ActiveReport_ToolbarClick", [&] { OnToolbarClick(tool); });
}

}  // namespace ar
