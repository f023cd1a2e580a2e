// The day values of one log entry, and a century of them at one place.
#include <benchmark/benchmark.h>

#include <QDate>

#include "astro/mDay.h"
#include "astro/mRiseSet.h"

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

// 100 years, 36,525 days, at one place.
static void BM_CenturyAlmanac(benchmark::State& state) {
  for (auto _ : state) {
    QDate d(2000, 1, 1);
    size_t chars = 0;
    for (int i = 0; i < 36525; ++i, d = d.addDays(1)) {
      const DayValues v = DayAlmanac("51.5", "-0.12", "0", "1", d);
      chars += v.sunRise.size() + v.minor2.size();
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * 36525);
}
BENCHMARK(BM_CenturyAlmanac)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
