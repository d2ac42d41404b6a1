// Fitting a balloon's sound field: the acoustic centre, its refinement and one fit per
// frequency of the measured band (10 Hz .. 24 kHz at 48 kHz: 685 of the 750 axis points),
// on a 10° grid (614 directions) and a 5° grid (2,522). The balloon is the simulated
// two-way's exact field at 2 m with its reference point 0.15 m forward and 0.10 m up.
// Goals: the 10° balloon in at most 2 s of CPU, the 5° balloon in at most 10 s.

#include <benchmark/benchmark.h>

#include <memory>

#include "field/BalloonField.h"
#include "sim/SoundFieldModel.h"

namespace balloon {
namespace {

struct Fixture {
  explicit Fixture(GridStep step) : matrix(std::make_unique<BalloonMatrix>()) {
    axis.Compute(3, 6);
    const SoundFieldModel model(LoudspeakerModel{}, {0.15, 0.0, 0.10});
    const int s = step == kStep10 ? 10 : 5;
    for (int v = 0; v <= 180 / s; ++v)
      for (int h = 0; h <= 360 / s; ++h)
        for (int k = 0; k < kUsedValuesPerPoint; ++k) {
          const auto p = model.Pressure(axis[k], h * s, 90 - v * s, 2.0);
          matrix->SetValue(v, h, k, {float(p.real()), float(p.imag())});
        }
    opened = OpenMeasuredBalloon(*matrix, step, 3, 6, 48'000);
  }
  std::unique_ptr<BalloonMatrix> matrix;
  FrequencyAxis axis;
  BalloonOpening opened;
};

void BM_FitBalloon(benchmark::State& state) {
  const Fixture f(state.range(0) == 10 ? kStep10 : kStep5);
  for (auto _ : state) {
    BalloonFieldExpansion field = ExpandBalloon(*f.opened.balloon, FieldSettings{});
    benchmark::DoNotOptimize(field.fields.data());
  }
  state.SetLabel(state.range(0) == 10 ? "goal 2 s" : "goal 10 s");
}
BENCHMARK(BM_FitBalloon)->Arg(10)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with the origin given: the fits alone, without finding the centre.
void BM_FitBalloonAtOrigin(benchmark::State& state) {
  const Fixture f(kStep10);
  FieldSettings settings;
  settings.origin = Vec3{0.15, -0.01, 0.1};
  for (auto _ : state) benchmark::DoNotOptimize(ExpandBalloon(*f.opened.balloon, settings).fields.data());
}
BENCHMARK(BM_FitBalloonAtOrigin)->Unit(benchmark::kMillisecond)->Iterations(1);

// One fit of the 10° grid at an order: what each frequency costs.
void BM_FitOneFrequencyAtOrder(benchmark::State& state) {
  const Fixture f(kStep10);
  const GridPoints g = MeasuredGridPoints(*f.opened.balloon, 2.0);
  SphericalWaveFitter fitter(g.points, g.weights, {0.15, 0, 0.1}, 17);
  std::vector<std::complex<double>> p(g.points.size(), 1.0);
  const int order = int(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(fitter.Fit(100.0, order, p).residual);
}
BENCHMARK(BM_FitOneFrequencyAtOrder)->Arg(10)->Arg(17)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace balloon

BENCHMARK_MAIN();
