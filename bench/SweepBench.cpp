// The sweep's deconvolution: a 2^18-sample stereo recording of the 5 s sweep at 48 kHz
// turned into the linear responses and the four harmonic responses H2..H5, each windowed,
// transformed and averaged onto the 750-point axis. Beside it, FFTW (single precision,
// FFTW_MEASURE, planned outside the timed loop) doing the same transforms: two of 2^18
// complex points for the deconvolution and three of 2^15 for the windowed responses.
//
// Goal: the whole deconvolution with its curves at most 15 ms of CPU.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/ExpSweep.h"
#include "dsp/SweepDeconvolution.h"
#include "model/FrequencyAxis.h"

#if BALLOON_HAVE_FFTW
#include <fftw3.h>
#endif

namespace balloon {
namespace {

// A recording of the sweep: the Ref a few samples late, the In later still and bent by a
// small polynomial, so every harmonic's window holds something.
void MakeRecording(const ExpSweep& sweep, std::size_t n, std::vector<float>& ref, std::vector<float>& in) {
  std::vector<float> x(static_cast<std::size_t>(sweep.Length()));
  sweep.Generate(x);
  ref.assign(n, 0.0f);
  in.assign(n, 0.0f);
  for (std::size_t i = 0; i < x.size(); ++i) {
    ref[i + 3] = 0.5f * x[i];
    in[i + 280] = 0.3f * (x[i] + 0.02f * x[i] * x[i] + 0.01f * x[i] * x[i] * x[i]);
  }
}

void BM_SweepDeconvolution(benchmark::State& state) {
  const ExpSweep sweep{ExpSweepSettings{}};
  SweepDeconvolution deconvolution(sweep);
  std::vector<float> ref, in;
  MakeRecording(sweep, static_cast<std::size_t>(deconvolution.TransformPoints()), ref, in);
  FrequencyAxis axis;
  axis.Compute(3, 6);
  SweepCurves curves;
  for (auto _ : state) {
    deconvolution.Deconvolve(ref, in);
    deconvolution.ComputeCurves(axis.Values(), curves);
    benchmark::DoNotOptimize(curves.thd[400]);
  }
  state.SetLabel("2^" + std::to_string(static_cast<int>(std::log2(deconvolution.TransformPoints()))) +
                 " points, H2..H5");
}
BENCHMARK(BM_SweepDeconvolution)->Unit(benchmark::kMillisecond);

#if BALLOON_HAVE_FFTW
void BM_SweepTransformsFftw(benchmark::State& state) {
  constexpr int kPoints = 1 << 18, kCurvePoints = 1 << 15;
  fftwf_complex* big = fftwf_alloc_complex(kPoints);
  fftwf_complex* small = fftwf_alloc_complex(kCurvePoints);
  const fftwf_plan forward = fftwf_plan_dft_1d(kPoints, big, big, FFTW_FORWARD, FFTW_MEASURE);
  const fftwf_plan inverse = fftwf_plan_dft_1d(kPoints, big, big, FFTW_BACKWARD, FFTW_MEASURE);
  const fftwf_plan curve = fftwf_plan_dft_1d(kCurvePoints, small, small, FFTW_FORWARD, FFTW_MEASURE);
  for (int i = 0; i < kPoints; ++i) big[i][0] = std::sin(0.001f * i), big[i][1] = std::cos(0.002f * i);
  for (int i = 0; i < kCurvePoints; ++i) small[i][0] = small[i][1] = 0.0f;
  for (auto _ : state) {
    fftwf_execute(forward);
    fftwf_execute(inverse);
    for (int pair = 0; pair < 3; ++pair) fftwf_execute(curve);
    benchmark::DoNotOptimize(big[5][0]);
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_destroy_plan(curve);
  fftwf_free(big);
  fftwf_free(small);
}
BENCHMARK(BM_SweepTransformsFftw)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace balloon

BENCHMARK_MAIN();
