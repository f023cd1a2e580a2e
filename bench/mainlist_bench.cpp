// Main window figures with 10,000 entries and 200 locations: filling the list, and the
// re-sort after a header click.
#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTreeView>

#include "app/fNembo.h"
#include "common/mMain.h"
#include "store/EntryLayout.h"
#include "store/cSQL.h"

namespace {

constexpr int kEntries = 10000;
constexpr int kLocations = 200;

// Opening the store and the main window, which fills the list and sorts it by date.
void BM_OpenStoreAndWindow(benchmark::State& state) {
  for (auto _ : state) {
    if (gSQL.Init() != 0) state.SkipWithError("store did not open");
    fNembo w;
    if (w.lvwEntry->model()->rowCount() != kEntries) state.SkipWithError("list not filled");
    benchmark::DoNotOptimize(w.lvwEntry);
    state.PauseTiming();
    gSQL.DeInit();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenStoreAndWindow)->Unit(benchmark::kMillisecond);

// The window alone: the fill of the list on an opened store.
void BM_FillList(benchmark::State& state) {
  gSQL.Init();
  for (auto _ : state) {
    fNembo w;
    benchmark::DoNotOptimize(w.lvwEntry);
    state.PauseTiming();
    if (w.lvwEntry->model()->rowCount() != kEntries) state.SkipWithError("list not filled");
    state.ResumeTiming();
  }
  gSQL.DeInit();
}
BENCHMARK(BM_FillList)->Unit(benchmark::kMillisecond);

// A header click on the shown window, painted afterwards.
void BM_HeaderClickSort(benchmark::State& state) {
  gSQL.Init();
  fNembo w;
  w.show();
  QApplication::processEvents();
  const int columns[] = {2, 2, 7, 0, 4};  // location twice (reverses), rating, date, end time
  int k = 0;
  for (auto _ : state) {
    w.lvwEntry_ColumnClick(columns[k++ % 5]);
    QApplication::processEvents();
  }
  gSQL.DeInit();
}
BENCHMARK(BM_HeaderClickSort)->Unit(benchmark::kMillisecond);

// Saving one edited entry and the wait until the list shows it.
void BM_SaveEditedEntry(benchmark::State& state) {
  gSQL.Init();
  fNembo w;
  w.show();
  QApplication::processEvents();
  int k = 0;
  for (auto _ : state) {
    const int16_t n = static_cast<int16_t>(1 + (k * 37) % kEntries);
    cRecord r;
    if (gSQL.EntryGet(n, r) != 0) state.SkipWithError("no entry");
    r.SetField(entry::kEndTime, QStringLiteral("1%1:15").arg(k++ % 10));
    if (gSQL.EntryUpdate(r.node()) != 0) state.SkipWithError("not saved");
    w.UpdateEntryRows(n);
    QApplication::processEvents();
  }
  gSQL.DeInit();
}
BENCHMARK(BM_SaveEditedEntry)->Unit(benchmark::kMillisecond);

// The store's save alone, to tell it from the list's share of the wait above.
void BM_SaveOnly(benchmark::State& state) {
  gSQL.Init();
  int k = 0;
  for (auto _ : state) {
    const int16_t n = static_cast<int16_t>(1 + (k * 37) % kEntries);
    cRecord r;
    if (gSQL.EntryGet(n, r) != 0) state.SkipWithError("no entry");
    r.SetField(entry::kEndTime, QStringLiteral("1%1:15").arg(k++ % 10));
    if (gSQL.EntryUpdate(r.node()) != 0) state.SkipWithError("not saved");
  }
  gSQL.DeInit();
}
BENCHMARK(BM_SaveOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunInBenchDir(argc, argv, kEntries, kLocations); }
