#pragma once
// Turns a recording of an exponential sweep into impulse responses and curves. Both
// channels are divided by the sweep's spectrum in one transform pair: the Ref channel
// gives the drive path's response, the In channel the linear response at the start and,
// wrapped around to the end, the harmonic responses H2..H5, each L·ln(k) samples ahead of
// the linear one. Each is cut out with its own window and turned into a curve on the
// 750-point axis. The In level is corrected by the Ref level as for the MLS (In - Ref +
// the largest Ref level), so the chain's own response drops out; the harmonics are told
// relative to the In channel's fundamental.
//
// The transforms are the station's own power-of-two FFT: the recording is padded to the
// next power of two above the sweep and its tail (2^18 points for the 5 s sweep at
// 48 kHz). Everything is allocated when the object is made; Deconvolve and ComputeCurves
// allocate nothing.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dsp/ExpSweep.h"
#include "dsp/ImpulseRecovery.h"
#include "model/Workspaces.h"

namespace balloon {

struct SweepWindows {
  int linearSamples = 32'768;  // the window over the linear responses
  int harmonicSamples = 16'384;  // the longest window over one harmonic's response
  int preSamples = 64;          // the linear windows start this far before the Ref's peak
};

/// The MLS length list index whose layout PlaceInStores fills (order 18): the frequency
/// response computation of a sweep's responses runs with this length setting.
constexpr int kSweepPlacedLengthIndex = 5;

/// How many harmonics the curves hold: H2 .. H5.
constexpr int kSweepHarmonics = kLastHarmonic - kFirstHarmonic + 1;

struct SweepCurves {
  /// dB: In - Ref + the largest Ref level (taken an octave inside the sweep's ends), on
  /// the MLS curves' scale (their recovered responses hold 2 x the response).
  std::array<float, kFrequencyPoints> level{};
  std::array<float, kFrequencyPoints> phase{};  // degrees (57.288 per radian), In - Ref
  /// Amplitude of harmonic k (index k - 2) relative to the fundamental, as a ratio; NaN
  /// where it is not measured: f less than a third of an octave above the sweep's start,
  /// or its frequency k·f less than a third of an octave below the sweep's stop.
  std::array<std::array<float, kFrequencyPoints>, kSweepHarmonics> harmonic{};
  /// Total harmonic distortion, sqrt of the sum of the measured harmonics' squares, as a
  /// ratio; NaN where not even H2 is measured.
  std::array<float, kFrequencyPoints> thd{};

  float Harmonic(int k, int point) const {
    return harmonic[static_cast<std::size_t>(k - kFirstHarmonic)][static_cast<std::size_t>(point)];
  }
};

/// A ratio in percent (NaN stays NaN).
inline float RatioPercent(float ratio) { return 100.0f * ratio; }
/// A ratio in dB (NaN stays NaN; 0 gives -inf).
float RatioDb(float ratio);

class SweepDeconvolution {
 public:
  /// Prepares the inverse of `sweep` and every work array. Allocates; throws
  /// std::bad_alloc when memory is short. The window lengths are limited to 16 .. 2^18,
  /// the harmonic one to the linear one.
  explicit SweepDeconvolution(const ExpSweep& sweep, SweepWindows windows = {});

  /// Points of the deconvolution's transforms (a power of two).
  int TransformPoints() const { return n_; }
  const ExpSweep& Sweep() const { return sweep_; }

  /// Deconvolves the first TransformPoints() samples of each channel (missing samples are
  /// silence), finds both linear responses' peaks and places the windows. Returns the
  /// peaks; 0 where a channel's response is silent. Any thread, one caller at a time;
  /// allocates nothing.
  ImpulsePeaks Deconvolve(std::span<const float> ref, std::span<const float> in);

  /// The deconvolved responses, TransformPoints() samples each: the linear response from
  /// the start, the harmonics' responses towards the end (circularly before it).
  std::span<const float> RefResponse() const { return refIr_; }
  std::span<const float> InResponse() const { return inIr_; }
  ImpulsePeaks Peaks() const { return peaks_; }
  /// Where harmonic k's window starts in InResponse (circularly), and its length: 0 when
  /// the harmonic stands too close to its neighbours to be cut out alone. Each reaches
  /// halfway to its neighbours' peaks, at most harmonicSamples / 2 to either side.
  int HarmonicWindowStart(int k) const { return harmonicStart_[static_cast<std::size_t>(k - kFirstHarmonic)]; }
  int HarmonicWindowLength(int k) const { return harmonicLength_[static_cast<std::size_t>(k - kFirstHarmonic)]; }
  /// The linear windows' length (both channels, from the Ref peak less preSamples).
  int LinearWindowLength() const { return linearLength_; }

  /// The level, phase and distortion curves at the 750 axis frequencies from the last
  /// Deconvolve. Any thread, one caller at a time; allocates nothing.
  void ComputeCurves(std::span<const float, kFrequencyPoints> axis, SweepCurves& curves);

  /// Writes the linear responses into `refRecord`, `inRecord` and `inResponseCopy` (each
  /// cleared over its first 536,000 samples, which it must hold) in the layout the MLS recovery leaves (zeros up to position 49, then 2 x the response from
  /// D samples before the Ref peak, D = front length + 4 but at least 10 and at most the
  /// Ref peak; the Ref zero before its peak - 10), at most 262,143 samples and never into
  /// the harmonics. The frequency response computation, run with the MLS length index
  /// kSweepPlacedLengthIndex, then treats the sweep's measurement exactly as an MLS one of
  /// order 18. Returns the peaks it needs.
  /// UI thread; allocates nothing.
  ImpulsePeaks PlaceInStores(std::span<float> refRecord, std::span<float> inRecord,
                             std::span<float> inResponseCopy, std::string_view frontWindowText) const;

 private:
  struct Cut {
    int start = 0, length = 0, rise = 0, fall = 0;  // a window over a response, in samples
  };
  void PlaceWindows();
  void CutAndTransform(int pair, const Cut& first, const float* a, const Cut& second, const float* b);
  double BandPower(const std::vector<float>& power, double loHz, double hiHz) const;

  ExpSweep sweep_;
  SweepWindows windows_;
  int n_ = 0;       // deconvolution points
  int m_ = 0;       // curve transform points
  double rate_ = 0;
  std::vector<float> inverse_;  // the sweep's regularised inverse spectrum, complex
  std::vector<float> work_;     // complex, n_ points
  std::vector<float> refIr_, inIr_;
  std::vector<float> curveWork_;  // complex, m_ points
  // Per bin 0..m_/2: Ref and In linear spectra (complex) and the harmonics' power.
  std::vector<float> refSpectrum_, inSpectrum_, inPower_;
  std::array<std::vector<float>, kSweepHarmonics> harmonicPower_;
  std::vector<std::int32_t> fftIndex_;
  std::vector<float> fftTable_;
  ImpulsePeaks peaks_;
  std::array<int, kSweepHarmonics> harmonicStart_{};
  std::array<int, kSweepHarmonics> harmonicLength_{};
  std::array<int, kSweepHarmonics> harmonicRise_{};
  std::array<int, kSweepHarmonics> harmonicFall_{};
  int linearStart_ = 0;
  int linearLength_ = 0;
};

}  // namespace balloon
