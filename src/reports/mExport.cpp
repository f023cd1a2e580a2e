/*
 * Exports a report to a file in four steps: ask for a name, run the report to its end, write it,
 * and tell the user if the writing failed. RTF and PDF share one routine and differ only in a
 * constant table of texts and a flag. Completeness is checked before the dialog and again after
 * the run, because running the report can itself leave it incomplete.
 */
#include "mExport.h"

#include "common/Host.h"
#include "common/mErrors.h"
#include "common/DialogFolders.h"
#include "common/mMain.h"
#include "engine/Render.h"
#include "engine/RtfWriter.h"
#include "engine/Report.h"
#include "engine/ReportPreview.h"

namespace {
// The routine text names the caller for Trap; pdf picks the writer. The extension must keep its
// dot and three letters, because Export compares exactly four characters.
struct ExportKind {
  const char* routine;
  const char* filter;
  const char* ext;
  const char* title;
  const char* initialName;
  bool pdf;
};
constexpr ExportKind kRtf{"RTFExport", "Rich Text Format (*.rtf)|*.rtf", ".rtf", "Save Report to RTF", "RTF Files", false};
constexpr ExportKind kPdf{"PDFExport", "PDF Documents (*.pdf)|*.pdf", ".pdf", "Save Report to PDF", "PDF Files", true};

void Export(ar::Report& report, const ExportKind& kind) {
  if (ar::RefuseIncomplete(report, QStringLiteral("exported"))) return;
  FileDialogRequest request;
  // If preparing the request fails, the export ends here and no dialog opens.
  if (!Trap("mMain", kind.routine, [&] {
        request.filter = QString::fromLatin1(kind.filter);
        request.defaultExt = QString::fromLatin1(kind.ext);
        request.title = QString::fromLatin1(kind.title);
        request.fileName = QString::fromLatin1(kind.initialName);
        request.folder = DialogStartFolder(DialogPlace::Export);
        request.flags = 4 | 256;  // no read-only box, no validation of the typed name
      }))
    return;
  const std::optional<QString> chosen = Host().FileDialog(request);
  if (!chosen) return;
  Ignore([&] { RememberDialogFolder(DialogPlace::Export, *chosen); });
  // The extension is compared with its case: "report.RTF" becomes "report.RTF.rtf".
  QString name = *chosen;
  const QString ext = QString::fromLatin1(kind.ext);
  // "trip" becomes "trip.pdf", while "trip.pdf" stays as it is. A name shorter than four
  // characters is compared whole, so it gains the extension too.
  if (name.right(4) != ext) name += ext;
  // The report's own failures are reported as they happen; what they leave is not whole.
  report.RunToEnd();
  if (ar::RefuseIncomplete(report, QStringLiteral("exported"))) return;
  // Starts false so that a writer which fails without returning still leads to the message below.
  bool ok = false;
  Ignore([&] {
    ok = kind.pdf ? ar::WritePdf(report, name) : ar::WriteRtf(report, name);
  });
  if (!ok)
    Host().MessageBox(QStringLiteral("Unable to write to the file ") + name +
                          QStringLiteral("\r\nPlease ensure you have selected a valid directory and file for writing."),
                      QStringLiteral("Export Error"), MsgIcon::Exclamation, MsgButtons::OK, MsgResult::OK);
}
}  // namespace

void RTFExport(ar::Report& report) { Export(report, kRtf); }
void PDFExport(ar::Report& report) { Export(report, kPdf); }
