// CSV figures on 10,000 entries over 200 locations: export, import with preview, the
// write of an import, and the peak heap an import takes beside the file it reads.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>

#include "BenchData.h"
#include "common/Paths.h"
#include "exchange/CsvExport.h"
#include "exchange/CsvImport.h"
#include "store/EntryLayout.h"
#include "store/cSQL.h"

// Every allocation counted, so the peak of one import can be read off.
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_realloc(void*, size_t);
void* __libc_calloc(size_t, size_t);
}
namespace {
std::atomic<long long> gHeap{0}, gPeak{0};
bool gTracking = false;  // only while one import is measured
void Track(long long delta) {
  if (!gTracking) return;
  const long long now = gHeap.fetch_add(delta) + delta;
  long long peak = gPeak.load();
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
}
}  // namespace
extern "C" {
void* malloc(size_t n) {
  void* p = __libc_malloc(n);
  if (p && gTracking) Track(static_cast<long long>(malloc_usable_size(p)));
  return p;
}
void free(void* p) {
  if (p && gTracking) Track(-static_cast<long long>(malloc_usable_size(p)));
  __libc_free(p);
}
void* calloc(size_t n, size_t s) {
  void* p = __libc_calloc(n, s);
  if (p) Track(static_cast<long long>(malloc_usable_size(p)));
  return p;
}
void* realloc(void* p, size_t n) {
  const long long old = p && gTracking ? static_cast<long long>(malloc_usable_size(p)) : 0;
  void* q = __libc_realloc(p, n);
  if (q && gTracking) Track(static_cast<long long>(malloc_usable_size(q)) - old);
  else if (n == 0) Track(-old);
  return q;
}
}

namespace {

QTemporaryDir* gLog = nullptr;    // 10,000 entries
QTemporaryDir* gEmpty = nullptr;  // the same locations, no entries
QByteArray gFile;                 // the exported entries

void SetUp() {
  if (gLog) return;
  gLog = new QTemporaryDir;
  MakeBenchDir(gLog->path(), 10000, 200);
  gEmpty = new QTemporaryDir;
  MakeBenchDir(gEmpty->path(), 0, 200);
  SetDataPathOverride(gLog->path());
  gSQL.Init();
  // The generated log holds codes some fields do not have (a water clarity of 3) and tide
  // times such as "1"; the import rightly refuses those, so the file to import keeps each
  // code in its table
  QVector<LogEntry> entries = LoadEntries();
  for (LogEntry& e : entries)
    for (int f = 1; f < entry::kFieldCount; ++f) {
      const int codes = int(csv::CodeTexts(csv::Kind::Entries, f).size());
      if (codes > 0 && !e.at(f).isEmpty()) e.at(f) = QString::number(e.at(f).toInt() % codes);
      // and its tide times are clock times.
      QString t;
      if ((f == entry::kHighTide || f == entry::kLowTide) && !csv::ReadImportTime(e.at(f), t)) e.at(f) = QStringLiteral("07:15");
    }
  gFile = csv::ExportEntries(entries, LoadLocations());
}

void UseLog(QTemporaryDir* d) {
  SetDataPathOverride(d->path());
  gSQL.Init();
}

// The empty log again, as an import into it found it.
void UseEmptyLog() {
  QFile f(gEmpty->path() + "/nembo.xml");
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write("<data></data>") != 13 || !f.flush()) std::abort();
  f.close();
  UseLog(gEmpty);
}

void BM_ExportEntries(benchmark::State& state) {
  SetUp();
  UseLog(gLog);
  for (auto _ : state) {
    const QByteArray out = csv::ExportEntries(LoadEntries(), LoadLocations());
    benchmark::DoNotOptimize(out.size());
  }
  state.counters["MB"] = gFile.size() / 1e6;
}
BENCHMARK(BM_ExportEntries)->Unit(benchmark::kMillisecond);

// The part that is the CSV writer's own, from values already read.
void BM_ExportEntriesFromValues(benchmark::State& state) {
  SetUp();
  UseLog(gLog);
  const QVector<LogEntry> e = LoadEntries();
  const QVector<Location> l = LoadLocations();
  for (auto _ : state) benchmark::DoNotOptimize(csv::ExportEntries(e, l).size());
}
BENCHMARK(BM_ExportEntriesFromValues)->Unit(benchmark::kMillisecond);

void BM_LoadEntries(benchmark::State& state) {
  SetUp();
  UseLog(gLog);
  for (auto _ : state) benchmark::DoNotOptimize(LoadEntries().size());
}
BENCHMARK(BM_LoadEntries)->Unit(benchmark::kMillisecond);

void BM_ExportEntriesToFile(benchmark::State& state) {
  SetUp();
  UseLog(gLog);
  const QString path = gLog->path() + "/out.csv";
  for (auto _ : state) csv::WriteFile(path, csv::ExportEntries(LoadEntries(), LoadLocations()));
}
BENCHMARK(BM_ExportEntriesToFile)->Unit(benchmark::kMillisecond);

void BM_ImportPreview(benchmark::State& state) {
  SetUp();
  UseLog(gEmpty);
  for (auto _ : state) {
    csv::Import imp(csv::Kind::Entries);
    imp.Load(gFile);
    imp.Preview();
    if (imp.CountOf(csv::Import::Status::Problem) != 0) {
      for (int i = 0; i < imp.Rows().size(); ++i)
        if (!imp.Problems(i).isEmpty()) {
          static std::string why;
          why = imp.ProblemText(imp.Problems(i)[0]).toStdString();
          state.SkipWithError(why.c_str());
          break;
        }
    }
    state.counters["ready"] = imp.CountOf(csv::Import::Status::Ready);
  }
  state.counters["MB"] = gFile.size() / 1e6;
}
BENCHMARK(BM_ImportPreview)->Unit(benchmark::kMillisecond);

// The heap one import with its preview takes at its peak, beside the file's own bytes
// (which the caller has read already), as a multiple of the file size.
void BM_ImportPeakMemory(benchmark::State& state) {
  SetUp();
  UseLog(gEmpty);
  double ratio = 0;
  for (auto _ : state) {
    gHeap = 0;
    gPeak = 0;
    gTracking = true;
    {
      csv::Import imp(csv::Kind::Entries);
      imp.Load(gFile);
      imp.Preview();
      benchmark::DoNotOptimize(imp.Rows().size());
    }
    gTracking = false;
    ratio = double(gPeak.load()) / double(gFile.size());
  }
  state.counters["peak_x_file"] = ratio;
}
BENCHMARK(BM_ImportPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Preview and write into an empty log: the whole wait after the file is chosen.
void BM_ImportPreviewAndCommit(benchmark::State& state) {
  SetUp();
  for (auto _ : state) {
    state.PauseTiming();
    UseEmptyLog();
    state.ResumeTiming();
    csv::Import imp(csv::Kind::Entries);
    imp.Load(gFile);
    imp.Preview();
    const int ready = imp.CountOf(csv::Import::Status::Ready);
    if (imp.Commit().added != ready) state.SkipWithError("not every ready row was written");
    state.counters["added"] = ready;
  }
}
BENCHMARK(BM_ImportPreviewAndCommit)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same file without its sun, moon and solunar cells: every entry gets them calculated.
void BM_ImportCalculating(benchmark::State& state) {
  SetUp();
  QByteArray bare = "StartDate,StartTime,LocName\r\n";
  {
    UseLog(gLog);
    QHash<QString, QString> names;
    for (const Location& l : LoadLocations()) names.insert(l.LocNo, l.LocName);
    for (const LogEntry& e : LoadEntries()) bare += (e.StartDate + "," + e.StartTime + "," + names.value(e.LocNo) + "\r\n").toUtf8();
  }
  for (auto _ : state) {
    state.PauseTiming();
    UseEmptyLog();
    state.ResumeTiming();
    csv::Import imp(csv::Kind::Entries);
    imp.Load(bare);
    imp.Preview();
    const csv::Import::Result r = imp.Commit();
    state.counters["rows"] = r.added;
    state.counters["calculated"] = r.calculated;
  }
}
BENCHMARK(BM_ImportCalculating)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
