/*
 * Runs the log report and the location report through their PDF and RTF exports and reads the
 * written files back, mostly with outside tools (pdftotext, pdfinfo, pdffonts, unrtf). A test
 * queues the answers of the file dialog in TestHost().files, sets up a PreviewCapture whose lambda
 * clicks the export tools, and then calls CreateReport or ShowLocationReport. The lambda runs
 * inside that call, so both the queue and the capture must be in place before it. Afterwards the
 * test compares the dialogs and messages that TestHost recorded, and the files in the ReportDir
 * folder, with what it expects.
 */
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include "ReportFixture.h"
#include "common/DialogFolders.h"
#include "reports/arLocList.h"
#include "reports/arLogList.h"

namespace {

QByteArray Locations() {
  return LocationXml(1, "Breakwall", "North end", "Rocks", "0") + LocationXml(2, "Creek", "", "", "1");
}

// Rows whose texts are easy to find again in what the readers give back.
QByteArray Entries(int n) {
  QByteArray x;
  // The day is padded to three digits: entry 7 gets "2020-01-007" and entry 60 "2020-01-060", so
  // no date is the beginning of another. Odd entries go to location 1 (Breakwall) and even ones to
  // location 2 (Creek); the row pattern in the PDF test repeats this rule.
  for (int i = 1; i <= n; ++i)
    x += EntryXml(i, {{entry::kStartDate, QString("2020-01-%1").arg(i, 3, 10, QChar('0'))},
                      {entry::kLocNo, i % 2 ? "1" : "2"},
                      {entry::kFishCaught, QString("Bream%1 Jewfish").arg(i)}});
  return x;
}

// What unrtf reads from an RTF file, as plain text (its HTML form keeps non-ASCII characters).
QString UnrtfText(const QString& file) {
  QTextDocument doc;
  doc.setHtml(RunTool("unrtf", {"--html", file}));
  // simplified() turns each run of white space into one space, so a text that unrtf breaks over
  // lines is still found by a plain contains().
  return doc.toPlainText().simplified();
}

}  // namespace

TEST(Export, PdfHasEveryRowTheTitleAndEmbeddedFonts) {
  ReportDir d(Entries(60), Locations());
  // Chosen without an extension, so that the export has to add ".pdf" itself.
  const QString chosen = d.dir.File("report");
  TestHost().files.push_back(chosen);
  // The dialog opens where the last export went.
  RememberDialogFolder(DialogPlace::Export, d.dir.File("earlier.pdf"));
  QStringList expectDates;
  int pages = 0;
  PreviewCapture cap([&](ar::ReportPreview& p) {
    ClickTool(p, "&PDF Export");
    // Read after the export click, and later compared with the number of pages found in the PDF. A
    // count taken before the layout is complete could be too low.
    pages = p.report().PageCount();
  });
  CreateReport(nullptr, {1, 5, 28}, d.fields, 0, false);
  ASSERT_EQ(cap.calls, 1);
  // The dialog the user saw.
  ASSERT_EQ(TestHost().dialogs.size(), 1u);
  // The size check above has to be an ASSERT: with no recorded dialog this index would be out of
  // range.
  const FileDialogRequest& rq = TestHost().dialogs[0];
  EXPECT_EQ(rq.title, "Save Report to PDF");
  EXPECT_EQ(rq.filter, "PDF Documents (*.pdf)|*.pdf");
  EXPECT_EQ(rq.defaultExt, ".pdf");
  EXPECT_EQ(rq.fileName, "PDF Files");
  // A file path was remembered, but the dialog is expected to get just its folder.
  EXPECT_EQ(rq.folder, d.dir.path());
  EXPECT_EQ(rq.flags, 260);
  EXPECT_TRUE(TestHost().messages.empty());
  ASSERT_GT(pages, 1);
  const QString pdf = chosen + ".pdf";
  ASSERT_TRUE(QFileInfo::exists(pdf));

  const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
  // pdftotext ends each page with a form feed, so counting them counts the pages.
  EXPECT_EQ(text.count(QChar('\f')), pages);
  for (int i = 1; i <= 60; ++i) {
    const QString date = QString("2020-01-%1").arg(i, 3, 10, QChar('0'));
    // Date, place and catch must follow each other with nothing but white space between, which
    // shows that the cells of one entry stay on one row. For i = 2 the pattern wants 2020-01-002,
    // Creek, Bream2 Jewfish; the space after the number keeps Bream2 from matching Bream20.
    const QRegularExpression row(QRegularExpression::escape(date) + "\\s+" + (i % 2 ? "Breakwall" : "Creek") +
                                 "\\s+Bream" + QString::number(i) + " Jewfish\\b");
    EXPECT_TRUE(row.match(text).hasMatch()) << date.toStdString();
  }
  EXPECT_EQ(text.count("Nembo Fishing Log - Log Reporting"), pages);
  EXPECT_TRUE(text.contains(QString("Page 1 of %1").arg(pages))) << text.left(400).toStdString();
  // arg() replaces every %1, so one argument fills both numbers, as in "Page 3 of 3" on the last
  // of three pages.
  EXPECT_TRUE(text.contains(QString("Page %1 of %1").arg(pages)));

  const QString info = RunTool("pdfinfo", {pdf});
  // The title in the PDF's properties is the report's documentName, not the heading printed on the
  // pages, which was counted above.
  EXPECT_TRUE(info.contains("Nembo Fish Log Entry Listing")) << info.toStdString();
  EXPECT_TRUE(QRegularExpression("Page size:\\s+84\\d(\\.\\d+)? x 59\\d").match(info).hasMatch()) << info.toStdString();  // landscape A4

  // Every font is embedded.
  const QStringList fonts = RunTool("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
  // mid(2) dropped the two heading lines of pdffonts. Without this check an empty list would pass
  // the loop below with nothing tested.
  ASSERT_FALSE(fonts.isEmpty());
  for (const QString& line : fonts) {
    const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
    ASSERT_GE(cols.size(), 5);
    // Counted from the end because a font type such as "CID TrueType" holds a space and shifts the
    // columns counted from the front. The last five pieces are emb, sub, uni and the two numbers
    // of the object ID.
    EXPECT_EQ(cols[cols.size() - 5], "yes") << line.toStdString();  // the emb column
    EXPECT_TRUE(line.contains("DejaVu") || line.contains("Liberation")) << line.toStdString();
  }
}

TEST(Export, RtfPlacesEveryTextEscaped) {
  // Holds the three characters that RTF reserves (backslash and both braces), one Latin-1 letter
  // and two characters beyond Latin-1.
  const QString tricky = "Back\\slash {braces} caf\u00e9 \u0101 \u4e2d";
  ReportDir d(EntryXml(1, {{entry::kStartDate, "2020-01-01"}, {entry::kLocNo, "1"}, {entry::kFishCaught, tricky}}) +
                  EntryXml(2, {{entry::kStartDate, "2020-01-02"}, {entry::kLocNo, "2"}, {entry::kFishCaught, "Tailor"}}),
              Locations());
  d.SetFieldText(28, field::kFieldWidth, "120");
  const QString chosen = d.dir.File("out.rtf");
  TestHost().files.push_back(chosen);
  PreviewCapture cap([&](ar::ReportPreview& p) { ClickTool(p, "&RTF Export"); });
  CreateReport(nullptr, {1, 5, 28}, d.fields, 0, false);
  ASSERT_EQ(cap.calls, 1);
  ASSERT_EQ(TestHost().dialogs.size(), 1u);
  const FileDialogRequest& rq = TestHost().dialogs[0];
  EXPECT_EQ(rq.title, "Save Report to RTF");
  EXPECT_EQ(rq.filter, "Rich Text Format (*.rtf)|*.rtf");
  EXPECT_EQ(rq.defaultExt, ".rtf");
  EXPECT_EQ(rq.fileName, "RTF Files");
  EXPECT_TRUE(TestHost().messages.empty());
  ASSERT_TRUE(QFileInfo::exists(chosen));  // already ends in ".rtf": used as chosen

  const QByteArray raw = d.dir.Read("out.rtf");
  EXPECT_TRUE(raw.startsWith("{\\rtf1"));
  // Non-ASCII characters must be written as escapes. The cast is needed because a plain char may
  // be signed, and bytes from 128 up would then be negative and pass.
  for (char c : raw) ASSERT_LT(static_cast<unsigned char>(c), 128u);
  EXPECT_TRUE(raw.contains("Back\\\\slash \\{braces\\} caf\\u233?"));
  EXPECT_TRUE(raw.contains("\\u257? \\u20013?"));
  EXPECT_TRUE(raw.contains("\\landscape"));
  // Flowing: a heading row and a row per entry, each entry underlined; no page of our own.
  EXPECT_EQ(raw.count("\\row"), 3);
  EXPECT_EQ(raw.count("\\trhdr"), 1);
  EXPECT_EQ(raw.count("\\clbrdrb"), 2 * 3);  // three cells, the last to the margin, twice
  EXPECT_FALSE(raw.contains("\\page"));

  const QString text = UnrtfText(chosen);
  // unrtf leaves out headers and footers; LibreOffice reads them in the RTF tests.
  EXPECT_TRUE(raw.contains("{\\header"));
  EXPECT_TRUE(raw.contains("Nembo Fishing Log - Log Reporting"));
  for (const char* s : {"Start Date", "Location", "Caught", "2020-01-01", "Breakwall", "2020-01-02", "Creek", "Tailor"})
    EXPECT_TRUE(text.contains(s)) << s << "\n" << text.toStdString();
  EXPECT_TRUE(text.contains("Back\\slash {braces} caf\u00e9 \u0101 \u4e2d")) << text.toStdString();
  // indexOf gives -1 for a missing text, which would pass as "earlier"; the loop above has already
  // shown that both dates are there.
  EXPECT_LT(text.indexOf("2020-01-01"), text.indexOf("2020-01-02"));
}

TEST(Export, FileNamesAndFailures) {
  struct Case {
    const char* tool;
    QString chosen;       // relative to the folder; empty: cancelled
    QString written;      // the file expected
  };
  // The extension is compared with its case: "report.pdf" is kept, but "report.RTF" and
  // "report.Pdf" get a second, lower-case extension.
  const Case cases[] = {
      {"&PDF Export", "report", "report.pdf"},
      {"&RTF Export", "report", "report.rtf"},
      {"&RTF Export", "report.RTF", "report.RTF.rtf"},
      {"&PDF Export", "report.Pdf", "report.Pdf.pdf"},
      {"&PDF Export", "report.pdf", "report.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.toStdString());
    ReportDir d(Entries(3), Locations());
    TestHost().files.push_back(d.dir.File(c.chosen));
    PreviewCapture cap([&](ar::ReportPreview& p) { ClickTool(p, c.tool); });
    CreateReport(nullptr, {1}, d.fields, 0, false);
    EXPECT_TRUE(QFileInfo::exists(d.dir.File(c.written)));
    EXPECT_TRUE(TestHost().messages.empty());
  }

  // A folder that cannot be written: the message names the full file, and the preview
  // stays usable for another try.
  ReportDir d(Entries(3), Locations());
  d.dir.Write("plain.txt", "x");
  // The path runs through plain.txt, which is a file and not a folder, so the write fails whatever
  // rights the test runs with.
  const QString bad = d.dir.File("plain.txt") + "/sub/report";
  TestHost().files.push_back(bad);
  TestHost().files.push_back(std::nullopt);  // then the user cancels
  TestHost().files.push_back(d.dir.File("again"));
  PreviewCapture cap([&](ar::ReportPreview& p) {
    ClickTool(p, "&PDF Export");
    // A failed ASSERT in a lambda leaves just the lambda; the checks after CreateReport still run.
    // Here it guards the index on the next line.
    ASSERT_EQ(TestHost().messages.size(), 1u);
    const MessageCall& m = TestHost().messages[0];
    EXPECT_EQ(m.title, "Export Error");
    EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    EXPECT_EQ(m.buttons, MsgButtons::OK);
    EXPECT_EQ(m.text, "Unable to write to the file " + bad +
                          ".pdf\r\nPlease ensure you have selected a valid directory and file for writing.");
    ClickTool(p, "&RTF Export");  // cancelled: nothing written, nothing said
    EXPECT_EQ(TestHost().messages.size(), 1u);
    ClickTool(p, "&RTF Export");
    EXPECT_EQ(TestHost().messages.size(), 1u);
  });
  CreateReport(nullptr, {1}, d.fields, 0, false);
  // One dialog for each queued answer: the bad path, the cancel and "again". The five dialogs of
  // the loop above are not among them, so the recorder has to start empty for each new setup;
  // otherwise this would be 8.
  EXPECT_EQ(TestHost().dialogs.size(), 3u);
  EXPECT_TRUE(QFileInfo::exists(d.dir.File("again.rtf")));
  // Neither the failed nor the cancelled export may leave a file behind.
  EXPECT_EQ(QDir(d.dir.path()).entryList({"*.rtf", "*.pdf"}, QDir::Files), QStringList({"again.rtf"}));
}

TEST(Export, ExistingFileIsReplaced) {
  ReportDir d(Entries(2), Locations());
  d.dir.Write("old.pdf", "not a pdf");
  TestHost().files.push_back(d.dir.File("old.pdf"));
  PreviewCapture cap([&](ar::ReportPreview& p) { ClickTool(p, "&PDF Export"); });
  CreateReport(nullptr, {1}, d.fields, 0, false);
  // A PDF starts with "%PDF", so the old text must be gone from the beginning of the file.
  EXPECT_TRUE(d.dir.Read("old.pdf").startsWith("%PDF"));
  EXPECT_TRUE(TestHost().messages.empty());
}

TEST(Export, LocationListingToPdfAndRtf) {
  ReportDir d("", LocationXml(1, "Breakwall", "Left at the lights~CL~Park by the pool", "Rocks~CL~Deep water", "0",
                              "-33.123456", "151.25", "10") +
                      LocationXml(2, "Creek \u00c4", "", "Sandy {flats}", "2", "-34", "150.5", "9.5"));
  // The same name is queued twice; each export adds its own extension, giving places.pdf and
  // places.rtf side by side.
  TestHost().files.push_back(d.dir.File("places"));
  TestHost().files.push_back(d.dir.File("places"));
  PreviewCapture cap([&](ar::ReportPreview& p) {
    ClickTool(p, "&PDF Export");
    ClickTool(p, "&RTF Export");
  });
  ShowLocationReport(nullptr);
  ASSERT_EQ(cap.calls, 1);
  ASSERT_EQ(TestHost().dialogs.size(), 2u);
  EXPECT_EQ(TestHost().dialogs[0].title, "Save Report to PDF");
  EXPECT_EQ(TestHost().dialogs[1].title, "Save Report to RTF");
  EXPECT_TRUE(TestHost().messages.empty());

  const QString pdf = d.dir.File("places.pdf");
  const QString info = RunTool("pdfinfo", {pdf});
  EXPECT_TRUE(info.contains("Nembo Locations Listing")) << info.toStdString();
  // A4 is about 595 x 842 points, so this listing is upright, while the log report lies on its
  // side.
  EXPECT_TRUE(QRegularExpression("Page size:\\s+59\\d(\\.\\d+)? x 84\\d").match(info).hasMatch()) << info.toStdString();
  const QString text = RunTool("pdftotext", {"-layout", pdf, "-"});
  const QString rtf = UnrtfText(d.dir.File("places.rtf"));
  // ~CL~ in the data stands for a line break, so its two halves are looked for as separate texts.
  for (const QString& s : {QString("Nembo Fishing Log - Locations Listing"), QString("How To Get There"),
                           QString("Page 1 of 1"), QString("Breakwall"), QString("Creek \u00c4"), QString("Rocks"),
                           QString("Deep water"), QString("Left at the lights"), QString("Park by the pool"),
                           QString("Sandy {flats}"), QString("Land/Boat"), QString("-33.123456"), QString("9.5")}) {
    EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
    if (!s.startsWith("Nembo") && !s.startsWith("Page")) {  // in the RTF's header and footer, which unrtf leaves out
      EXPECT_TRUE(rtf.contains(s)) << s.toStdString() << "\n" << rtf.toStdString();
    }
  }
  EXPECT_TRUE(QRegularExpression("Accessible By:\\s*Land\\b").match(text).hasMatch());
}

TEST(Export, CancelledReportIsRefusedBeforeTheFileDialog) {
  // With 3000 entries the layout is still running when the preview appears. The lambda asserts
  // this first, because cancelling a finished report would not leave it incomplete.
  ReportDir d(Entries(3000), Locations());
  PreviewCapture cap([&](ar::ReportPreview& p) {
    ASSERT_FALSE(p.report().Finished());
    QTest::mouseClick(p.cmdCancel, Qt::LeftButton);
    ClickTool(p, "&PDF Export");
    ClickTool(p, "&RTF Export");
  });
  CreateReport(nullptr, {1, 5, 28}, d.fields, 0, false);
  ASSERT_EQ(cap.calls, 1);
  // No answer was queued in files: the refusal must come before a dialog is asked for, with one
  // message for each of the two tools.
  EXPECT_TRUE(TestHost().dialogs.empty());
  ASSERT_EQ(TestHost().messages.size(), 2u);
  for (const MessageCall& m : TestHost().messages) {
    EXPECT_EQ(m.title, "Nembo Fish Log Entry Listing");
    EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    EXPECT_EQ(m.text,
              "This report was cancelled before all its pages were made, so it is incomplete and cannot be exported.\r\n"
              "Close the preview and run the report again to have all of it.");
  }
  EXPECT_TRUE(QDir(d.dir.path()).entryList({"*.rtf", "*.pdf"}, QDir::Files).isEmpty());
}
