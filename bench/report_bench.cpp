// Log report figures on a realistic program directory: 10,000 entries over 40 locations,
// the default report (the fields whose FieldDefault is not "0").
#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>

#include "common/mMain.h"
#include "store/EntryLayout.h"
#include "store/ReportLayouts.h"
#include "reports/arLogList.h"
#include "reports/engine/Render.h"
#include "reports/engine/RtfWriter.h"
#include "reports/engine/ReportPreview.h"
#include "store/cSQL.h"

namespace {

using Clock = std::chrono::steady_clock;
QTemporaryDir* gDir = nullptr;
RecordList gFields;
QList<int> gDefault;

void Setup() {
  gDir = new QTemporaryDir;
  MakeBenchDir(gDir->path(), 10000, 40);
  SetAppPathOverride(gDir->path());
  if (gSQL.Init() != 0 || gSQL.FieldList(gFields) != 0) std::abort();
  for (size_t k = 0; k < gFields.size(); ++k)
    if (Field(gFields[k], field::kFieldDefault) != QLatin1String("0")) gDefault << static_cast<int>(k + 1);
}

// From CreateReport to the preview holding its first page.
void BM_FirstPage(benchmark::State& state) {
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now(), t1;
    int ready = 0;
    ar::SetPreviewHook([&](ar::ReportPreview& p) {
      t1 = Clock::now();
      ready = p.report().ReadyPages();
    });
    CreateReport(nullptr, gDefault, gFields, 0, false);
    ar::SetPreviewHook(nullptr);
    if (ready < 1) state.SkipWithError("no first page");
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}
BENCHMARK(BM_FirstPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// From CreateReport to a finished PDF of every page.
void BM_Pdf(benchmark::State& state) {
  const QString file = gDir->filePath("bench.pdf");
  int pages = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now(), t1;
    ar::SetPreviewHook([&](ar::ReportPreview& p) {
      p.RunToEnd();
      if (!ar::WritePdf(p.report(), file)) std::abort();
      t1 = Clock::now();
      pages = p.report().PageCount();
    });
    CreateReport(nullptr, gDefault, gFields, 0, false);
    ar::SetPreviewHook(nullptr);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["pages"] = pages;
  state.counters["pdf_MB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
}
BENCHMARK(BM_Pdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// RTF of every page, for comparison.
void BM_Rtf(benchmark::State& state) {
  const QString file = gDir->filePath("bench.rtf");
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now(), t1;
    ar::SetPreviewHook([&](ar::ReportPreview& p) {
      p.RunToEnd();
      if (!ar::WriteRtf(p.report(), file)) std::abort();
      t1 = Clock::now();
    });
    CreateReport(nullptr, gDefault, gFields, 0, false);
    ar::SetPreviewHook(nullptr);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["rtf_MB"] = static_cast<double>(QFileInfo(file).size()) / 1e6;
}
BENCHMARK(BM_Rtf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Setup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  gSQL.DeInit();
  SetAppPathOverride(QString());
  delete gDir;
  return 0;
}
