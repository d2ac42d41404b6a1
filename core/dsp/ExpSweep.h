#pragma once
// The second test signal beside the MLS: an exponential (logarithmic) sine sweep. Its
// frequency rises from f1 to f2 as f1·e^(n/L), L = T / ln(f2/f1) samples for a sweep of T
// samples, so every octave takes the same time. A loudspeaker's k-th harmonic of such a
// sweep is the same sweep, L·ln(k) samples earlier: after deconvolution each harmonic's
// impulse response stands on its own, ahead of the linear one, and can be cut out.
//
// Levels: Generate writes the sweep with a peak of 1; the play buffer scales it like the
// MLS (Volume × 21,346,816), so a sweep and an MLS at the same volume give impulse
// responses of the same scale.

#include <cstdint>
#include <span>
#include <string>

namespace balloon {

struct ExpSweepSettings {
  double startHz = 20.0;     // f1
  double stopHz = 20'000.0;  // f2, at most half the rate
  int sampleRate = 48'000;
  // 5 s at 48 kHz (2.5 s at 96 kHz): with its tail it fits the station's capture buffer,
  // and its deconvolution is one transform of 2^18 points.
  int lengthSamples = 240'000;
  int fadeInSamples = 2'400;  // half-Hann rise at the start (50 ms at 48 kHz)
  int fadeOutSamples = 480;   // half-Hann fall at the end (10 ms at 48 kHz)
};

/// Shortest and longest sweep, in samples: the deconvolution runs on at most 2^20 points.
constexpr int kMinSweepSamples = 4'096;
constexpr int kMaxSweepSamples = 1'040'384;
/// Room after the sweep for the system's delay and the linear response's tail, at least.
constexpr int kSweepMinTailSamples = 8'192;
/// The harmonics the deconvolution separates: H2 .. H5.
constexpr int kFirstHarmonic = 2;
constexpr int kLastHarmonic = 5;

/// Why the settings cannot make a sweep, for the operator; empty when they can. A stop
/// frequency above half the rate, a start at or below 0 Hz or not below the stop, a length
/// outside 4096 .. 1,040,384 samples, fades that are negative or take more than half the
/// sweep, a rate outside 8000 .. 192000 Hz. Any thread.
std::string SweepSettingsProblem(const ExpSweepSettings& settings);

/// Samples of a duration in seconds at `sampleRate`, rounded to the nearest.
int SweepSamples(double seconds, int sampleRate);

class ExpSweep {
 public:
  /// The settings must have passed SweepSettingsProblem.
  explicit ExpSweep(const ExpSweepSettings& settings);

  const ExpSweepSettings& Settings() const { return s_; }
  int Length() const { return s_.lengthSamples; }
  /// L = T / ln(f2/f1), in samples.
  double RateConstant() const { return rateConstant_; }
  /// How many samples earlier than the linear response the k-th harmonic's response
  /// stands: L·ln(k).
  double HarmonicAdvance(int k) const;
  /// The instantaneous frequency at sample n: f1·e^(n/L).
  double FrequencyAt(double n) const;

  /// Writes the Length() samples of the sweep, peak 1, faded in and out, into `out`
  /// (which must hold them). Any thread; allocates nothing.
  void Generate(std::span<float> out) const;

  /// The sweep as stereo 32-bit play frames (both channels alike, 24 valid bits in the
  /// upper bits, like the MLS), peak Volume × 21,346,816, starting at frame `leadInFrames`;
  /// every other frame of `frames` is silent. `frames` holds interleaved left/right
  /// samples. Any thread; allocates nothing.
  void WritePlayFrames(std::span<std::int32_t> frames, int volumePercent, int leadInFrames) const;

  /// The text a recording keeps to say which sweep was played; ParseSweepText reads it.
  std::string Describe() const;

 private:
  ExpSweepSettings s_;
  double rateConstant_ = 1.0;
};

/// Reads Describe()'s text back into settings (the rate is not part of it and stays as
/// given). False, leaving `settings` untouched, when the text is not such a description.
bool ParseSweepText(const std::string& text, ExpSweepSettings& settings);

}  // namespace balloon
