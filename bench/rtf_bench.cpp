// The log report's RTF on 2,500 entries over 40 locations, default columns: how long our
// writer takes, and how long a word processor (LibreOffice, headless, a private profile)
// takes to lay it out into a PDF. Needs soffice on the PATH.
#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>

#include "common/mMain.h"
#include "reports/arLogList.h"
#include "reports/engine/ReportPreview.h"
#include "reports/engine/RtfWriter.h"
#include "store/ReportLayouts.h"
#include "store/cSQL.h"

namespace {

using Clock = std::chrono::steady_clock;
QTemporaryDir* gDir = nullptr;
QVector<ReportField> gFields;
QList<int> gDefault;
constexpr int kEntries = 2500;

void Setup() {
  gDir = new QTemporaryDir;
  OpenReportBenchDir(gDir->path(), kEntries, gFields, gDefault);
}

// The report made and written as RTF, from CreateReport on.
double WriteReport(const QString& file, int* previewPages) {
  Clock::time_point t0 = Clock::now(), t1;
  ar::SetPreviewHook([&](ar::ReportPreview& p) {
    p.RunToEnd();
    if (!ar::WriteRtf(p.report(), file)) std::abort();
    t1 = Clock::now();
    if (previewPages) *previewPages = p.report().PageCount();
  });
  CreateReport(nullptr, gDefault, gFields, 0, false);
  ar::SetPreviewHook(nullptr);
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_RtfWrite(benchmark::State& state) {
  const QString file = gDir->filePath("log.rtf");
  int pages = 0;
  for (auto _ : state) state.SetIterationTime(WriteReport(file, &pages));
  state.counters["preview_pages"] = pages;
  state.counters["rtf_MB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
}
BENCHMARK(BM_RtfWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The conversion a user waits for when opening the file in a word processor.
void BM_RtfInWordProcessor(benchmark::State& state) {
  const QString file = gDir->filePath("log.rtf");
  WriteReport(file, nullptr);
  int pages = 0;
  for (auto _ : state) {
    QTemporaryDir profile, out;
    // The profile is made once beforehand, so the figure is the conversion's, not the set-up's.
    QProcess warm;
    warm.start("soffice", {"--headless", "--norestore",
                           "-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(), "--terminate_after_init"});
    warm.waitForFinished(120000);
    const Clock::time_point t0 = Clock::now();
    QProcess p;
    p.start("soffice", {"--headless", "--norestore",
                        "-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(), "--convert-to", "pdf",
                        "--outdir", out.path(), file});
    if (!p.waitForFinished(600000)) {
      p.kill();
      state.SkipWithError("soffice did not finish in 600 s");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    QProcess info;
    info.start("pdfinfo", {out.filePath("log.pdf")});
    info.waitForFinished();
    pages = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).toInt();
    if (pages == 0) state.SkipWithError("no PDF");
  }
  state.counters["pdf_pages"] = pages;
}
BENCHMARK(BM_RtfInWordProcessor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Setup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  gSQL.DeInit();
  SetAppPathOverride(QString());
  SetDataPathOverride(QString());
  delete gDir;
  return 0;
}
