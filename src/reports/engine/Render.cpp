#include "Render.h"

#include <QGlyphRun>
#include <QRawFont>
#include <algorithm>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <cmath>

namespace ar {

namespace {
// Line thickness: one pixel of the original screen, 15 twips.
constexpr double kLineWidth = 15.0;

// Painters place glyphs in 1/64ths of a device unit, cutting their text's start to that grid.
double FixedPoint(double v) { return static_cast<int>(v * 64.0) / 64.0; }

}  // namespace

QPageLayout PageLayoutOf(const Report& r) {
  return QPageLayout(QPageSize(QPageSize::A4),
                     r.pageOrientation() == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

QString ItemText(const TextItem& t, int pageCount) {
  if (!t.pageCount) return t.text;
  // The layout sets countCut where the words still make sense without the total: "Page 3 of" and
  // the marker are cut to 6 characters, "Page 3". A count standing alone becomes empty, and
  // RenderPage skips it.
  if (pageCount < 0) return t.text.left(t.countCut);
  QString text = t.text;
  return text.replace(kCountMarker, QString::number(pageCount));
}

double ItemX(const TextItem& t, int pageCount) {
  if (!t.pageCount) return t.origin.x();
  // The stored origin was measured with the marker in the text, so the real text is measured and
  // aligned again: 648 wide, centred in a box of 1248, it starts 300 in.
  const double w = MetricsFor(t.font).Advance(ItemText(t, pageCount));
  switch (t.alignment) {
    case HAlign::Center: return t.box.left() + (t.box.width() - w) / 2;
    case HAlign::Right: return t.box.right() - w;
    case HAlign::Left: break;
  }
  return t.box.left();
}

void RenderPage(QPainter& painter, const Report& report, int index, double dpi) {
  if (index < 0 || index >= report.PageCount()) return;
  // This may unpack the page or lay it out again into a cache of four, so don't hold the reference
  // while fetching other pages.
  const Page& page = report.Pages()[static_cast<size_t>(index)];
  // A page never claims a total that is not the whole report's.
  const int count = report.Complete() ? report.PageCount() : -1;
  painter.save();
  const double scale = dpi / kTwipsPerInch;
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const ImageItem& im : page.images) painter.drawImage(im.rect, im.image);
  QPen pen(Qt::black);
  pen.setWidthF(kLineWidth);
  // The default cap would lengthen each line by half its width, 7.5 twips, at both ends.
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  for (const LineItem& l : page.lines) painter.drawLine(l.a, l.b);
  // The glyphs of each text were shaped once, when first drawn; a page's glyphs are drawn a
  // face at a time, as one run each.
  struct Piece {
    QGlyphRun run;
    QPointF origin;
  };
  struct Batch {
    QRawFont font;
    std::vector<Piece> pieces;
    qsizetype glyphs = 0;
  };
  std::vector<Batch> batches;
  size_t last = 0;  // texts in a row mostly share their face
  for (const TextItem& t : page.texts) {
    const QString text = ItemText(t, count);
    if (text.isEmpty()) continue;
    // Where a painter would start the glyphs: the origin to its fixed-point grid.
    const QPointF origin(FixedPoint(ItemX(t, count)), FixedPoint(t.origin.y()));
    // Font fallback can split one text into runs of different faces, so each run, not each text,
    // finds its batch.
    for (const QGlyphRun& run : MetricsFor(t.font).Glyphs(text)) {
      const QRawFont face = run.rawFont();
      if (last >= batches.size() || !(batches[last].font == face)) {
        last = 0;
        while (last < batches.size() && !(batches[last].font == face)) ++last;
        if (last == batches.size()) batches.push_back(Batch{face, {}, 0});
      }
      Batch& b = batches[last];
      b.pieces.push_back(Piece{run, origin});
      b.glyphs += run.glyphIndexes().size();
    }
  }
  for (const Batch& b : batches) {
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(b.glyphs);
    positions.reserve(b.glyphs);
    for (const Piece& piece : b.pieces) {
      glyphs += piece.run.glyphIndexes();
      const QList<QPointF> at = piece.run.positions();
      // Glyph positions are relative to their own text; adding its origin lets texts from anywhere
      // on the page share one run drawn at 0, 0.
      for (const QPointF& p : at) positions.append(piece.origin + p);
    }
    QGlyphRun run;
    run.setRawFont(b.font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), run);
  }
  painter.restore();
}

QImage PageImage(const Report& report, int index, double dpi) {
  const QSizeF paper = report.PaperSize() * (dpi / kTwipsPerInch);
  // Rounded up to keep the last partial pixel: A4 at 96 dpi is 793.7 by 1122.5, giving 794 by
  // 1123.
  QImage img(QSize(static_cast<int>(std::ceil(paper.width())), static_cast<int>(std::ceil(paper.height()))),
             QImage::Format_RGB32);
  const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  img.fill(Qt::white);
  QPainter p(&img);
  RenderPage(p, report, index, dpi);
  return img;
}

bool WritePdf(const Report& report, const QString& file, QString* error) {
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) {
    if (error) *error = out.errorString();
    return false;
  }
  {
    QPdfWriter pdf(&out);
    pdf.setResolution(static_cast<int>(kTwipsPerInch));
    pdf.setPageLayout(PageLayoutOf(report));
    pdf.setTitle(report.documentName);
    pdf.setCreator(QStringLiteral("Nembo"));
    QPainter p;
    if (!p.begin(&pdf)) {
      if (error) *error = QStringLiteral("the PDF could not be started");
      out.cancelWriting();
      return false;
    }
    for (int i = 0; i < report.PageCount(); ++i) {
      if (i > 0) pdf.newPage();
      RenderPage(p, report, i, kTwipsPerInch);
    }
    p.end();
  }
  // commit() overlooks a failure of the last buffered bytes, and would put a cut-short
  // file in place of the old one.
  if (!out.flush()) {
    if (error) *error = out.errorString();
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
