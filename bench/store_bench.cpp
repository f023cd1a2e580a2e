// Record store figures on a realistic program directory: 10,000 entries, 200 locations.
#include <benchmark/benchmark.h>

#include "BenchData.h"
#include <malloc.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

#include "common/mMain.h"
#include "store/EntryLayout.h"
#include "store/XmlFile.h"
#include "store/cSQL.h"

namespace {

// Shared by the benchmarks below: the first SetUpDirectory call makes it and main deletes it.
// Entries changed by one benchmark stay in the folder for the next.
QTemporaryDir* gDir = nullptr;

// The library may call a benchmark function several times while it settles the iteration count, so
// the folder is built on the first call only and later calls return at once.
void SetUpDirectory() {
  if (gDir) return;
  gDir = new QTemporaryDir;
  MakeBenchDir(gDir->path(), 10000, 200);
  SetAppPathOverride(gDir->path());
  SetDataPathOverride(gDir->path());
}

// BM_PugixmlLoadFile walks this list with a literal 7, for its documents and its loop, so a name
// added or removed here must be matched there.
const char* kFiles[] = {"nembo.xml", "field.xml", "location.xml", "nemboblank.xml", "locationblank.xml", "Rpt.xml", "RptBlank.xml"};

// Bytes on disk of the listed files together. QFileInfo gives 0 for a file that is absent, so a
// missing one lowers the sum without an error.
qint64 TotalSize() {
  qint64 s = 0;
  for (const char* f : kFiles) s += QFileInfo(gDir->path() + "/" + f).size();
  return s;
}

void BM_StoreInit(benchmark::State& state) {
  SetUpDirectory();
  for (auto _ : state) benchmark::DoNotOptimize(gSQL.Init());
  state.counters["MB"] = TotalSize() / 1e6;
}
BENCHMARK(BM_StoreInit)->Unit(benchmark::kMillisecond);

// A yardstick for BM_StoreInit: the same files parsed by pugixml alone. The documents live inside
// the loop, so freeing them is timed too.
void BM_PugixmlLoadFile(benchmark::State& state) {
  SetUpDirectory();
  for (auto _ : state) {
    pugi::xml_document docs[7];
    for (int i = 0; i < 7; ++i)
      benchmark::DoNotOptimize(docs[i].load_file(QFile::encodeName(gDir->path() + "/" + kFiles[i]).constData()));
  }
}
BENCHMARK(BM_PugixmlLoadFile)->Unit(benchmark::kMillisecond);

void BM_StoreMemory(benchmark::State& state) {
  SetUpDirectory();
  // An earlier benchmark may have left the store open; its memory would then already be in the
  // first "before" figure.
  gSQL.DeInit();
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    gSQL.Init();
    const size_t after = mallinfo2().uordblks;
    // Each pass overwrites both counters, so the last one is reported. Growth of 30,000,000 bytes
    // over 12,000,000 bytes of files gives heap_MB 30 and a ratio of 2.5.
    state.counters["heap_MB"] = (after - before) / 1e6;
    state.counters["ratio_to_files"] = double(after - before) / double(TotalSize());
    state.PauseTiming();
    // Closing is kept out of the timing, and gives the next pass a closed store to measure from.
    gSQL.DeInit();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StoreMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EntryInsert(benchmark::State& state) {
  SetUpDirectory();
  gSQL.Init();
  for (auto _ : state) {
    cRecord r;
    gSQL.EntryGet(0, r);
    benchmark::DoNotOptimize(gSQL.EntryUpdate(r.node()));
    state.PauseTiming();
    // Takes the new entry out again, untimed, so that the log does not grow from pass to pass. The
    // number is read from the record after EntryUpdate, not before.
    gSQL.EntryDelete(static_cast<int16_t>(r.Field(0).toInt()));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EntryInsert)->Unit(benchmark::kMillisecond);

void BM_EntryReplace(benchmark::State& state) {
  SetUpDirectory();
  gSQL.Init();
  cRecord r;
  gSQL.EntryGet(5000, r);
  int i = 0;
  for (auto _ : state) {
    // A new text each pass ("1", "2", "3"), so no pass in a run writes the same value as the one
    // before it.
    r.SetField(entry::kObbos, QString::number(++i));
    benchmark::DoNotOptimize(gSQL.EntryUpdate(r.node()));
  }
}
BENCHMARK(BM_EntryReplace)->Unit(benchmark::kMillisecond);

// A save without any change: what every store operation pays for rewriting the file.
void BM_SaveOnly(benchmark::State& state) {
  SetUpDirectory();
  gSQL.Init();
  // The number is meant to match no entry; it must also fit int16_t, whose largest value is 32767.
  for (auto _ : state) benchmark::DoNotOptimize(gSQL.EntryDelete(32000));
}
BENCHMARK(BM_SaveOnly)->Unit(benchmark::kMillisecond);

// The floor: the same bytes written to a new file with one write and fsync.
void BM_WriteAndFsync(benchmark::State& state) {
  SetUpDirectory();
  QFile f(gDir->path() + "/nembo.xml");
  f.open(QIODevice::ReadOnly);
  const QByteArray bytes = f.readAll();
  const QByteArray path = QFile::encodeName(gDir->path() + "/copy.xml");
  for (auto _ : state) {
    // The file is unlinked at the end of each pass, so every open creates it anew.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())));
    ::fsync(fd);
    ::close(fd);
    ::unlink(path.constData());
  }
}
BENCHMARK(BM_WriteAndFsync)->Unit(benchmark::kMillisecond);

// The check before every save that the file is still the one last read or written.
void BM_OutsideChangeCheck(benchmark::State& state) {
  SetUpDirectory();
  const QString path = gDir->path() + "/nembo.xml";
  QByteArray bytes;
  for (auto _ : state) benchmark::DoNotOptimize(StampOf(path, &bytes));
  state.counters["MB"] = bytes.size() / 1e6;
}
BENCHMARK(BM_OutsideChangeCheck)->Unit(benchmark::kMillisecond);

// The raw write with the folder synced after the rename, as every save now ends.
void BM_WriteFsyncRenameDirFsync(benchmark::State& state) {
  SetUpDirectory();
  QFile f(gDir->path() + "/nembo.xml");
  f.open(QIODevice::ReadOnly);
  const QByteArray bytes = f.readAll();
  const QByteArray path = QFile::encodeName(gDir->path() + "/copy.xml");
  // In the same folder as the target, because rename cannot cross file systems.
  const QByteArray tmp = path + ".tmp";
  for (auto _ : state) {
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())));
    ::fsync(fd);
    ::close(fd);
    ::rename(tmp.constData(), path.constData());
    // Syncing the file does not cover its name: the rename is an entry in the folder, which needs
    // its own fsync. Unlike BM_WriteAndFsync, the target stays between passes, so from the second
    // pass on the rename replaces a file.
    const int dir = ::open(QFile::encodeName(gDir->path()).constData(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
  }
  ::unlink(path.constData());
}
BENCHMARK(BM_WriteFsyncRenameDirFsync)->Unit(benchmark::kMillisecond);

// Starts at 1, leaving out field 0, from which BM_EntryInsert takes the entry number. Names and
// numbers come in the same order, so the two lists match item by item.
QString AllColumns(bool names) {
  QStringList l;
  for (int i = 1; i < entry::kFieldCount; ++i) l << (names ? QString(entry::kFieldNames[i]) : QString::number(i));
  return l.join(',');
}

void BM_ReportLogDataAllColumns(benchmark::State& state) {
  SetUpDirectory();
  gSQL.Init();
  const QString names = AllColumns(true), numbers = AllColumns(false);
  int rows = 0;
  for (auto _ : state) {
    const std::optional<ReportDataTable> t = gSQL.ReportLogData(names, numbers, 0);
    // A failed report shows as a rows counter of 0; the run goes on.
    rows = t ? t->RowCount() : 0;
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_ReportLogDataAllColumns)->Unit(benchmark::kMillisecond);

void BM_ShellSort10000(benchmark::State& state) {
  SetUpDirectory();
  gSQL.Init();
  const QString names = AllColumns(true), numbers = AllColumns(false);
  std::optional<ReportDataTable> t;
  for (auto _ : state) {
    state.PauseTiming();
    // Sort works on the table in place, so each pass needs a fresh one, made off the clock;
    // otherwise later passes would time rows already in order.
    t = gSQL.ReportLogData(names, numbers, 0);
    if (!t) {
      state.SkipWithError("the report data failed");
      return;
    }
    state.ResumeTiming();
    t->Sort(state.range(0) != 0);
  }
  state.counters["rows"] = t ? t->RowCount() : 0;
}
// The two arguments reach Sort as false and true, giving one figure for each.
BENCHMARK(BM_ShellSort10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  // Removes the folder from disk as well. The pointer is still null when a filter selected no
  // benchmark, which delete accepts.
  delete gDir;
  return 0;
}
