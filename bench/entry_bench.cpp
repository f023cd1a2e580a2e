// Entry editor figures: a large paste into a comment box, which is cut back to the box's
// limit as it arrives.
#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "common/mMain.h"
#include "entries/fEntry.h"
#include "store/cSQL.h"

namespace {

// A paste of state.range(0) characters into the observations box, from the clipboard.
void BM_PasteIntoCommentBox(benchmark::State& state) {
  if (gSQL.Init() != 0) state.SkipWithError("store did not open");
  fEntry w;
  if (!w.Prepare(0, false)) state.SkipWithError("editor did not open");
  w.show();
  w.sstEntry->setCurrentIndex(1);
  QPlainTextEdit* box = w.weather->txtObbos;
  QApplication::clipboard()->setText(QString(static_cast<int>(state.range(0)), QLatin1Char('y')));
  for (auto _ : state) {
    state.PauseTiming();
    box->setFocus();
    box->clear();
    state.ResumeTiming();
    box->paste();  // what Ctrl+V runs
    state.PauseTiming();
    if (box->toPlainText().size() != 500) state.SkipWithError("not cut to the limit");
    state.ResumeTiming();
  }
  w.close();
  gSQL.DeInit();
}
BENCHMARK(BM_PasteIntoCommentBox)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunInBenchDir(argc, argv, 10, 2); }
