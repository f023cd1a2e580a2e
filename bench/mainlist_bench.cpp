// Main window figures with 10,000 entries and 200 locations: filling the list, and the
// re-sort after a header click.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/fNembo.h"
#include "common/mMain.h"
#include "entries/EntryLayout.h"
#include "store/cSQL.h"

namespace {

constexpr int kEntries = 10000;
constexpr int kLocations = 200;

QByteArray MakeEntries() {
  QByteArray x = "<data>";
  for (int i = 1; i <= kEntries; ++i) {
    x += "<nembo>";
    for (int f = 0; f < entry::kFieldCount; ++f) {
      QByteArray v;
      switch (f) {
        case entry::kNemboNo: v = QByteArray::number(i); break;
        case entry::kStartDate:
        case entry::kEndDate:
          v = QByteArray::number(1990 + i % 35) + "-" + QByteArray::number(10 + i % 3) + "-" + QByteArray::number(10 + i % 18);
          break;
        case entry::kStartTime: v = "0" + QByteArray::number(i % 10) + ":00"; break;
        case entry::kEndTime: v = "12:" + QByteArray::number(10 + i % 50); break;
        case entry::kLocNo: v = QByteArray::number(1 + (i * 7) % kLocations); break;
        case entry::kObbos: v = "Slow start~CL~fish came on at dusk"; break;
        default: v = QByteArray::number(i % 4);
      }
      const QByteArray n = entry::kFieldNames[f];
      x += "<" + n + ">" + v + "</" + n + ">";
    }
    x += "</nembo>";
  }
  return x + "</data>";
}

QByteArray MakeLocations() {
  QByteArray x = "<data>";
  for (int i = 1; i <= kLocations; ++i)
    x += "<location><LocNo>" + QByteArray::number(i) + "</LocNo><LocName>" + (i % 2 ? "spot " : "Spot ") +
         QByteArray::number((i * 37) % 1000) +
         "</LocName><LocDirections></LocDirections><LocDescription></LocDescription><LocAccess></LocAccess>"
         "<LocLatt>-33.87</LocLatt><LocLong>151.21</LocLong><LocGMT>10</LocGMT><LocDST>1</LocDST><LocPicture></LocPicture></location>";
  return x + "</data>";
}

void Write(const QString& path, const QByteArray& b) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) std::abort();
  f.write(b);
}

void PrepareDir(const QString& dir) {
  const QDir data(QStringLiteral(NEMBO_DATA_DIR));
  for (const QString& n : data.entryList(QDir::Files)) QFile::copy(data.filePath(n), dir + "/" + n);
  QFile::remove(dir + "/nembo.xml");
  QFile::remove(dir + "/location.xml");
  Write(dir + "/nembo.xml", MakeEntries());
  Write(dir + "/location.xml", MakeLocations());
}

// Opening the store and the main window, which fills the list and sorts it by date.
void BM_OpenStoreAndWindow(benchmark::State& state) {
  for (auto _ : state) {
    if (gSQL.Init() != 0) state.SkipWithError("store did not open");
    fNembo w;
    if (w.lvwEntry->topLevelItemCount() != kEntries) state.SkipWithError("list not filled");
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
    if (w.lvwEntry->topLevelItemCount() != kEntries) state.SkipWithError("list not filled");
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

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  PrepareDir(dir.path());
  SetAppPathOverride(dir.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
