// Record store figures on a realistic program directory: 10,000 entries, 200 locations.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

#include "common/ReportDataTable.h"
#include "common/mMain.h"
#include "entries/EntryLayout.h"
#include "store/cSQL.h"

namespace {

QTemporaryDir* gDir = nullptr;

QByteArray MakeEntries(int n, int locations) {
  QByteArray x = "<data>";
  x.reserve(n * 900);
  const char* notes[] = {"Slow start~CL~fish came on at dusk", "Bait fish schooling near the drop-off", "",
                         "Windy, lost two rigs on the reef"};
  for (int i = 1; i <= n; ++i) {
    x += "<nembo>";
    for (int f = 0; f < entry::kFieldCount; ++f) {
      QByteArray v;
      switch (f) {
        case entry::kNemboNo: v = QByteArray::number(i); break;
        case entry::kStartDate:
        case entry::kEndDate:
          v = QByteArray::number(1990 + i % 35) + "-" + QByteArray::number(10 + i % 3) + "-" +
              QByteArray::number(10 + i % 18);
          break;
        case entry::kStartTime: v = "06:00"; break;
        case entry::kEndTime: v = "12:30"; break;
        case entry::kLocNo: v = QByteArray::number(1 + i % locations); break;
        case entry::kMoonPhase: v = QByteArray::number((i % 201) - 100); break;
        case entry::kObbos: v = notes[i % 4]; break;
        case entry::kFishCaught: v = "Bream~CL~Flathead"; break;
        case entry::kPicture: break;
        default: v = (f >= 12 && f <= 15) || f >= 32 ? "05:4" + QByteArray::number(i % 10) : QByteArray::number(i % 4);
      }
      x += "<" + QByteArray(entry::kFieldNames[f]) + ">" + v + "</" + QByteArray(entry::kFieldNames[f]) + ">";
    }
    x += "</nembo>";
  }
  return x + "</data>";
}

QByteArray MakeLocations(int n) {
  QByteArray x = "<data>";
  for (int i = 1; i <= n; ++i)
    x += "<location><LocNo>" + QByteArray::number(i) + "</LocNo><LocName>Spot " + QByteArray::number(i) +
         "</LocName><LocDirections>North along the coast road~CL~left at the boat ramp</LocDirections>"
         "<LocDescription>Rocky point with a sandy gutter</LocDescription><LocAccess>2</LocAccess>"
         "<LocLatt>-33.87</LocLatt><LocLong>151.21</LocLong><LocGMT>10</LocGMT><LocDST>1</LocDST><LocPicture></LocPicture></location>";
  return x + "</data>";
}

void Write(const QString& name, const QByteArray& bytes) {
  QFile f(gDir->path() + "/" + name);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

void SetUpDirectory() {
  if (gDir) return;
  gDir = new QTemporaryDir;
  for (const QString& n : QDir(NEMBO_DATA_DIR).entryList(QDir::Files))
    QFile::copy(QString(NEMBO_DATA_DIR) + "/" + n, gDir->path() + "/" + n);
  QFile::remove(gDir->path() + "/nembo.xml");
  QFile::remove(gDir->path() + "/location.xml");
  Write("nembo.xml", MakeEntries(10000, 200));
  Write("location.xml", MakeLocations(200));
  SetAppPathOverride(gDir->path());
}

const char* kFiles[] = {"nembo.xml", "field.xml", "location.xml", "nemboblank.xml", "locationblank.xml", "Rpt.xml", "RptBlank.xml"};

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
  gSQL.DeInit();
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    gSQL.Init();
    const size_t after = mallinfo2().uordblks;
    state.counters["heap_MB"] = (after - before) / 1e6;
    state.counters["ratio_to_files"] = double(after - before) / double(TotalSize());
    state.PauseTiming();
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
    r.SetField(entry::kObbos, QString::number(++i));
    benchmark::DoNotOptimize(gSQL.EntryUpdate(r.node()));
  }
}
BENCHMARK(BM_EntryReplace)->Unit(benchmark::kMillisecond);

// A save without any change: what every store operation pays for rewriting the file.
void BM_SaveOnly(benchmark::State& state) {
  SetUpDirectory();
  gSQL.Init();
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
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())));
    ::fsync(fd);
    ::close(fd);
    ::unlink(path.constData());
  }
}
BENCHMARK(BM_WriteAndFsync)->Unit(benchmark::kMillisecond);

QString AllColumns(bool names) {
  QStringList l;
  for (int i = 1; i < entry::kFieldCount; ++i) l << (names ? QString(entry::kFieldNames[i]) : QString::number(i));
  return l.join(',');
}

void BM_ReportLogDataAllColumns(benchmark::State& state) {
  SetUpDirectory();
  gSQL.Init();
  const QString names = AllColumns(true), numbers = AllColumns(false);
  for (auto _ : state) benchmark::DoNotOptimize(gSQL.ReportLogData(names, numbers, 0));
  state.counters["rows"] = ReportDataTable.RowCount();
}
BENCHMARK(BM_ReportLogDataAllColumns)->Unit(benchmark::kMillisecond);

void BM_ShellSort10000(benchmark::State& state) {
  SetUpDirectory();
  gSQL.Init();
  const QString names = AllColumns(true), numbers = AllColumns(false);
  for (auto _ : state) {
    state.PauseTiming();
    gSQL.ReportLogData(names, numbers, 0);
    state.ResumeTiming();
    ShellSort(state.range(0) != 0);
  }
  state.counters["rows"] = ReportDataTable.RowCount();
}
BENCHMARK(BM_ShellSort10000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  delete gDir;
  return 0;
}
