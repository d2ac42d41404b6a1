#include "dsp/SweepDeconvolution.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "base/TextNumber.h"
#include "dsp/ComplexFft.h"

namespace balloon {

namespace {

constexpr double kDegreesPerRadian = 57.288;  // the station's factor, not 180/pi
constexpr double kTiny = 1e-30;
// Outside the sweep's band the inverse fades out over a third of an octave, so the
// responses do not ring at the band edges; inside it the regularisation is far below the
// sweep's own spectrum (whose level falls by 30 dB over three decades).
constexpr double kEdgeOctaves = 1.0 / 3.0;
constexpr double kInBandRegularisation = 1e-8;
constexpr double kLowestBand = 1e-9;  // the band-pass's floor, for its logarithm
// A harmonic whose neighbours stand closer than twice this is not cut out.
constexpr int kShortestHalfWindow = 64;
const double kHarmonicMargin = std::cbrt(2.0);  // a third of an octave
// Where the MLS recovery's layout starts and how much of it there is (order 18).
constexpr int kPlacedLeadIn = kResponseLeadIn;
constexpr int kPlacedSamples = 262'143;
constexpr std::size_t kRecordCleared = 536'000;
constexpr std::size_t kPlacedEnd = 268'000;

int Wrap(long long index, int n) {
  const long long r = index % n;
  return static_cast<int>(r < 0 ? r + n : r);
}

// The weight of sample i of a window of `length`: a half-Hann rise over the first `rise`
// samples, flat, and a half-Hann fall over the last `fall`.
float WindowAt(int i, int length, int rise, int fall) {
  double w = 1.0;
  if (i < rise) w = 0.5 * (1.0 - std::cos(std::numbers::pi * (i + 0.5) / rise));
  const int fromEnd = length - 1 - i;
  if (fromEnd < fall) w *= 0.5 * (1.0 - std::cos(std::numbers::pi * (fromEnd + 0.5) / fall));
  return static_cast<float>(w);
}

}  // namespace

float RatioDb(float ratio) { return static_cast<float>(20.0 * std::log10(static_cast<double>(ratio))); }

SweepDeconvolution::SweepDeconvolution(const ExpSweep& sweep, SweepWindows windows)
    : sweep_(sweep), windows_(windows) {
  constexpr int kLongestWindow = 1 << 18;
  windows_.linearSamples = std::clamp(windows_.linearSamples, 16, kLongestWindow);
  windows_.harmonicSamples = std::clamp(windows_.harmonicSamples, 16, windows_.linearSamples);
  windows_.preSamples = std::clamp(windows_.preSamples, 0, windows_.harmonicSamples / 4);
  n_ = static_cast<int>(std::bit_ceil(static_cast<unsigned>(sweep.Length() + kSweepMinTailSamples)));
  m_ = static_cast<int>(std::bit_ceil(static_cast<unsigned>(windows_.linearSamples)));
  rate_ = sweep.Settings().sampleRate;

  const std::size_t n = static_cast<std::size_t>(n_), m = static_cast<std::size_t>(m_);
  inverse_.assign(2 * n, 0.0f);
  work_.assign(2 * n, 0.0f);
  refIr_.assign(n, 0.0f);
  inIr_.assign(n, 0.0f);
  curveWork_.assign(2 * m, 0.0f);
  refSpectrum_.assign(m + 2, 0.0f);
  inSpectrum_.assign(m + 2, 0.0f);
  inPower_.assign(m / 2 + 1, 0.0f);
  for (auto& power : harmonicPower_) power.assign(m / 2 + 1, 0.0f);
  fftIndex_.assign(2, 0);
  fftTable_.assign(2 * std::max(n, m), 0.0f);

  // The inverse: conj(X) / (|X|^2 + e), e tiny inside the band and as large as the
  // sweep's strongest bin outside it.
  std::vector<float> signal(static_cast<std::size_t>(sweep.Length()));
  sweep.Generate(signal);
  for (std::size_t i = 0; i < signal.size(); ++i) work_[2 * i] = signal[i];
  ComplexFft(2 * n_, -1, work_, fftIndex_, fftTable_);
  double largest = 0;
  for (std::size_t k = 0; k < n; ++k)
    largest = std::max(largest, double{work_[2 * k]} * work_[2 * k] + double{work_[2 * k + 1]} * work_[2 * k + 1]);
  const double f1 = sweep.Settings().startHz, f2 = sweep.Settings().stopHz;
  std::vector<float> logBand(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double hz = static_cast<double>(std::min(k, n - k)) * rate_ / n_;
    double outside = 0;
    if (hz < f1) outside = hz <= 0 ? 1.0 : std::min(1.0, std::log2(f1 / hz) / kEdgeOctaves);
    if (hz > f2) outside = std::min(1.0, std::log2(hz / f2) / kEdgeOctaves);
    const double fade = 0.5 * (1.0 - std::cos(std::numbers::pi * outside));
    const double re = work_[2 * k], im = work_[2 * k + 1];
    const double power = re * re + im * im;
    const double denominator = power + largest * (kInBandRegularisation + fade);
    inverse_[2 * k] = static_cast<float>(re / denominator);
    inverse_[2 * k + 1] = static_cast<float>(-im / denominator);
    logBand[k] = static_cast<float>(std::log(std::max(power / denominator, kLowestBand)));
  }

  // The sweep times this inverse is a band-pass of zero phase, which rings as long before
  // the response as after it (at the low edge for tens of milliseconds), and every window
  // would cut that ringing off. Its minimum-phase twin, from the folded cepstrum of its
  // log magnitude, rings only afterwards: the inverse takes that phase on.
  std::fill(work_.begin(), work_.end(), 0.0f);
  for (std::size_t k = 0; k < n; ++k) work_[2 * k] = logBand[k];
  ComplexFft(2 * n_, 1, work_, fftIndex_, fftTable_);
  for (std::size_t k = 0; k < n; ++k) {
    work_[2 * k] = k == 0 || k == n / 2 ? work_[2 * k] : k < n / 2 ? 2 * work_[2 * k] : 0.0f;
    work_[2 * k + 1] = 0.0f;
  }
  ComplexFft(2 * n_, -1, work_, fftIndex_, fftTable_);
  for (std::size_t k = 0; k < n; ++k) {
    const std::complex<float> turned =
        std::complex<float>(inverse_[2 * k], inverse_[2 * k + 1]) * std::polar(1.0f, work_[2 * k + 1]);
    inverse_[2 * k] = turned.real();
    inverse_[2 * k + 1] = turned.imag();
  }
}

ImpulsePeaks SweepDeconvolution::Deconvolve(std::span<const float> ref, std::span<const float> in) {
  const std::size_t n = static_cast<std::size_t>(n_);
  std::fill(work_.begin(), work_.end(), 0.0f);
  for (std::size_t i = 0; i < std::min(n, ref.size()); ++i) work_[2 * i] = ref[i];
  for (std::size_t i = 0; i < std::min(n, in.size()); ++i) work_[2 * i + 1] = in[i];
  // Ref in the real part, In in the imaginary part: the inverse is the spectrum of a real
  // filter, so one product and one inverse transform deconvolve both.
  ComplexFft(2 * n_, -1, work_, fftIndex_, fftTable_);
  float* w = work_.data();
  const float* v = inverse_.data();
  for (std::size_t k = 0; k < n; ++k) {
    const float re = w[2 * k] * v[2 * k] - w[2 * k + 1] * v[2 * k + 1];
    const float im = w[2 * k] * v[2 * k + 1] + w[2 * k + 1] * v[2 * k];
    w[2 * k] = re;
    w[2 * k + 1] = im;
  }
  ComplexFft(2 * n_, 1, work_, fftIndex_, fftTable_);
  for (std::size_t i = 0; i < n; ++i) {
    refIr_[i] = w[2 * i];
    inIr_[i] = w[2 * i + 1];
  }

  // The linear responses lie before the farthest harmonic's; the earliest of equal
  // maxima wins, and a peak at 0 counts as none, as in the MLS recovery.
  const int searchEnd = n_ - static_cast<int>(std::ceil(sweep_.HarmonicAdvance(kLastHarmonic)));
  const auto peakOf = [&](const std::vector<float>& response) {
    int peak = 0;
    float best = 0;
    for (int i = 0; i < searchEnd; ++i) {
      const float a = std::fabs(response[static_cast<std::size_t>(i)]);
      if (a > best) {
        best = a;
        peak = i;
      }
    }
    return peak;
  };
  peaks_.refPeak = peakOf(refIr_);
  peaks_.inPeak = peakOf(inIr_);
  PlaceWindows();
  return peaks_;
}

void SweepDeconvolution::PlaceWindows() {
  const int pre = windows_.preSamples;
  const int r = peaks_.refPeak;
  const int a = std::max(peaks_.inPeak, r);  // the In response cannot come before the drive
  // A harmonic's response need not start at its peak: its phase against the fundamental
  // is the nonlinearity's own, and a turned phase spreads the response to both sides. So
  // each harmonic's window reaches halfway to its neighbours' peaks (the linear
  // response's beyond H2, the unseparated H6's beyond H5), tapered over the outer halves.
  const auto advance = [&](int k) { return k == 1 ? static_cast<double>(a - r) : sweep_.HarmonicAdvance(k); };
  const int half = windows_.harmonicSamples / 2;
  for (int k = kFirstHarmonic; k <= kLastHarmonic; ++k) {
    const auto slot = static_cast<std::size_t>(k - kFirstHarmonic);
    const int before = std::min(half, static_cast<int>(std::floor((advance(k + 1) - advance(k)) / 2)));
    const int after = std::min(half, static_cast<int>(std::floor((advance(k) - advance(k - 1)) / 2)));
    harmonicStart_[slot] = Wrap(static_cast<long long>(a) - std::llround(advance(k)) - before, n_);
    const bool separable = before >= kShortestHalfWindow && after >= kShortestHalfWindow;
    harmonicLength_[slot] = separable ? before + after : 0;
    harmonicRise_[slot] = before / 2;
    harmonicFall_[slot] = after / 2;
  }
  linearStart_ = Wrap(static_cast<long long>(r) - pre, n_);
  // The linear windows end where the farthest harmonic's begins.
  const int farthest = harmonicStart_[static_cast<std::size_t>(kLastHarmonic - kFirstHarmonic)];
  const int linearRoom = Wrap(static_cast<long long>(farthest) - linearStart_, n_);
  linearLength_ = static_cast<int>(std::clamp<long long>(linearRoom, 0, windows_.linearSamples));
}

// Windows two responses into the real and imaginary parts of one transform and splits
// its result into their spectra (bins 0 .. m/2): pair 0 keeps the complex spectra of
// Ref and In, pairs 1 and 2 the power of H2, H3 and of H4, H5.
void SweepDeconvolution::CutAndTransform(int pair, const Cut& first, const float* a, const Cut& second,
                                         const float* b) {
  std::fill(curveWork_.begin(), curveWork_.end(), 0.0f);
  for (int i = 0; i < first.length; ++i)
    curveWork_[2 * static_cast<std::size_t>(i)] =
        a[Wrap(static_cast<long long>(first.start) + i, n_)] * WindowAt(i, first.length, first.rise, first.fall);
  for (int i = 0; i < second.length; ++i)
    curveWork_[2 * static_cast<std::size_t>(i) + 1] =
        b[Wrap(static_cast<long long>(second.start) + i, n_)] * WindowAt(i, second.length, second.rise, second.fall);
  ComplexFft(2 * m_, -1, curveWork_, fftIndex_, fftTable_);
  const float* z = curveWork_.data();
  for (int k = 0; k <= m_ / 2; ++k) {
    const int mk = (m_ - k) % m_;
    const float zr = z[2 * k], zi = z[2 * k + 1], wr = z[2 * mk], wi = -z[2 * mk + 1];
    const float ar = 0.5f * (zr + wr), ai = 0.5f * (zi + wi);  // (Z + conj Z(m-k)) / 2
    const float br = 0.5f * (zi - wi), bi = -0.5f * (zr - wr);  // (Z - conj Z(m-k)) / 2j
    const auto kk = static_cast<std::size_t>(k);
    if (pair == 0) {
      refSpectrum_[2 * kk] = ar, refSpectrum_[2 * kk + 1] = ai;
      inSpectrum_[2 * kk] = br, inSpectrum_[2 * kk + 1] = bi;
      inPower_[kk] = br * br + bi * bi;
    } else {
      harmonicPower_[static_cast<std::size_t>(2 * pair - 2)][kk] = ar * ar + ai * ai;
      harmonicPower_[static_cast<std::size_t>(2 * pair - 1)][kk] = br * br + bi * bi;
    }
  }
}

// The mean power of the bins between two frequencies; where no bin lies between them
// (low frequencies, where the axis is finer than the bins), the power interpolated
// between the two bins around their geometric centre.
double SweepDeconvolution::BandPower(const std::vector<float>& power, double loHz, double hiHz) const {
  const double binHz = rate_ / m_;
  const int last = m_ / 2;
  const double lo = loHz / binHz, hi = hiHz / binHz;
  const int first = static_cast<int>(std::ceil(lo));
  const int end = std::min(static_cast<int>(std::floor(hi)), last);
  if (first <= end && first >= 0) {
    double sum = 0;
    for (int k = first; k <= end; ++k) sum += power[static_cast<std::size_t>(k)];
    return sum / (end - first + 1);
  }
  const double centre = std::clamp(std::sqrt(lo * hi), 0.0, static_cast<double>(last));
  const int k0 = std::min(static_cast<int>(centre), last - 1);
  const double t = centre - k0;
  return (1 - t) * power[static_cast<std::size_t>(k0)] + t * power[static_cast<std::size_t>(k0) + 1];
}

void SweepDeconvolution::ComputeCurves(std::span<const float, kFrequencyPoints> axis, SweepCurves& curves) {
  const Cut linear{linearStart_, linearLength_, windows_.preSamples / 2, linearLength_ / 4};
  CutAndTransform(0, linear, refIr_.data(), linear, inIr_.data());
  const auto cut = [&](int k) {
    const auto slot = static_cast<std::size_t>(k - kFirstHarmonic);
    return Cut{harmonicStart_[slot], harmonicLength_[slot], harmonicRise_[slot], harmonicFall_[slot]};
  };
  CutAndTransform(1, cut(2), inIr_.data(), cut(3), inIr_.data());
  CutAndTransform(2, cut(4), inIr_.data(), cut(5), inIr_.data());

  // Band edges of axis point j: halfway (on the log scale) to its neighbours.
  const auto edges = [&](int j, double& lo, double& hi) {
    const double f = axis[static_cast<std::size_t>(j)];
    const double below = j > 0 ? axis[static_cast<std::size_t>(j - 1)] : f * f / axis[1];
    const double above = j + 1 < kFrequencyPoints ? axis[static_cast<std::size_t>(j + 1)]
                                                  : f * f / axis[kFrequencyPoints - 2];
    lo = std::sqrt(f * below);
    hi = std::sqrt(f * above);
  };

  const double f1 = sweep_.Settings().startHz, f2 = sweep_.Settings().stopHz;
  // The Ref's largest level is taken an octave inside the band's ends, where the sweep's
  // start and stop ripple; a harmonic is measured a third of an octave inside them (its own
  // sweep starts and stops elsewhere than the one it is divided by).
  const bool wide = f2 > 4 * f1;
  const double refLow = wide ? 2 * f1 : f1, refHigh = wide ? f2 / 2 : f2;
  const double harmonicLow = f1 * kHarmonicMargin, harmonicHigh = f2 / kHarmonicMargin;
  const double binHz = rate_ / m_;
  double largestRef = -std::numeric_limits<double>::infinity();
  for (int j = 0; j < kFrequencyPoints; ++j) {
    double lo, hi;
    edges(j, lo, hi);
    // Level from the mean power, phase from the mean cross spectrum In x conj(Ref).
    const int first = std::max(0, static_cast<int>(std::ceil(lo / binHz)));
    const int end = std::min(static_cast<int>(std::floor(hi / binHz)), m_ / 2);
    double refPower = 0, inPower = 0, crossRe = 0, crossIm = 0;
    const auto add = [&](int k, double weight) {
      const auto kk = static_cast<std::size_t>(k);
      const double rr = refSpectrum_[2 * kk], ri = refSpectrum_[2 * kk + 1];
      const double ir = inSpectrum_[2 * kk], ii = inSpectrum_[2 * kk + 1];
      refPower += weight * (rr * rr + ri * ri);
      inPower += weight * (ir * ir + ii * ii);
      crossRe += weight * (ir * rr + ii * ri);
      crossIm += weight * (ii * rr - ir * ri);
    };
    if (first <= end) {
      for (int k = first; k <= end; ++k) add(k, 1.0 / (end - first + 1));
    } else {
      const double centre = std::clamp(std::sqrt(lo * hi) / binHz, 0.0, m_ / 2.0);
      const int k0 = std::min(static_cast<int>(centre), m_ / 2 - 1);
      add(k0, 1 - (centre - k0));
      add(k0 + 1, centre - k0);
    }
    const double refDb = 10 * std::log10(refPower + kTiny);
    const double f = axis[static_cast<std::size_t>(j)];
    if (f >= refLow && f <= refHigh) largestRef = std::max(largestRef, refDb);
    curves.level[static_cast<std::size_t>(j)] = static_cast<float>(10 * std::log10(inPower + kTiny) - refDb);
    curves.phase[static_cast<std::size_t>(j)] = static_cast<float>(std::atan2(crossIm, crossRe) * kDegreesPerRadian);

    // The harmonics at k·f against the fundamental at f, both from the In channel.
    double sumSquares = 0;
    for (int k = kFirstHarmonic; k <= kLastHarmonic; ++k) {
      const auto slot = static_cast<std::size_t>(k - kFirstHarmonic);
      float ratio = std::numeric_limits<float>::quiet_NaN();
      if (harmonicLength_[slot] > 0 && f >= harmonicLow && k * f <= harmonicHigh && inPower > 0) {
        ratio = static_cast<float>(std::sqrt(BandPower(harmonicPower_[slot], k * lo, k * hi) / inPower));
        sumSquares += double{ratio} * ratio;
      }
      curves.harmonic[slot][static_cast<std::size_t>(j)] = ratio;
    }
    // A THD that would leave out harmonics above the sweep's stop (or half the rate) is
    // partial, never silently low: it is not given.
    const bool partial = kLastHarmonic * f > harmonicHigh;
    curves.thd[static_cast<std::size_t>(j)] =
        std::isnan(curves.harmonic[0][static_cast<std::size_t>(j)]) || partial
            ? std::numeric_limits<float>::quiet_NaN()
            : static_cast<float>(std::sqrt(sumSquares));
  }
  if (!std::isfinite(largestRef)) largestRef = 0;
  // On the scale of the MLS curves, whose recovered responses hold 2 x the response.
  const double scale = largestRef + 20 * std::log10(2.0);
  for (float& level : curves.level) level = static_cast<float>(level + scale);
}

ImpulsePeaks SweepDeconvolution::PlaceInStores(std::span<float> refRecord, std::span<float> inRecord,
                                               std::span<float> inResponseCopy,
                                               std::string_view frontWindowText) const {
  if (refRecord.size() < kRecordCleared || inRecord.size() < kRecordCleared ||
      inResponseCopy.size() < kRecordCleared)
    return {};
  std::fill_n(refRecord.data(), kRecordCleared, 0.0f);
  std::fill_n(inRecord.data(), kRecordCleared, 0.0f);
  std::fill_n(inResponseCopy.data(), kRecordCleared, 0.0f);
  if (peaks_.refPeak == 0) return peaks_;
  const long long front = LeadingInt(frontWindowText);
  const long long lead = std::min<long long>(std::max(front + 4, 10LL), peaks_.refPeak);
  const int start = peaks_.refPeak - static_cast<int>(lead);
  // Up to where the farthest harmonic's window starts: the SPL computation's window must
  // never reach a harmonic.
  const int farthest = harmonicStart_[static_cast<std::size_t>(kLastHarmonic - kFirstHarmonic)];
  const int count = std::min(Wrap(static_cast<long long>(farthest) - start, n_), kPlacedSamples);
  for (int v = 0; v < count; ++v) {
    const auto at = static_cast<std::size_t>(kPlacedLeadIn + v);
    const int i = start + v;
    const auto wrapped = static_cast<std::size_t>(Wrap(i, n_));
    // The Ref is silent more than 10 samples before its peak, as after the MLS recovery.
    refRecord[at] = i < peaks_.refPeak - 10 ? 0.0f : 2.0f * refIr_[wrapped];
    inRecord[at] = 2.0f * inIr_[wrapped];
    inResponseCopy[at] = inRecord[at];
  }
  static_assert(kPlacedLeadIn + kPlacedSamples <= static_cast<int>(kPlacedEnd));
  return peaks_;
}

}  // namespace balloon
