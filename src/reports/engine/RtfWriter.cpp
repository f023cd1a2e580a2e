#include "RtfWriter.h"

#include <QBuffer>
#include <QIODevice>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

#include "Report.h"

namespace ar {

namespace {

constexpr int kLineWidth = 15;       // twips, as the report's own lines
constexpr int kCellGap = 40;         // half the room between the texts of two cells
constexpr int kSameLine = 30;        // controls whose tops differ less share a line
constexpr qsizetype kChunk = 1 << 16;  // bytes gathered before each write
// Word processors take time that grows faster than the rows of one table (LibreOffice 7.4:
// 2,500 rows in one table take three times as long as in tables of 100), so the rows go
// into tables of this many, parted by a hairline paragraph.
constexpr int kRowsPerTable = 100;
constexpr const char* kTableBreak = "\\pard\\plain\\sl-20\\slmult0\\fs2\\par\n";

QByteArray Num(double v) { return QByteArray::number(static_cast<qlonglong>(std::lround(v))); }

void AppendEscaped(QByteArray& out, const QString& text) {
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u == '\t') {
      out += "\\tab ";
    } else if (u < 0x20) {
      // other control characters have no place in a line of text
    } else if (u < 0x80) {
      out += static_cast<char>(u);
    } else {
      out += "\\u";
      out += QByteArray::number(static_cast<int>(static_cast<int16_t>(u)));
      out += '?';
    }
  }
}

// Faces named as they are drawn, so the word processor shows what the preview shows.
class FontTable {
 public:
  int Index(const Font& f) { return Entry(f).index; }
  // What starts a run of text in the font: "{\fN\fsS" and the weight.
  const QByteArray& RunStart(const Font& f) { return Entry(f).runStart; }
  QByteArray Table() const {
    QByteArray out = "{\\fonttbl";
    for (size_t i = 0; i < faces_.size(); ++i)
      out += "{\\f" + QByteArray::number(static_cast<int>(i)) + "\\fswiss\\fcharset0 " + RtfEscape(faces_[i]) + ";}";
    if (faces_.empty()) out += "{\\f0\\fswiss\\fcharset0 DejaVu Sans;}";
    return out + "}\n";
  }

 private:
  struct Known {
    Font font;
    int index;
    QByteArray runStart;
  };
  // Rows ask for the same few fonts over and over.
  const Known& Entry(const Font& f) {
    for (const Known& k : known_)
      if (SameFont(k.font, f)) return k;
    const QFont font = MakeFont(f);
    const QString family =
        font.family() + (font.stretch() < QFont::Unstretched ? QStringLiteral(" Condensed") : QString());
    auto it = std::find(faces_.begin(), faces_.end(), family);
    if (it == faces_.end()) it = faces_.insert(faces_.end(), family);
    const int index = static_cast<int>(it - faces_.begin());
    known_.push_back(Known{f, index, "{\\f" + QByteArray::number(index) + "\\fs" + Num(f.size * 2) + (f.bold ? "\\b " : " ")});
    return known_.back();
  }
  std::vector<QString> faces_;
  std::vector<Known> known_;
};

// The controls of one cell, line by line (a line: controls side by side).
struct Cell {
  int left = 0, right = 0;
  std::vector<const Control*> controls;
  std::vector<std::vector<const Control*>> lines;
};
// Controls that lie beside each other: one table row.
struct Band {
  int top = 0, bottom = 0;
  std::vector<const Control*> controls;
  std::vector<Cell> cells;
};

bool IsText(const Control& c) { return c.visible && (c.kind == Kind::Label || c.kind == Kind::Field); }

std::vector<std::vector<const Control*>> Lines(std::vector<const Control*> controls) {
  std::stable_sort(controls.begin(), controls.end(), [](const Control* a, const Control* b) {
    return a->top != b->top ? a->top < b->top : a->left < b->left;
  });
  std::vector<std::vector<const Control*>> lines;
  int top = 0;
  for (const Control* c : controls) {
    if (lines.empty() || c->top - top >= kSameLine) {
      lines.emplace_back();
      top = c->top;
    }
    lines.back().push_back(c);
  }
  for (auto& line : lines)
    std::stable_sort(line.begin(), line.end(), [](const Control* a, const Control* b) { return a->left < b->left; });
  return lines;
}

// Rows are the controls that overlap in height; cells, within a row, those that overlap
// in width (a cell may hold several lines, as the location's left-hand block does).
std::vector<Band> Bands(std::vector<const Control*> controls) {
  std::stable_sort(controls.begin(), controls.end(), [](const Control* a, const Control* b) { return a->top < b->top; });
  std::vector<Band> bands;
  for (const Control* c : controls) {
    const int bottom = c->top + std::max(1, c->height);
    if (bands.empty() || c->top >= bands.back().bottom)
      bands.push_back(Band{c->top, bottom, {}, {}});
    else
      bands.back().bottom = std::max(bands.back().bottom, bottom);
    bands.back().controls.push_back(c);
  }
  for (Band& b : bands) {
    std::stable_sort(b.controls.begin(), b.controls.end(),
                     [](const Control* x, const Control* y) { return x->left < y->left; });
    for (const Control* c : b.controls) {
      const int right = c->left + std::max(1, c->width);
      if (b.cells.empty() || c->left >= b.cells.back().right)
        b.cells.push_back(Cell{c->left, right, {}, {}});
      else
        b.cells.back().right = std::max(b.cells.back().right, right);
      b.cells.back().controls.push_back(c);
    }
    for (Cell& cell : b.cells) cell.lines = Lines(cell.controls);
  }
  return bands;
}

int RightmostEdge(const std::vector<Band>& bands) {
  int right = 0;
  for (const Band& b : bands)
    if (!b.cells.empty()) right = std::max(right, b.cells.back().right);
  return right;
}

// Cells meet their neighbours and the last one reaches the table's right edge, so the
// columns of every row line up under the headings.
void Widen(std::vector<Band>& bands, int right) {
  for (Band& b : bands) {
    if (b.cells.empty()) continue;
    if (b.cells.front().left > 0) b.cells.insert(b.cells.begin(), Cell{0, b.cells.front().left, {}, {}});
    for (size_t i = 0; i + 1 < b.cells.size(); ++i) b.cells[i].right = b.cells[i + 1].left;
    b.cells.back().right = std::max(b.cells.back().right, right);
  }
}

bool HasLine(const Section& s) {
  for (const auto& c : s.controls())
    if (c->visible && c->kind == Kind::Line) return true;
  return false;
}

void AppendControlText(QByteArray& out, const Control& c) {
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  if (!c.caption.contains(QLatin1Char('\n')) && !c.caption.contains(QLatin1Char('\r'))) {
    AppendEscaped(out, c.caption);
    return;
  }
  const QStringList paras = c.caption.split(breaks);
  if (!c.multiLine) {
    AppendEscaped(out, paras.join(QLatin1Char(' ')));
    return;
  }
  for (qsizetype i = 0; i < paras.size(); ++i) {
    if (i > 0) out += "\\line ";
    AppendEscaped(out, paras[i]);
  }
}

const char* Alignment(HAlign a) {
  switch (a) {
    case HAlign::Right: return "\\qr";
    case HAlign::Center: return "\\qc";
    case HAlign::Left: break;
  }
  return "\\ql";
}

void AppendRun(QByteArray& out, FontTable& fonts, const Font& f, const QByteArray& text) {
  out += fonts.RunStart(f);
  out += text;
  out += '}';
}

// A cell's lines as paragraphs; empty texts leave no trace.
void AppendParagraphs(QByteArray& out, FontTable& fonts, const std::vector<std::vector<const Control*>>& lines) {
  bool first = true;
  QByteArray text;
  for (const auto& line : lines) {
    bool empty = true;
    for (const Control* c : line) {
      text.clear();
      AppendControlText(text, *c);
      if (text.isEmpty()) continue;
      if (empty) {
        if (!first) out += "\\par";
        out += Alignment(line.front()->alignment);
        out += ' ';
        first = false;
        empty = false;
        AppendRun(out, fonts, c->font, text);
      } else {
        out += fonts.RunStart(c->font);
        out += ' ';
        out += text;
        out += '}';
      }
    }
  }
}

QByteArray Paragraphs(FontTable& fonts, const std::vector<std::vector<const Control*>>& lines) {
  QByteArray out;
  AppendParagraphs(out, fonts, lines);
  return out;
}

QByteArray Run(FontTable& fonts, const Font& f, const QByteArray& text) {
  QByteArray out;
  AppendRun(out, fonts, f, text);
  return out;
}

QByteArray RowDefinition(const Band& b, bool header, bool border) {
  QByteArray out = "\\trowd\\trgaph" + QByteArray::number(kCellGap) + "\\trleft-" + QByteArray::number(kCellGap);
  out += "\\trkeep";  // a row is not split between pages where the reader can help it
  if (header) out += "\\trhdr";
  out += "\n";
  for (const Cell& c : b.cells) {
    out += "\\clvertalt";
    if (border) out += "\\clbrdrb\\brdrs\\brdrw" + QByteArray::number(kLineWidth);
    out += "\\cellx" + QByteArray::number(c.right);
  }
  return out + "\n";
}

// definition: the band's RowDefinition, the same for every row of the band.
void AppendRow(QByteArray& out, FontTable& fonts, const Band& b, const QByteArray& definition) {
  out += definition;
  out += "\\pard\\plain\\intbl\\f0\\fs16 ";
  for (const Cell& c : b.cells) {
    AppendParagraphs(out, fonts, c.lines);
    out += "\\cell ";
  }
  out += "\\row\n";
}

QByteArray Picture(const Control& c) {
  QByteArray png;
  QBuffer buf(&png);
  buf.open(QIODevice::WriteOnly);
  c.picture.save(&buf, "PNG");
  const QSizeF size = QSizeF(c.picture.size()).scaled(QSizeF(c.width, c.height), Qt::KeepAspectRatio);
  return "{\\pict\\pngblip\\picw" + QByteArray::number(c.picture.width()) + "\\pich" +
         QByteArray::number(c.picture.height()) + "\\picwgoal" + Num(size.width()) + "\\pichgoal" +
         Num(size.height()) + "\n" + png.toHex() + "}";
}

QByteArray PageField(const char* name) {
  return QByteArray("{\\field{\\*\\fldinst ") + name + " }{\\fldrslt 1}}";
}

class Writer {
 public:
  Writer(QIODevice& out) : out_(out) {}
  void Add(const QByteArray& bytes) {
    buf_ += bytes;
    if (buf_.size() >= kChunk) Flush();
  }
  // Rows are appended here directly; Written hands on what has gathered.
  QByteArray& Buffer() { return buf_; }
  void Written() {
    if (buf_.size() >= kChunk) Flush();
  }
  bool Flush() {
    if (ok_ && !buf_.isEmpty() && out_.write(buf_) != buf_.size()) ok_ = false;
    buf_.clear();
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  QIODevice& out_;
  QByteArray buf_;
  bool ok_ = true;
};

}  // namespace

QByteArray RtfEscape(const QString& text) {
  QByteArray out;
  out.reserve(text.size() + 8);
  AppendEscaped(out, text);
  return out;
}

bool WriteRtf(Report& report, QIODevice& out, QString* error) {
  FontTable fonts;
  std::vector<const Control*> headings, headerTexts, numbering, pictures, cells;
  for (const auto& c : report.pageHeader.controls()) {
    if (!c->visible) continue;
    if (c->kind == Kind::Picture && !c->picture.isNull())
      pictures.push_back(c.get());
    else if (!IsText(*c))
      continue;
    else if (c->pageNumbering)
      numbering.push_back(c.get());
    else if (c->heading)
      headings.push_back(c.get());
    else
      headerTexts.push_back(c.get());
  }
  for (const auto& c : report.detail.controls())
    if (IsText(*c)) cells.push_back(c.get());
  // Every face first: the font table comes before the rows that use them.
  for (const Section* s : {&report.pageHeader, &report.detail, &report.pageFooter})
    for (const auto& c : s->controls())
      if (IsText(*c)) fonts.Index(c->font);

  std::vector<Band> headBands = Bands(headings);
  std::vector<Band> rowBands = Bands(cells);
  const QSizeF paper = report.PaperSize();
  const int usable = static_cast<int>(paper.width()) - report.leftMargin - report.rightMargin;
  const int right = std::max({usable, RightmostEdge(headBands), RightmostEdge(rowBands)});
  Widen(headBands, right);
  Widen(rowBands, right);

  // Room at the top for the header: its pictures and texts as the page header has them.
  int headerHeight = 0;
  for (const Control* c : pictures) headerHeight = std::max(headerHeight, c->top + c->height);
  for (const Control* c : headerTexts) headerHeight = std::max(headerHeight, c->top + c->height);
  const int top = report.topMargin + headerHeight + 240;
  const int bottom = report.bottomMargin + 480;
  const bool landscape = report.pageOrientation() == kLandscape;
  const QByteArray w = Num(paper.width()), h = Num(paper.height());
  const QByteArray l = QByteArray::number(report.leftMargin), r = QByteArray::number(report.rightMargin);

  QByteArray head;
  {
    QByteArray texts = Paragraphs(fonts, Lines(headerTexts));
    QByteArray pics;
    for (const Control* c : pictures) pics += Picture(*c) + " ";
    head = "{\\header\\pard\\plain\\sa60\\f0\\fs16 " + pics + texts + "\\par}\n";
  }
  QByteArray foot;
  if (!numbering.empty()) {
    std::vector<const Control*> run = numbering;
    std::stable_sort(run.begin(), run.end(), [](const Control* a, const Control* b) { return a->left < b->left; });
    QByteArray text;
    for (const Control* c : run) {
      QByteArray piece = c->summary == Summary::PageNumber  ? PageField("PAGE")
                         : c->summary == Summary::PageCount ? PageField("NUMPAGES")
                                                            : RtfEscape(c->caption.simplified());
      if (piece.isEmpty()) continue;
      if (!text.isEmpty()) text += " ";
      text += piece;
    }
    foot = "{\\footer\\pard\\plain\\qc " + Run(fonts, run.front()->font, text) + "\\par}\n";
  }

  Writer wr(out);
  QByteArray doc = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n" + fonts.Table();
  doc += "{\\info{\\title " + RtfEscape(report.documentName) + "}}\n";
  doc += "\\paperw" + w + "\\paperh" + h + "\\margl" + l + "\\margr" + r + "\\margt" + QByteArray::number(top) +
         "\\margb" + QByteArray::number(bottom) + (landscape ? "\\landscape" : "") + "\\widowctrl\n";
  doc += "\\sectd" + QByteArray(landscape ? "\\lndscpsxn" : "") + "\\pgwsxn" + w + "\\pghsxn" + h + "\\marglsxn" + l +
         "\\margrsxn" + r + "\\margtsxn" + QByteArray::number(top) + "\\margbsxn" + QByteArray::number(bottom) +
         "\\headery" + QByteArray::number(report.topMargin) + "\\footery" + QByteArray::number(report.bottomMargin) +
         "\n";
  doc += head + foot;
  const bool headLine = HasLine(report.pageHeader), rowLine = HasLine(report.detail);
  for (size_t i = 0; i < headBands.size(); ++i)
    AppendRow(doc, fonts, headBands[i], RowDefinition(headBands[i], true, headLine && i + 1 == headBands.size()));
  wr.Add(doc);

  std::vector<QByteArray> definitions;
  for (size_t i = 0; i < rowBands.size(); ++i)
    definitions.push_back(RowDefinition(rowBands[i], false, rowLine && i + 1 == rowBands.size()));
  int count = 0;
  const bool rows = report.EachRow([&] {
    QByteArray& buf = wr.Buffer();
    if (count > 0 && count % kRowsPerTable == 0) buf += kTableBreak;
    ++count;
    for (size_t i = 0; i < rowBands.size(); ++i) AppendRow(buf, fonts, rowBands[i], definitions[i]);
    wr.Written();
  });
  wr.Add("\\pard\\plain\\par\n}\n");
  if (!wr.Flush()) {
    if (error) *error = out.errorString();
    return false;
  }
  if (!rows) {
    if (error) *error = QStringLiteral("the report's rows could not be gone through again");
    return false;
  }
  return true;
}

bool WriteRtf(Report& report, const QString& file, QString* error) {
  QSaveFile out(file);
  // Unbuffered: a write that fails (a full disk) fails here, not unseen in a buffer.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    if (error) *error = out.errorString();
    return false;
  }
  if (!WriteRtf(report, out, error)) {
    out.cancelWriting();
    return false;
  }
  if (!out.commit()) {
    if (error) *error = out.errorString();
    return false;
  }
  return true;
}

}  // namespace ar
