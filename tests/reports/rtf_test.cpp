// The RTF export as a word processor reads it: LibreOffice lays it out itself, and what it
// shows is checked, page by page and row by row.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include "ReportFixture.h"
#include "reports/arLocList.h"
#include "reports/arLogList.h"

namespace {

// Converts with LibreOffice in a private profile, so tests running at once do not meet.
// The file written, or an empty text.
QString Convert(const QString& file, const QString& format, const QString& ext) {
  QTemporaryDir profile;
  QTemporaryDir out;
  out.setAutoRemove(false);
  QProcess p;
  p.start("soffice", {"--headless", "--norestore", "-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(),
                      "--convert-to", format, "--outdir", out.path(), file});
  // Only a guard against a hang; the speed is measured in bench/.
  if (!p.waitForFinished(240000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  const QString result = out.path() + "/" + QFileInfo(file).completeBaseName() + "." + ext;
  return QFileInfo::exists(result) ? result : QString();
}

QString ReadUtf8(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

QString UnrtfText(const QString& file) {
  QTextDocument doc;
  doc.setHtml(RunTool("unrtf", {"--html", file}));
  return doc.toPlainText();
}

QByteArray Locations() {
  return LocationXml(1, "Breakwall", "", "", "0") + LocationXml(2, "Creek \u00c4", "", "", "1");
}

QString Date(int i) { return QString("2019-%1-%2").arg(1 + i / 28, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0')); }

}  // namespace

TEST(Rtf, LogReportFlowsThroughAWordProcessorWithEveryRow) {
  const int n = 300;
  QByteArray entries;
  for (int i = 0; i < n; ++i)
    entries += EntryXml(i + 1, {{entry::kStartDate, Date(i)},
                                {entry::kLocNo, i % 2 ? "2" : "1"},
                                {entry::kFishCaught, QString("Bream%1 {x} \\ caf\u00e9").arg(i)},
                                {entry::kObbos, QString("first%1~CL~second%1").arg(i)}});
  ReportDir d(entries, Locations());
  const QString rtf = d.dir.File("log.rtf");
  TestHost().files.push_back(rtf);
  int previewPages = 0;
  PreviewCapture cap([&](ar::ReportPreview& p) {
    ClickTool(p, "&RTF Export");
    previewPages = p.report().PageCount();
  });
  CreateReport(nullptr, {1, 5, 28, 31}, d.fields, 0, false);
  ASSERT_EQ(cap.calls, 1);
  ASSERT_TRUE(TestHost().messages.empty());
  const QByteArray raw = d.dir.Read("log.rtf");
  EXPECT_EQ(raw.count("\\trhdr"), 1);  // one line of headings, repeated by the reader
  EXPECT_EQ(raw.count("\\row"), n + 1);
  EXPECT_EQ(raw.count("\\sl-20"), (n - 1) / 100);  // long tables are parted for the readers' speed
  EXPECT_FALSE(raw.contains("\\pvpg"));  // nothing placed on the page by hand
  EXPECT_TRUE(raw.contains("{\\field{\\*\\fldinst PAGE }"));
  EXPECT_TRUE(raw.contains("{\\field{\\*\\fldinst NUMPAGES }"));
  EXPECT_TRUE(raw.contains("\\landscape"));

  // Row by row, in order, each text in its cell.
  const QString txt = ReadUtf8(Convert(rtf, "txt:Text (encoded):UTF8", "txt"));
  ASSERT_FALSE(txt.isEmpty());
  const QStringList lines = txt.split('\n');
  qsizetype at = 0;
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const qsizetype row = lines.indexOf(Date(i), at);
    ASSERT_GE(row, 0);
    ASSERT_LT(row + 4, lines.size());
    EXPECT_EQ(lines[row + 1].trimmed(), i % 2 ? "Creek \u00c4" : "Breakwall");
    EXPECT_EQ(lines[row + 2].trimmed(), QString("Bream%1 {x} \\ caf\u00e9").arg(i));
    EXPECT_TRUE(lines[row + 3].contains(QString("first%1").arg(i)));  // a line break within the cell
    EXPECT_TRUE(lines[row + 3].contains(QString("second%1").arg(i)) || lines[row + 4].contains(QString("second%1").arg(i)));
    at = row + 1;
  }

  // Page by page: the header, the headings and the numbering on each, rows on each.
  const QString pdf = Convert(rtf, "pdf", "pdf");
  ASSERT_FALSE(pdf.isEmpty());
  const QRegularExpression pagesLine("Pages:\\s+(\\d+)");
  const int pages = pagesLine.match(RunTool("pdfinfo", {pdf})).captured(1).toInt();
  ASSERT_GT(pages, 1);
  EXPECT_LE(pages, previewPages + 2);
  const QStringList pageTexts = RunTool("pdftotext", {"-layout", pdf, "-"}).split('\f');
  ASSERT_GE(pageTexts.size(), pages);
  int rowsSeen = 0;
  for (int i = 0; i < pages; ++i) {
    SCOPED_TRACE(i + 1);
    const QString& t = pageTexts[i];
    EXPECT_TRUE(t.contains("Nembo Fishing Log - Log Reporting"));
    EXPECT_TRUE(t.contains("Printed on "));
    EXPECT_TRUE(t.contains(QString("Page %1 of %2").arg(i + 1).arg(pages))) << t.toStdString();
    // LibreOffice does not repeat an RTF header row, so the headings are looked for on the
    // first page; other word processors repeat them.
    if (i == 0) {
      EXPECT_TRUE(QRegularExpression("Start Date\\s+Location\\s+Caught\\s+Observations").match(t).hasMatch());
    }
    const int here = static_cast<int>(t.count(QRegularExpression("\\b2019-\\d\\d-\\d\\d\\b")));
    EXPECT_GT(here, 0);  // no page of headings only
    rowsSeen += here;
  }
  EXPECT_EQ(rowsSeen, n);

  // An independent RTF reader finds the texts too.
  const QString un = UnrtfText(rtf);
  for (int i : {0, 149, 299}) {
    EXPECT_TRUE(un.contains(Date(i)));
    EXPECT_TRUE(un.contains(QString("Bream%1 {x} \\ caf\u00e9").arg(i)));
  }
}

TEST(Rtf, LocationListingShowsEveryTextWhole) {
  const QString longDirections =
      "Follow the railway line north past the old station, then take the M1 motorway exit to the beach road";
  ReportDir d("", LocationXml(1, "Breakwall", longDirections + "~CL~Park by the pool", "Rocks~CL~Deep water", "0",
                              "-33.123456", "151.25", "10") +
                      LocationXml(2, "Creek \u00c4", "", "Sandy {flats}", "2", "-34", "150.5", "9.5"));
  const QString rtf = d.dir.File("places.rtf");
  TestHost().files.push_back(rtf);
  PreviewCapture cap([&](ar::ReportPreview& p) { ClickTool(p, "&RTF Export"); });
  ShowLocationReport(nullptr);
  ASSERT_EQ(cap.calls, 1);
  ASSERT_TRUE(TestHost().messages.empty());

  const QString pdf = Convert(rtf, "pdf", "pdf");
  ASSERT_FALSE(pdf.isEmpty());
  EXPECT_TRUE(RunTool("pdfinfo", {pdf}).contains(QRegularExpression("Page size:\\s+59\\d(\\.\\d+)? x 84\\d")));
  const QString text = RunTool("pdftotext", {pdf, "-"}).simplified();
  for (const QString& s :
       {QString("Nembo Fishing Log - Locations Listing"), QString("Location"), QString("Description"),
        QString("How To Get There"), QString("Page 1 of 1"), QString("Breakwall"), QString("Creek \u00c4"),
        QString("Rocks"), QString("Deep water"), longDirections, QString("Park by the pool"), QString("Sandy {flats}"),
        QString("Accessible By: Land"), QString("Accessible By: Land/Boat"), QString("Latt/Long: -33.123456 151.25 GMT 10"),
        QString("Latt/Long: -34 150.5 GMT 9.5")})
    EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
  const QString un = UnrtfText(rtf).simplified();
  for (const QString& s : {longDirections, QString("Sandy {flats}"), QString("Creek \u00c4")})
    EXPECT_TRUE(un.contains(s)) << s.toStdString() << "\n" << un.toStdString();
}
