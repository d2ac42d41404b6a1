// A whole headless balloon on the simulated station, as `balloon-cli simulate` runs it:
// the window's logic, the measurement dialog's logic and the sequence against the virtual
// turntables and the virtual sound card. One iteration is one complete balloon; the CPU
// time is split into the station's processing (its timers and the dialog's processing of
// every recording, counted by the run itself) and the simulated world (the rest: above
// all the sound card rendering each recording).
//
// Arguments: grid step in degrees, MLS order. The 10-degree grid at order 16 is the run
// the command makes by default (goal: at most 15 s of CPU time); order 13 is a quick look.
//   SimulateBench --benchmark_filter='/10/13'

#include <benchmark/benchmark.h>

#include <ctime>

#include "cli/SimulatedBalloonRun.h"

namespace balloon {
namespace {

double ProcessCpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void BM_SimulatedBalloon(benchmark::State& state) {
  cli::SimulatedBalloonOptions options;
  options.stepDegrees = static_cast<int>(state.range(0));
  options.order = static_cast<int>(state.range(1));
  double cpu = 0, station = 0;
  int points = 0;
  for (auto _ : state) {
    cli::SimulatedBalloonRun run(options);
    const double started = ProcessCpuSeconds();
    if (!run.Run()) state.SkipWithError("the balloon did not finish");
    cpu += ProcessCpuSeconds() - started;
    station += run.StationSeconds();
    points = run.MeasuredPoints();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["points"] = points;
  state.counters["cpu_s"] = cpu / runs;
  state.counters["station_s"] = station / runs;
  state.counters["world_s"] = (cpu - station) / runs;
  state.counters["station_ms_per_point"] = 1000.0 * station / runs / points;
  state.counters["world_ms_per_point"] = 1000.0 * (cpu - station) / runs / points;
}
BENCHMARK(BM_SimulatedBalloon)
    ->Args({10, 13})
    ->Args({10, 16})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace balloon

BENCHMARK_MAIN();
