// Statistics and find at 10,000 entries: one factor's numbers, the list filtered on a
// keystroke, and opening the statistics window.
#include <benchmark/benchmark.h>

#include "BenchData.h"

#include <QApplication>
#include <QLineEdit>
#include <QTreeView>

#include "app/fNembo.h"
#include "common/Paths.h"
#include "insight/Insight.h"
#include "insight/ui/fStats.h"
#include "store/cSQL.h"

namespace {

constexpr int kEntries = 10000;
// BenchEntries gives entry i the location 1 + (i * 7) % 200. As 7 and 200 share no factor, the
// 10,000 entries spread evenly, 50 to a location.
constexpr int kLocations = 200;

// Entries and places are read before the loop, so the time is that of Compute alone. The argument
// is an index into Factors(), whose id labels the result.
void BM_FactorStatistics(benchmark::State& state) {
  gSQL.Init();
  const QVector<LogEntry> entries = LoadEntries();
  const insight::Places places = insight::PlacesOf(LoadLocations());
  const insight::Factor f = insight::Factors().at(int(state.range(0))).factor;
  state.SetLabel(insight::Factors().at(int(state.range(0))).id);
  for (auto _ : state) benchmark::DoNotOptimize(insight::Compute(f, entries, places));
  gSQL.DeInit();
}
// Runs once for each index from 0 to 17, so Factors() must hold at least 18 items; a factor added
// after those is not measured until the upper bound is raised.
BENCHMARK(BM_FactorStatistics)->DenseRange(0, 17)->Unit(benchmark::kMillisecond);

void BM_CrossTables(benchmark::State& state) {
  gSQL.Init();
  const QVector<LogEntry> entries = LoadEntries();
  for (auto _ : state) benchmark::DoNotOptimize(insight::CrossTables(entries));
  gSQL.DeInit();
}
BENCHMARK(BM_CrossTables)->Unit(benchmark::kMillisecond);

// One more letter typed into the find bar (and one taken away), the list repainted.
void BM_FindKeystroke(benchmark::State& state) {
  gSQL.Init();
  fNembo w;
  w.show();
  w.ShowFind();
  QApplication::processEvents();
  // Neighbours differ by one letter, also where the cycle wraps from the last "fl" to "f".
  // QLineEdit reports a change only when the text differs, so no step may repeat the one before.
  const QString words[] = {QStringLiteral("f"), QStringLiteral("fl"), QStringLiteral("fla"), QStringLiteral("flat"),
                           QStringLiteral("fla"), QStringLiteral("fl")};
  int k = 0;
  for (auto _ : state) {
    w.txtFind->setText(words[k++ % 6]);
    QApplication::processEvents();
  }
  // The count belongs to whichever word came last: after 8 iterations that is words[7 % 6], "fl".
  state.SetLabel(QStringLiteral("%1 rows shown last").arg(w.lvwEntry->model()->rowCount()).toStdString());
  gSQL.DeInit();
}
BENCHMARK(BM_FindKeystroke)->Unit(benchmark::kMillisecond);

// Opening the find bar the first time: every entry read whole and indexed.
void BM_OpenFindBar(benchmark::State& state) {
  gSQL.Init();
  for (auto _ : state) {
    state.PauseTiming();
    // A new window each time, since only the first opening is wanted. It lives on the heap so that
    // its deletion can fall in the paused part.
    auto* w = new fNembo;
    w->show();
    QApplication::processEvents();
    state.ResumeTiming();
    w->ShowFind();
    QApplication::processEvents();
    state.PauseTiming();
    delete w;
    state.ResumeTiming();
  }
  gSQL.DeInit();
}
BENCHMARK(BM_OpenFindBar)->Unit(benchmark::kMillisecond);

// From the Statistics command to the window shown: entries in view, locations, numbers, chart.
void BM_OpenStatistics(benchmark::State& state) {
  gSQL.Init();
  fNembo w;
  w.show();
  QApplication::processEvents();
  for (auto _ : state) {
    const QHash<QString, LogEntry>& all = w.Entries();
    QVector<LogEntry> inView;
    inView.reserve(all.size());
    // Follows the rows of the list, so the entries keep its order; the UserRole data of column 0
    // is the key into the hash.
    for (int r = 0; r < w.lvwEntry->model()->rowCount(); ++r)
      inView << all.value(w.lvwEntry->model()->index(r, 0).data(Qt::UserRole).toString());
    // Destroyed at the end of each iteration, so closing the window is timed too.
    fStats s(std::move(inView), LoadLocations(), &w);
    s.show();
    QApplication::processEvents();
  }
  gSQL.DeInit();
}
BENCHMARK(BM_OpenStatistics)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunInBenchDir(argc, argv, kEntries, kLocations); }
