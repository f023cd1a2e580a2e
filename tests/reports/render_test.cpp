// Pages drawn from kept glyphs against the same pages set text by text, and the measures
// kept for repeated texts against fresh ones.
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextLayout>
#include <cmath>

#include "ReportFixture.h"
#include "reports/arLocList.h"
#include "reports/arLogList.h"

namespace {

// A page as a painter draws it when every text is set on its own with drawText, in its
// font sized for the device: the way pages were drawn before glyphs were kept.
void DrawTextByText(QPainter& painter, const ar::Report& report, int index, double dpi) {
  const ar::Page& page = report.Pages()[static_cast<size_t>(index)];
  const int count = report.Complete() ? report.PageCount() : -1;
  painter.save();
  const double scale = dpi / ar::kTwipsPerInch;
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const ar::ImageItem& im : page.images) painter.drawImage(im.rect, im.image);
  QPen pen(Qt::black);
  pen.setWidthF(15.0);
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  for (const ar::LineItem& l : page.lines) painter.drawLine(l.a, l.b);
  for (const ar::TextItem& t : page.texts) {
    QFont f = ar::MakeFont(t.font);
    f.setPointSizeF(t.font.size / scale);
    painter.setFont(f);
    painter.drawText(QPointF(ar::ItemX(t, count), t.origin.y()), ar::ItemText(t, count));
  }
  painter.restore();
}

QImage TextByTextImage(const ar::Report& report, int index, double dpi) {
  QImage img = ar::PageImage(report, index, dpi);  // the same size and resolution
  img.fill(Qt::white);
  QPainter p(&img);
  DrawTextByText(p, report, index, dpi);
  return img;
}

void WriteTextByTextPdf(const ar::Report& report, const QString& file) {
  QPdfWriter pdf(file);
  pdf.setResolution(static_cast<int>(ar::kTwipsPerInch));
  pdf.setPageLayout(ar::PageLayoutOf(report));
  QPainter p(&pdf);
  for (int i = 0; i < report.PageCount(); ++i) {
    if (i > 0) pdf.newPage();
    DrawTextByText(p, report, i, ar::kTwipsPerInch);
  }
}

// The pages sent to a printer as the preview's Print does, into a file: drawn by the engine
// or set text by text.
void Print(const ar::Report& report, const QString& file, bool textByText) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  printer.setFullPage(true);
  printer.setPageLayout(ar::PageLayoutOf(report));
  QPainter p(&printer);
  for (int i = 0; i < report.PageCount(); ++i) {
    if (i > 0) printer.newPage();
    if (textByText)
      DrawTextByText(p, report, i, printer.resolution());
    else
      ar::RenderPage(p, report, i, printer.resolution());
  }
}

struct Word {
  int page;
  double x0, y0, x1, y1;
  QString text;
};

// The words a PDF reader finds, page by page, with their boxes in points.
std::vector<Word> PdfWords(const QString& file) {
  const QString html = RunTool("pdftotext", {"-bbox", file, "-"});
  static const QRegularExpression word(
      "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
  std::vector<Word> out;
  int page = 0;
  for (const QString& line : html.split('\n')) {
    if (line.contains("<page ")) ++page;
    const QRegularExpressionMatch m = word.match(line);
    if (m.hasMatch())
      out.push_back(Word{page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                         m.captured(4).toDouble(), m.captured(5)});
  }
  return out;
}

// Every page the same in pixels, at the preview's and a printer-like resolution, and the
// PDF the same word for word, each word where the text-by-text PDF has it.
void ExpectSameAsTextByText(const ar::Report& r, const QString& dir) {
  ASSERT_TRUE(r.Complete());
  ASSERT_GT(r.PageCount(), 1);
  for (int i = 0; i < r.PageCount(); ++i)
    for (double dpi : {96.0, 150.0}) {
      SCOPED_TRACE(QString("page %1 at %2 dpi").arg(i + 1).arg(dpi).toStdString());
      const QImage kept = ar::PageImage(r, i, dpi);
      const QImage set = TextByTextImage(r, i, dpi);
      ASSERT_EQ(kept.size(), set.size());
      EXPECT_TRUE(kept == set);
    }
  ASSERT_TRUE(ar::WritePdf(r, dir + "/kept.pdf"));
  WriteTextByTextPdf(r, dir + "/set.pdf");
  Print(r, dir + "/printed.pdf", false);
  Print(r, dir + "/printed-set.pdf", true);
  for (auto [ours, theirs] : {std::pair{"/kept.pdf", "/set.pdf"}, {"/printed.pdf", "/printed-set.pdf"}}) {
    SCOPED_TRACE(ours);
    const std::vector<Word> a = PdfWords(dir + ours), b = PdfWords(dir + theirs);
    ASSERT_GT(b.size(), 50u);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(a.back().page, r.PageCount());
    for (size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(b[i].text.toStdString());
      EXPECT_EQ(a[i].page, b[i].page);
      EXPECT_EQ(a[i].text, b[i].text);
      // A page's glyphs of one face are placed one after another in a PDF, so where each
      // text starts may differ in the last digits written: within 1/10,000 point.
      for (auto [x, y] : {std::pair{a[i].x0, b[i].x0}, {a[i].y0, b[i].y0}, {a[i].x1, b[i].x1}, {a[i].y1, b[i].y1}})
        EXPECT_NEAR(x, y, 1e-4);
    }
  }
}

}  // namespace

TEST(Render, LogReportPagesMatchThePagesSetTextByText) {
  // Wrapped and grown columns, texts that repeat and texts that do not, characters from
  // other faces, and the page numbering.
  QByteArray entries;
  const QString caught[] = {"Bream~CL~Flathead", "", "Caf\u00e9 {braces} back\\slash \u0101 \u4e2d \u2713",
                            "Luderick, Drummer and a Snapper of about 2 kg taken on a running sinker rig close in"};
  for (int i = 1; i <= 90; ++i)
    entries += EntryXml(i, {{entry::kStartDate, QString("2021-%1-%2").arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0'))},
                            {entry::kLocNo, i % 3 ? "1" : "2"},
                            {entry::kFishCaught, caught[i % 4]},
                            {entry::kObbos, i % 5 ? QString("Slow start~CL~fish came on at dusk %1").arg(i % 7) : QString()}});
  ReportDir d(entries, LocationXml(1, "Breakwall", "", "", "0") + LocationXml(2, "Creek \u00c4", "", "", "1"));
  PreviewCapture cap([&](ar::ReportPreview& p) {
    p.RunToEnd();
    ExpectSameAsTextByText(p.report(), d.dir.path());
  });
  // Every field: several lines of columns, grown texts pushing down the ones below.
  QList<int> all;
  for (qsizetype k = 1; k <= d.fields.size(); ++k) all << static_cast<int>(k);
  CreateReport(nullptr, all, d.fields, 0, false);
  ASSERT_EQ(cap.calls, 1);
}

TEST(Render, LocationListingPagesMatchThePagesSetTextByText) {
  // Shrunk coordinates, several-line descriptions and the long name clipped to its box.
  QByteArray locations;
  for (int i = 1; i <= 40; ++i)
    locations += LocationXml(i, i % 4 ? QString("Spot %1").arg(i) : QString("A very long name for spot %1 by the wall").arg(i),
                             "North~CL~left at the ramp", i % 2 ? "Rocks~CL~Deep {water} \u00e9" : "", QString::number(i % 3),
                             i % 5 ? "-33.87" : "-33.8712345678901", "151.2098765432109", "10.5");
  ReportDir d("", locations);
  PreviewCapture cap([&](ar::ReportPreview& p) {
    p.RunToEnd();
    ExpectSameAsTextByText(p.report(), d.dir.path());
  });
  ShowLocationReport(nullptr);
  ASSERT_EQ(cap.calls, 1);
}

TEST(Render, KeptMeasuresAreTheFontsOwnPastTheirBound) {
  const ar::Font font{"Tahoma", 9, false};
  const ar::Metrics& m = ar::MetricsFor(font);
  const QFontMetricsF fresh(ar::MakeFont(font), ar::MeasureDevice());
  // More distinct texts than are kept, so the first ones are measured again later.
  QStringList texts;
  for (int i = 0; i < 30000; ++i) texts << QString("Row %1 W%2").arg(i).arg(QString(i % 13, QChar('i')));
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < texts.size(); i += round ? 997 : 1) ASSERT_EQ(m.Advance(texts[i]), fresh.horizontalAdvance(texts[i])) << i;
  // The same words in a narrow and a wide box, and in a bold face.
  const QString para = "Luderick, Drummer and a Snapper of about 2 kg taken on a running sinker rig";
  const std::vector<QString> narrow = m.Wrapped(para, 1500), wide = m.Wrapped(para, 4000);
  EXPECT_GT(narrow.size(), wide.size());
  EXPECT_GT(wide.size(), 1u);
  for (const auto* lines : {&narrow, &wide}) {
    QString joined;
    for (const QString& l : *lines) joined += (joined.isEmpty() ? "" : " ") + l;
    EXPECT_EQ(joined, para);
  }
  for (const QString& l : narrow) EXPECT_LE(m.Advance(l), 1500);
  const ar::Metrics& bold = ar::MetricsFor(ar::Font{"Tahoma", 9, true});
  EXPECT_GT(bold.Advance(para), m.Advance(para));
  // Glyphs: one for each letter here, on the baseline, advancing left to right.
  const QList<QGlyphRun> runs = m.Glyphs("Bream 12");
  ASSERT_EQ(runs.size(), 1);
  const QList<QPointF> at = runs[0].positions();
  ASSERT_EQ(at.size(), 8);
  EXPECT_EQ(at[0], QPointF(0, 0));
  for (qsizetype i = 1; i < at.size(); ++i) {
    EXPECT_GT(at[i].x(), at[i - 1].x());
    EXPECT_EQ(at[i].y(), 0);
  }
  EXPECT_LT(at.back().x(), m.Advance("Bream 12"));
}
