// Tide budgets: a year of highs and lows for one station, the nearest of every station,
// and opening the tides window.
#include <QApplication>
#include <QDate>
#include <benchmark/benchmark.h>

#include <random>

#include "store/Values.h"
#include "tides/TideCatalogue.h"
#include "tides/TideChoice.h"
#include "tides/TidePredict.h"
#include "tides/ui/fTides.h"

using namespace tides;

namespace {

const char kFile[] = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";

// Loaded at the first call and kept until the process ends, so the reference stays valid for each
// benchmark.
const TideCatalogue& Catalogue() {
  static TideCatalogue* c = [] {
    auto* cat = new TideCatalogue;
    cat->load({QString::fromLatin1(kFile)});
    return cat;
  }();
  return *c;
}

void YearOfHighsAndLows(benchmark::State& state, const char* station) {
  const int i = Catalogue().find(QString::fromLatin1(station));
  // A name the catalogue lacks gives a negative index, which must not reach TidePredictor.
  if (i < 0) {
    state.SkipWithError("station missing");
    return;
  }
  size_t n = 0;
  for (auto _ : state) {
    // A fresh predictor each time: the year's terms are part of the work.
    TidePredictor p(Catalogue(), i);
    // 2016 is a leap year, so 366 days are predicted.
    const auto ev = p.events(YearStartUtc(2016), YearStartUtc(2017));
    n = ev.size();
    benchmark::DoNotOptimize(ev.data());
  }
  state.counters["events"] = double(n);
}
// The second argument becomes part of the reported name, as in
// YearOfHighsAndLows/reference_Portland; the text after it is what find looks up.
BENCHMARK_CAPTURE(YearOfHighsAndLows, reference_Portland, "Portland, Casco Bay, Maine")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(YearOfHighsAndLows, reference_FortKamehameha,
                  "Fort Kamehameha, Bishop Point, Pearl Harbor, Oahu Island, Hawaii")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(YearOfHighsAndLows, subordinate_Portsmouth, "Portsmouth, Portsmouth Harbor, New Hampshire")
    ->Unit(benchmark::kMillisecond);

void NearestStation(benchmark::State& state) {
  // The fixed seed gives the same 1,024 places in every run, so figures can be compared. The loop
  // below wraps round: round 1,025 takes the first place again.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> lat(-60, 70), lon(-180, 180);
  std::vector<std::pair<double, double>> places(1024);
  for (auto& p : places) p = {lat(rng), lon(rng)};
  size_t k = 0;
  for (auto _ : state) {
    const auto& p = places[k++ % places.size()];
    benchmark::DoNotOptimize(Catalogue().nearest(p.first, p.second));
  }
  state.counters["stations"] = Catalogue().size();
}
BENCHMARK(NearestStation)->Unit(benchmark::kMicrosecond);

// Each round reads the file into a new catalogue and also frees it, both on the clock.
void LoadCatalogue(benchmark::State& state) {
  for (auto _ : state) {
    TideCatalogue c;
    c.load({QString::fromLatin1(kFile)});
    benchmark::DoNotOptimize(c.size());
  }
}
BENCHMARK(LoadCatalogue)->Unit(benchmark::kMillisecond)->Iterations(5);

// The window built, filled (the day's curve and the week) and drawn once, as the Tides command does.
void OpenTidesWindow(benchmark::State& state) {
  Location loc{"1", "Piscataqua", "", "", "", "43.08", "-70.75", "-5", "0", ""};
  const LocationStation s = StationFor(Catalogue(), loc, {});
  for (auto _ : state) {
    // Built and destroyed in each round, so both are timed; the station is looked up beforehand.
    // grab() forces layout and painting even on the offscreen platform.
    fTides w;
    w.SetData(Catalogue(), loc, s, QDate(2016, 3, 13));
    w.show();
    benchmark::DoNotOptimize(w.grab());
  }
}
BENCHMARK(OpenTidesWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform when constructed. A value already set
  // by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
