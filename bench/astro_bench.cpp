// The day values of one log entry, and a century of the solunar table at one place: the
// per-day path every day searched afresh from the texts (the baseline) against runs of
// days on one core and on all of them.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QStringList>
#include <QThread>
#include <cstdio>

#include "AlmanacReference.h"
#include "astro/mAlmanac.h"
#include "astro/mDay.h"
#include "astro/mQuickSky.h"
#include "astro/mRiseSet.h"
#include "../tools/nembo-almanac/Almanac.h"

namespace {
constexpr int kCentury = 36525;
const char *kLat = "51.5", *kLon = "-0.12", *kGmt = "0", *kDst = "1";

std::FILE* DevNull() {
  static std::FILE* f = std::fopen("/dev/null", "w");
  return f;
}

// The table as the tool wrote it before: one day at a time, each line built as text.
void BaselineLine(std::FILE* out, const QStringList& cells) {
  QString line;
  for (qsizetype i = 0; i < cells.size(); ++i) {
    if (i > 0) line += QLatin1Char(',');
    line += cells[i];
  }
  line += QLatin1Char('\n');
  const QByteArray b = line.toUtf8();
  std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), out);
}
}  // namespace

static void BM_DayAlmanac(benchmark::State& state) {
  QDate d(2000, 1, 1);
  for (auto _ : state) {
    DayValues v = DayAlmanac("-33.87", "151.21", "10", "1", d);
    benchmark::DoNotOptimize(v);
    d = d.addDays(1);
  }
}
BENCHMARK(BM_DayAlmanac);

static void BM_DayMoonPhase(benchmark::State& state) {
  QDate d(2000, 1, 1);
  for (auto _ : state) {
    DayMoon m = DayMoonPhase(d);
    benchmark::DoNotOptimize(m);
    d = d.addDays(1);
  }
}
BENCHMARK(BM_DayMoonPhase);

static void BM_RiseSetTime(benchmark::State& state) {
  for (auto _ : state) {
    QString s = RiseSetTime("51.5", "-0.12", "0", "MR", 2000, 6, 21);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_RiseSetTime);

// The samples of a search, exact and quick (four at a time); arg: object.
static void BM_SinAltitude(benchmark::State& state) {
  const int object = static_cast<int>(state.range(0));
  double mjd0 = 51544, sum = 0;
  for (auto _ : state) {
    for (int h = 0; h < 25; ++h) sum += SinAltitude(object, mjd0, h, 0.12, 0.62, 0.78);
    mjd0 += 1;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 25);
}
BENCHMARK(BM_SinAltitude)->Arg(1)->Arg(2);

static void BM_QuickSinAltitudes(benchmark::State& state) {
  const int object = static_cast<int>(state.range(0));
  double mjd0 = 51544, sum = 0, four[4];
  for (auto _ : state) {
    for (int h = 0; h < 25; h += 4) {
      QuickSinAltitudes(object, mjd0, h, 0.12, 0.62, 0.78, 0, four);
      sum += four[0] + four[1] + four[2] + four[3];
    }
    mjd0 += 1;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * 28);
}
BENCHMARK(BM_QuickSinAltitudes)->Arg(1)->Arg(2);

// 100 years, 36,525 days, at one place, written to /dev/null.
static void BM_CenturyBaseline(benchmark::State& state) {
  for (auto _ : state) {
    QDate d(2000, 1, 1);
    for (int i = 0; i < kCentury; ++i, d = d.addDays(1)) {
      const reference::DayValues v = reference::DayAlmanac(kLat, kLon, kGmt, kDst, d);
      BaselineLine(DevNull(), {d.toString(QStringLiteral("yyyy-MM-dd")), v.sunRise, v.sunSet, v.moonRise, v.moonSet,
                               v.moonPhase, v.prediction, v.major1, v.major2, v.minor1, v.minor2});
    }
  }
  state.SetItemsProcessed(state.iterations() * kCentury);
}
BENCHMARK(BM_CenturyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

// arg: jobs; 0 for one per processor.
static void BM_CenturyTable(benchmark::State& state) {
  const int jobs = state.range(0) == 0 ? QThread::idealThreadCount() : static_cast<int>(state.range(0));
  const AlmanacPlace place = ReadPlace(kLat, kLon, kGmt, kDst);
  for (auto _ : state) WriteAlmanacTable(DevNull(), place, QDate(2000, 1, 1), kCentury, jobs, false);
  state.SetItemsProcessed(state.iterations() * kCentury);
  state.counters["jobs"] = jobs;
}
BENCHMARK(BM_CenturyTable)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
