#include "Render.h"

#include <QBuffer>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <cmath>

namespace ar {

namespace {
// Line thickness: one pixel of the original screen, 15 twips.
constexpr double kLineWidth = 15.0;

QString FontKey(const Font& f) {
  return f.name + QLatin1Char('|') + QString::number(f.size) + (f.bold ? QStringLiteral("|b") : QString());
}

QPageLayout::Orientation PageOrientationOf(const Report& r) {
  return r.pageOrientation() == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}
}  // namespace

QString ItemText(const TextItem& t, int pageCount) {
  if (!t.pageCount) return t.text;
  if (pageCount < 0) return t.text.left(t.countCut);
  QString text = t.text;
  return text.replace(kCountMarker, QString::number(pageCount));
}

double ItemX(const TextItem& t, int pageCount) {
  if (!t.pageCount) return t.origin.x();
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
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  for (const LineItem& l : page.lines) painter.drawLine(l.a, l.b);
  // Fonts are sized for the device; the scale above would otherwise shrink them twice.
  QHash<QString, QFont> fonts;
  QString current;
  for (const TextItem& t : page.texts) {
    const QString key = FontKey(t.font);
    if (key != current) {
      auto it = fonts.find(key);
      if (it == fonts.end()) {
        QFont f = MakeFont(t.font);
        f.setPointSizeF(t.font.size / scale);
        it = fonts.insert(key, f);
      }
      painter.setFont(*it);
      current = key;
    }
    painter.drawText(QPointF(ItemX(t, count), t.origin.y()), ItemText(t, count));
  }
  painter.restore();
}

QImage PageImage(const Report& report, int index, double dpi) {
  const QSizeF paper = report.PaperSize() * (dpi / kTwipsPerInch);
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
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), PageOrientationOf(report), QMarginsF(0, 0, 0, 0)));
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
  if (!out.commit()) {
    if (error) *error = out.errorString();
    return false;
  }
  return true;
}

QByteArray RtfEscape(const QString& text) {
  QByteArray out;
  out.reserve(text.size() + 8);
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
  return out;
}

QByteArray RtfDocument(const Report& report) {
  // One font table entry per face the pages use, named as drawn.
  QStringList faces;
  auto faceOf = [&](const Font& f) {
    const QFont font = MakeFont(f);
    const QString family = font.family() + (font.stretch() < QFont::Unstretched ? QStringLiteral(" Condensed") : QString());
    int i = static_cast<int>(faces.indexOf(family));
    if (i < 0) {
      faces << family;
      i = static_cast<int>(faces.size()) - 1;
    }
    return i;
  };
  QByteArray body;
  const int count = report.PageCount();
  int shapes = 0;
  for (int pi = 0; pi < count; ++pi) {
    const Page& page = report.Pages()[static_cast<size_t>(pi)];
    for (const ImageItem& im : page.images) {
      QByteArray png;
      QBuffer buf(&png);
      buf.open(QIODevice::WriteOnly);
      im.image.save(&buf, "PNG");
      body += "\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(qRound(im.rect.left())) + "\\posy" +
              QByteArray::number(qRound(im.rect.top())) + "\\absw" + QByteArray::number(qRound(im.rect.width())) +
              "\\absh-" + QByteArray::number(qRound(im.rect.height())) + "{\\pict\\pngblip\\picw" +
              QByteArray::number(im.image.width()) + "\\pich" + QByteArray::number(im.image.height()) +
              "\\picwgoal" + QByteArray::number(qRound(im.rect.width())) + "\\pichgoal" +
              QByteArray::number(qRound(im.rect.height())) + "\n" + png.toHex() + "}\\par\n";
    }
    for (const TextItem& t : page.texts) {
      const QString text = ItemText(t, count);
      const double x = ItemX(t, count);
      const double w = MetricsFor(t.font).Advance(text);
      // Room to spare, so a reader with slightly wider glyphs does not wrap the line.
      const int absw = static_cast<int>(std::ceil(w * 1.2)) + 60;
      // Word processors paint frames opaque: a frame kept inside its control's box leaves
      // the lines beside it visible.
      const double top = t.origin.y() - t.ascent;
      const int absh = static_cast<int>(std::max(t.ascent, std::min(std::ceil(t.lineHeight), std::floor(t.box.bottom() - top))));
      body += "\\pard\\plain\\pvpg\\phpg\\posx" + QByteArray::number(qRound(x)) + "\\posy" +
              QByteArray::number(qRound(top)) + "\\absw" + QByteArray::number(absw) +
              "\\absh-" + QByteArray::number(absh) + "\\nowrap\\f" +
              QByteArray::number(faceOf(t.font)) + "\\fs" + QByteArray::number(qRound(t.font.size * 2)) +
              (t.font.bold ? "\\b " : " ") + RtfEscape(text) + "\\par\n";
    }
    // The page's frames hang on this flowing paragraph, and so do its lines, drawn as
    // shapes in front of the text.
    body += "\\pard\\plain\\fs2 ";
    for (const LineItem& l : page.lines) {
      const QPointF d = l.b - l.a;
      const int shape = ++shapes;
      body += "{\\shp{\\*\\shpinst\\shpleft" + QByteArray::number(qRound(std::min(l.a.x(), l.b.x()))) +
              "\\shptop" + QByteArray::number(qRound(std::min(l.a.y(), l.b.y()))) + "\\shpright" +
              QByteArray::number(qRound(std::max(l.a.x(), l.b.x()))) + "\\shpbottom" +
              QByteArray::number(qRound(std::max(l.a.y(), l.b.y()))) +
              "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0\\shpz" +
              QByteArray::number(shape) + "\\shplid" + QByteArray::number(1024 + shape) +
              "{\\sp{\\sn shapeType}{\\sv 20}}{\\sp{\\sn fFlipH}{\\sv " + ((d.x() < 0) != (d.y() < 0) && d.y() != 0 ? "1" : "0") +
              "}}{\\sp{\\sn lineWidth}{\\sv " + QByteArray::number(qRound(kLineWidth * 635)) + "}}}}\n";
    }
    body += pi + 1 < count ? "\\page\\par\n" : "\\par\n";
  }
  if (count == 0) body += "\\pard\\plain\\fs2\\par\n";
  const QSizeF paper = report.PaperSize();
  const QByteArray w = QByteArray::number(qRound(paper.width()));
  const QByteArray h = QByteArray::number(qRound(paper.height()));
  const bool landscape = report.pageOrientation() == kLandscape;
  QByteArray doc = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  for (int i = 0; i < faces.size(); ++i)
    doc += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 " + RtfEscape(faces[i]) + ";}";
  if (faces.isEmpty()) doc += "{\\f0\\fnil\\fcharset0 DejaVu Sans;}";
  doc += "}\n{\\info{\\title " + RtfEscape(report.documentName) + "}}\n";
  doc += "\\paperw" + w + "\\paperh" + h + "\\margl0\\margr0\\margt0\\margb0" + (landscape ? "\\landscape" : "") + "\n";
  doc += "\\sectd" + QByteArray(landscape ? "\\lndscpsxn" : "") + "\\pgwsxn" + w + "\\pghsxn" + h +
         "\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\n";
  doc += body;
  doc += "}\n";
  return doc;
}

bool WriteRtf(const Report& report, const QString& file, QString* error) {
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) {
    if (error) *error = out.errorString();
    return false;
  }
  const QByteArray doc = RtfDocument(report);
  if (out.write(doc) != doc.size() || !out.commit()) {
    if (error) *error = out.errorString();
    return false;
  }
  return true;
}

}  // namespace ar
