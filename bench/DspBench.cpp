// Signal processing hot paths, with single-precision FFTW beside them as the anchor:
// the complex FFT against FFTW's forward transform of the same size, the Hadamard
// correlation against an FFTW real-to-complex circular correlation of the same length and,
// inside its own benchmark, against the plain scalar Hadamard correlation (per_anchor).
// FFTW plans once per size and variant, outside the timed loops, on one thread.
//
// Goals: ComplexFft at most 0.9 x the time of FFTW's best variant (in place or out of
// place, FFTW_MEASURE or FFTW_PATIENT) at every size 2^10 .. 2^18; the MLS correlation at
// order 18 at most 0.45 ms per channel (CorrelateWithMls for one channel alone,
// CorrelatePairWithMls for the recording's two as the recovery does them: its
// per_channel_us) and faster than the FFTW correlation at every order;
// RecoverImpulseResponses at order 18 under 20 ms.
//
// The machine is shared: compare figures of one run, with the anchors interleaved, e.g.
//   DspBench --benchmark_min_time=0.2 --benchmark_repetitions=5
//            --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "dsp/AnalysisWindows.h"
#include "dsp/ComplexFft.h"
#include "dsp/ImpulseRecovery.h"
#include "dsp/MatchedFilter.h"
#include "dsp/MlsCorrelation.h"
#include "dsp/MlsGenerator.h"
#include "dsp/MlsPermutation.h"
#include "dsp/MlsSequence.h"
#include "model/FrequencyAxis.h"
#include "model/Workspaces.h"

#if BALLOON_HAVE_FFTW
#include <fftw3.h>
#endif

namespace balloon {
namespace {

// The workspaces the benchmarks work in, at the station's sizes, made once.
struct BenchWork {
  MlsTables mls;
  Recording recording;
  RecoveryWork recovery;
  AnalysisWindows windows;
  FftTables fft;
  SpectrumWork spectrum;
};

BenchWork& Stores() {
  static BenchWork stores;
  return stores;
}

std::vector<float> RandomFloats(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> x(count);
  for (auto& v : x) v = uniform(rng);
  return x;
}

// Relative rms error of a forward transform against a double-precision one.
double RelativeRmsError(const std::vector<float>& input, const float* output) {
  using Complex = std::complex<double>;
  const std::size_t n = input.size() / 2;
  // Iterative radix-2 in double on the bit-reversed input.
  std::vector<Complex> b(n);
  for (std::size_t i = 0, j = 0; i < n; ++i) {
    b[j] = Complex(input[2 * i], input[2 * i + 1]);
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j |= bit;
  }
  for (std::size_t len = 2; len <= n; len *= 2)
    for (std::size_t start = 0; start < n; start += len)
      for (std::size_t k = 0; k < len / 2; ++k) {
        const Complex w = std::polar(1.0, -2.0 * M_PI * static_cast<double>(k) / static_cast<double>(len));
        const Complex u = b[start + k], t = w * b[start + k + len / 2];
        b[start + k] = u + t;
        b[start + k + len / 2] = u - t;
      }
  double err = 0, norm = 0;
  for (std::size_t k = 0; k < n; ++k) {
    err += std::norm(Complex(output[2 * k], output[2 * k + 1]) - b[k]);
    norm += std::norm(b[k]);
  }
  return std::sqrt(err / norm);
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

#if BALLOON_HAVE_FFTW
// FFTW's forward transform of one size in place and out of place (FFTW_MEASURE), on
// zeros, as the complex FFT's anchor inside its own benchmark.
class FftwForwardPair {
 public:
  explicit FftwForwardPair(std::size_t points)
      : in_(fftwf_alloc_complex(points)), out_(fftwf_alloc_complex(points)) {
    const int n = static_cast<int>(points);
    inPlace_ = fftwf_plan_dft_1d(n, in_, in_, FFTW_FORWARD, FFTW_MEASURE);
    outOfPlace_ = fftwf_plan_dft_1d(n, in_, out_, FFTW_FORWARD, FFTW_MEASURE);
    std::memset(in_, 0, points * sizeof(fftwf_complex));
  }
  ~FftwForwardPair() {
    fftwf_destroy_plan(inPlace_);
    fftwf_destroy_plan(outOfPlace_);
    fftwf_free(in_);
    fftwf_free(out_);
  }
  FftwForwardPair(const FftwForwardPair&) = delete;
  FftwForwardPair& operator=(const FftwForwardPair&) = delete;
  void Run(bool inPlace) { fftwf_execute(inPlace ? inPlace_ : outOfPlace_); }

 private:
  fftwf_complex* in_;
  fftwf_complex* out_;
  fftwf_plan inPlace_, outOfPlace_;
};
#endif

// One iteration is a batch of transforms (at least 2^16 points' worth), so that the CPU
// clock read around it costs nothing beside them. Between the iterations FFTW's in-place
// and out-of-place transforms run the same batch, each batch (ours too) after one untimed
// transform of the same kind, so that all three start with their data in the cache; the counters give the time of one
// transform (transform_us), of FFTW's better variant (anchor_us) and their ratio
// (per_anchor). Goal: per_anchor at most 0.9 at every size.
// The data start `offsetFloats` floats past a 64-byte boundary: 0 in BM_ComplexFft (the
// 16-float vectors of the AVX-512 copy then never straddle two cache lines, as FFTW's own
// buffers are aligned for its vectors), 4 in BM_ComplexFftOffset16 (16 bytes past, where
// calloc and a std::vector's allocation put large arrays).
void ComplexFftBench(benchmark::State& state, std::size_t offsetFloats) {
  const std::size_t points = std::size_t{1} << state.range(0);
  const std::size_t batch = std::max<std::size_t>(1, (std::size_t{1} << 16) / points);
  auto& stores = Stores();
  const auto input = RandomFloats(2 * points, 1);
  const std::unique_ptr<float, decltype(&std::free)> buffer(
      static_cast<float*>(std::aligned_alloc(64, (2 * points + 16) * sizeof(float))), &std::free);
  const std::span<float> x(buffer.get() + offsetFloats, 2 * points);
  std::copy(input.begin(), input.end(), x.begin());
  ComplexFft(static_cast<int>(2 * points), -1, x, stores.fft.index.span(), stores.fft.trig.span());
  state.counters["rms_error"] = RelativeRmsError(input, x.data());
  // Timed on zeros, which stay zeros transform after transform: neither transform's
  // speed depends on the values, and no copy or timer pause enters the figure.
  std::fill(x.begin(), x.end(), 0.0f);
#if BALLOON_HAVE_FFTW
  FftwForwardPair fftw(points);
#endif
  double ours = 0, inPlace = 0, outOfPlace = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    for (std::size_t b = 0; b < batch; ++b) {
      ComplexFft(static_cast<int>(2 * points), -1, x, stores.fft.index.span(), stores.fft.trig.span());
      benchmark::DoNotOptimize(x.data());
    }
    ours += ThreadCpuSeconds() - start;
#if BALLOON_HAVE_FFTW
    state.PauseTiming();
    for (const bool place : {true, false}) {
      fftw.Run(place);  // each batch starts with its data in the cache, as ours does
      const double anchorStart = ThreadCpuSeconds();
      for (std::size_t b = 0; b < batch; ++b) fftw.Run(place);
      (place ? inPlace : outOfPlace) += ThreadCpuSeconds() - anchorStart;
    }
    ComplexFft(static_cast<int>(2 * points), -1, x, stores.fft.index.span(), stores.fft.trig.span());
    state.ResumeTiming();
#endif
  }
  const double transforms = static_cast<double>(state.iterations()) * static_cast<double>(batch);
  state.counters["transform_us"] = 1e6 * ours / transforms;
  if (inPlace > 0 && outOfPlace > 0) {
    const double best = std::min(inPlace, outOfPlace);
    state.counters["anchor_us"] = 1e6 * best / transforms;
    state.counters["per_anchor"] = ours / best;
  }
}
void BM_ComplexFft(benchmark::State& state) { ComplexFftBench(state, 0); }
BENCHMARK(BM_ComplexFft)->DenseRange(10, 18)->Unit(benchmark::kMicrosecond);
void BM_ComplexFftOffset16(benchmark::State& state) { ComplexFftBench(state, 4); }
BENCHMARK(BM_ComplexFftOffset16)->DenseRange(10, 13)->Unit(benchmark::kMicrosecond);

void BuildTables(int order) {
  MlsSettings settings;
  GenerateMlsPlain(Stores().mls, Stores().recording.play.span(), settings, order);
}

// The correlation's anchor: the plain algorithm in scalar code. Every sample goes to its
// slot through the scatter table, the transform runs pass by pass over the whole array,
// and every lag is read back through the gather table.
[[gnu::optimize("no-tree-vectorize")]] void PlainHadamardCorrelation(BenchWork& stores, int order, const std::vector<float>& y,
                              std::vector<float>& out) {
  const std::size_t length = (std::size_t{1} << order) - 1, size = length + 1;
  float* work = stores.recovery.hadamard.data();
  for (std::size_t w = 0; w < length; ++w) work[stores.mls.scatter[w]] = y[w];
  work[0] = 0;
  for (std::size_t h = 1; h < size; h *= 2)
    for (std::size_t b = 0; b < size; b += 2 * h)
      for (std::size_t i = b; i < b + h; ++i) {
        const float x = work[i], z = work[i + h];
        work[i] = x + z;
        work[i + h] = x - z;
      }
  for (std::size_t k = 0; k < length; ++k) out[k] = work[stores.mls.gather[k]];
}

// Reports beside the time the plain correlation's CPU time (anchor_us), run between the
// iterations so that both meet the same load, and the correlation's CPU time as a multiple
// of it (per_anchor). Goal at order 18: at most 0.45 ms.
void BM_CorrelateWithMls(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  BuildTables(order);
  const std::size_t length = (std::size_t{1} << order) - 1;
  const auto y = RandomFloats(length, 2);
  std::vector<float> out(length), plain(length);
  double anchorSeconds = 0, measuredSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double anchorStart = ThreadCpuSeconds();
    PlainHadamardCorrelation(Stores(), order, y, plain);
    anchorSeconds += ThreadCpuSeconds() - anchorStart;
    benchmark::DoNotOptimize(plain.data());
    state.ResumeTiming();
    const double start = ThreadCpuSeconds();
    CorrelateWithMls(Stores().mls, Stores().recovery.hadamard.span(), order, y, out);
    measuredSeconds += ThreadCpuSeconds() - start;
    benchmark::DoNotOptimize(out.data());
  }
  if (out != plain) state.SkipWithError("the correlation differs from the plain one");
  state.counters["anchor_us"] = 1e6 * anchorSeconds / static_cast<double>(state.iterations());
  state.counters["per_anchor"] = measuredSeconds / anchorSeconds;
}
BENCHMARK(BM_CorrelateWithMls)->DenseRange(13, 18)->Unit(benchmark::kMicrosecond);

// Two channels of random samples and what runs between the iterations of the pair
// benchmarks: both channels correlated by the plain correlation (the anchor) and one at a
// time by CorrelateWithMls, so that every iteration meets the caches those leave.
struct PairChannels {
  explicit PairChannels(int order)
      : order(order), length((std::size_t{1} << order) - 1), a(RandomFloats(length, 2)), b(RandomFloats(length, 5)),
        singleA(length), singleB(length), plain(length), work(Stores().recovery.hadamard.span()) {
    BuildTables(order);
  }

  // Adds the two plain correlations' CPU time to anchorSeconds and the two one-channel
  // correlations' to singleSeconds.
  void BetweenIterations() {
    double start = ThreadCpuSeconds();
    PlainHadamardCorrelation(Stores(), order, a, plain);
    PlainHadamardCorrelation(Stores(), order, b, plain);
    anchorSeconds += ThreadCpuSeconds() - start;
    benchmark::DoNotOptimize(plain.data());
    start = ThreadCpuSeconds();
    CorrelateWithMls(Stores().mls, work, order, a, singleA);
    CorrelateWithMls(Stores().mls, work, order, b, singleB);
    singleSeconds += ThreadCpuSeconds() - start;
    benchmark::DoNotOptimize(singleB.data());
  }

  const int order;
  const std::size_t length;
  const std::vector<float> a, b;
  std::vector<float> singleA, singleB, plain;
  std::span<float> work;
  double anchorSeconds = 0, singleSeconds = 0;
};

// Both channels of a recording in one pass (CorrelatePairWithMls), as the recovery runs
// them. The time shown is that of the pair; per_channel_us is half of it, the figure to set
// beside BM_CorrelateWithMls and the 0.45 ms goal. Between the iterations the same two
// channels are correlated one at a time by CorrelateWithMls (single_channel_us, per channel)
// and by the plain correlation (anchor_us, per channel); per_single and per_anchor are the
// pair's time per channel as a multiple of each.
void BM_CorrelatePairWithMls(benchmark::State& state) {
  PairChannels pair(static_cast<int>(state.range(0)));
  std::vector<float> outA(pair.length), outB(pair.length);
  double pairSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pair.BetweenIterations();
    state.ResumeTiming();
    const double start = ThreadCpuSeconds();
    CorrelatePairWithMls(Stores().mls, pair.work, pair.order, pair.a, pair.b, outA, outB);
    pairSeconds += ThreadCpuSeconds() - start;
    benchmark::DoNotOptimize(outB.data());
  }
  if (outA != pair.singleA || outB != pair.singleB) state.SkipWithError("the pair differs from the channels alone");
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["per_channel_us"] = 1e6 * pairSeconds / 2 / iterations;
  state.counters["single_channel_us"] = 1e6 * pair.singleSeconds / 2 / iterations;
  state.counters["anchor_us"] = 1e6 * pair.anchorSeconds / 2 / iterations;
  state.counters["per_single"] = pairSeconds / pair.singleSeconds;
  state.counters["per_anchor"] = pairSeconds / pair.anchorSeconds;
}
BENCHMARK(BM_CorrelatePairWithMls)->DenseRange(13, 18)->Unit(benchmark::kMicrosecond);

// The pair correlation's steps timed one by one, in the state BM_CorrelatePairWithMls meets
// them in: the fill through the fill order, a transform over the same 2 MiB (a 2^19-point
// one stands in for the pair's 2^18 slots of two floats: one pass more) and the read
// through the gather table, per pair. passes_per_anchor is the fill and the read alone, per
// channel, as a multiple of the plain correlation: what the two permutations leave of the
// 0.191 x goal, whatever the transform costs.
void BM_CorrelatePairSteps(benchmark::State& state) {
  PairChannels pair(static_cast<int>(state.range(0)));
  const std::size_t size = pair.length + 1;
  std::vector<float> outA(pair.length), outB(pair.length);
  const MlsOrderTables& kept = MlsTablesOf(pair.order);
  const auto mask = static_cast<std::uint32_t>(size - 1);
  double fillSeconds = 0, transformSeconds = 0, readSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pair.BetweenIterations();
    state.ResumeTiming();
    const double start = ThreadCpuSeconds();
    FillTwoInOrder(pair.a.data(), pair.b.data(), kept.fill.data(), size, pair.work.data());
    const double filled = ThreadCpuSeconds();
    WalshHadamardTransform(pair.work, static_cast<int>(2 * size));
    const double transformed = ThreadCpuSeconds();
    ReadPairLags(pair.work.data(), Stores().mls.gather.data(), mask, pair.length, nullptr, outA.data(), outB.data());
    const double read = ThreadCpuSeconds();
    benchmark::DoNotOptimize(outB.data());
    fillSeconds += filled - start;
    transformSeconds += transformed - filled;
    readSeconds += read - transformed;
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["anchor_us"] = 1e6 * pair.anchorSeconds / 2 / iterations;
  state.counters["fill_us"] = 1e6 * fillSeconds / iterations;
  state.counters["transform_us"] = 1e6 * transformSeconds / iterations;
  state.counters["read_us"] = 1e6 * readSeconds / iterations;
  state.counters["passes_per_anchor"] = (fillSeconds + readSeconds) / pair.anchorSeconds;
}
BENCHMARK(BM_CorrelatePairSteps)->Arg(18)->Unit(benchmark::kMicrosecond);

// The transform alone at order 18, for the share of the permutation.
void BM_WalshHadamardTransform(benchmark::State& state) {
  std::vector<float> a = RandomFloats(std::size_t{1} << 18, 3);
  for (auto _ : state) {
    WalshHadamardTransform(a, static_cast<int>(a.size()));
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(BM_WalshHadamardTransform)->Unit(benchmark::kMicrosecond);

// Building the tables of an order once more, as every run does: the copy of the kept ones.
void BM_BuildMlsTables(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(BuildMlsTables(Stores().mls, order));
}
BENCHMARK(BM_BuildMlsTables)->Arg(16)->Arg(18)->Unit(benchmark::kMicrosecond);

void BM_RecoverImpulseResponses(benchmark::State& state) {
  const int order = 18;
  BuildTables(order);
  auto& stores = Stores();
  const std::size_t length = (std::size_t{1} << order) - 1;
  // A recording through a 37-sample delay (Ref) and a 500-sample one (In), with the
  // silent lead-in, 263,499 samples per channel.
  std::vector<float> ref(268'000, 0.0f), in(268'000, 0.0f);
  for (std::size_t i = 0; i < 263'499; ++i) {
    const auto s = [&](std::size_t delay) { return MlsBit(stores.mls.bits, (i - delay) % length) ? -1.0f : 1.0f; };
    if (i >= 37) ref[i] = s(37);
    if (i >= 500) in[i] = 0.3f * s(500);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(ref.begin(), ref.end(), stores.recording.ref.begin());
    std::copy(in.begin(), in.end(), stores.recording.in.begin());
    state.ResumeTiming();
    benchmark::DoNotOptimize(RecoverImpulseResponses(stores.mls, stores.recovery, stores.recording.ref.span(), stores.recording.in.span(), order, "6"));
  }
}
BENCHMARK(BM_RecoverImpulseResponses)->Unit(benchmark::kMillisecond);

void BM_ComputeMatchedFilterResponse(benchmark::State& state) {
  MlsSettings settings;
  FrequencyAxis axis;
  axis.Compute(settings.fromIndex, settings.toIndex);
  auto& stores = Stores();
  ComputeMatchedFilterMagnitude(axis.Values(), settings, stores.spectrum.matchedFilterMagnitude.span());
  for (auto _ : state)
    benchmark::DoNotOptimize(
        ComputeMatchedFilterResponse(settings, stores.spectrum.matchedFilterMagnitude.span(), stores.spectrum.responseCurve.span()));
}
BENCHMARK(BM_ComputeMatchedFilterResponse)->Unit(benchmark::kMicrosecond);

// Order 18 with the default width (30000) and with the widest one (N - 1).
void BM_ComputeAnalysisWindows(benchmark::State& state) {
  MlsSettings settings;
  settings.mlsLengthIndex = 5;
  settings.windowWidthText = state.range(0) ? "262143" : "30000";
  for (auto _ : state) {
    ComputeAnalysisWindows(settings, Stores().windows);
    benchmark::DoNotOptimize(Stores().windows.in.data());
  }
}
BENCHMARK(BM_ComputeAnalysisWindows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#if BALLOON_HAVE_FFTW

struct FftwBuffer {
  explicit FftwBuffer(std::size_t bytes) : data(fftwf_malloc(bytes)) {}
  ~FftwBuffer() { fftwf_free(data); }
  void* data;
};

// Variant: 0 in place, FFTW_MEASURE; 1 out of place, FFTW_MEASURE; 2 in place,
// FFTW_PATIENT; 3 out of place, FFTW_PATIENT. The anchor is the best of the four.
void BM_FftwForward(benchmark::State& state) {
  const std::size_t points = std::size_t{1} << state.range(0);
  const int variant = static_cast<int>(state.range(1));
  const bool inPlace = variant % 2 == 0;
  FftwBuffer buffer(points * sizeof(fftwf_complex)), second(points * sizeof(fftwf_complex));
  auto* x = static_cast<fftwf_complex*>(buffer.data);
  auto* y = inPlace ? x : static_cast<fftwf_complex*>(second.data);
  fftwf_plan plan = fftwf_plan_dft_1d(static_cast<int>(points), x, y, FFTW_FORWARD,
                                      variant < 2 ? FFTW_MEASURE : FFTW_PATIENT);
  const auto input = RandomFloats(2 * points, 1);
  std::memcpy(x, input.data(), input.size() * sizeof(float));
  fftwf_execute(plan);
  state.counters["rms_error"] = RelativeRmsError(input, reinterpret_cast<float*>(y));
  std::memset(x, 0, points * sizeof(fftwf_complex));
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(y);
  }
  fftwf_destroy_plan(plan);
}
BENCHMARK(BM_FftwForward)
    ->ArgsProduct({benchmark::CreateDenseRange(10, 18, 1), {0, 1, 2, 3}})
    ->Unit(benchmark::kMicrosecond);

// Circular cross-correlation of length L with the +-1 sequence: real-to-complex transform,
// product with the conjugate spectrum of the sequence, complex-to-real back.
void BM_FftwCorrelation(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  BuildTables(order);
  const std::size_t length = (std::size_t{1} << order) - 1, bins = length / 2 + 1;
  FftwBuffer real(length * sizeof(float)), spectrum(bins * sizeof(fftwf_complex)),
      sequence(bins * sizeof(fftwf_complex));
  auto* r = static_cast<float*>(real.data);
  auto* c = static_cast<fftwf_complex*>(spectrum.data);
  auto* s = static_cast<fftwf_complex*>(sequence.data);
  const int n = static_cast<int>(length);
  fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, r, c, FFTW_MEASURE);
  fftwf_plan backward = fftwf_plan_dft_c2r_1d(n, c, r, FFTW_MEASURE);
  for (std::size_t i = 0; i < length; ++i) r[i] = MlsBit(Stores().mls.bits, i) ? -1.0f : 1.0f;
  fftwf_execute(forward);
  std::memcpy(s, c, bins * sizeof(fftwf_complex));
  const auto y = RandomFloats(length, 2);
  for (auto _ : state) {
    std::memcpy(r, y.data(), length * sizeof(float));
    fftwf_execute(forward);
    for (std::size_t k = 0; k < bins; ++k) {
      const float re = c[k][0] * s[k][0] + c[k][1] * s[k][1];
      const float im = c[k][1] * s[k][0] - c[k][0] * s[k][1];
      c[k][0] = re, c[k][1] = im;
    }
    fftwf_execute(backward);
    benchmark::DoNotOptimize(r);
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(backward);
}
BENCHMARK(BM_FftwCorrelation)->DenseRange(13, 18)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace
}  // namespace balloon

BENCHMARK_MAIN();
