#pragma once
// What the simulated sound card hears: the left input (Ref) takes the left output through
// an electrical loop (a few samples of converter delay and the amplifier's gain); the
// right input (In) takes the right output through the loudspeaker at the turntables'
// angles and the air between it and the microphone, plus the microphone's noise. Both
// pass the converters' band limit, a gentle roll-off above 20 kHz that reaches zero at
// half the sample rate, and are quantised to 24 bits in 32-bit containers.
//
// The paths are applied in the frequency domain, exactly at every bin of one long
// transform, so a recording matches the closed forms below to rounding. The band limit
// keeps every response smooth at half the sample rate, so none rings for long.

#include <algorithm>
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sim/LoudspeakerModel.h"
#include "sim/SoundFieldModel.h"

namespace balloon {

struct AcousticSettings {
  int electricalDelaySamples = 3;
  double amplifierGain = 0.5;        // Ref level for a full-scale drive
  double bandEdgeHz = 20'000.0;      // the converters' roll-off starts here
  double microphoneDistanceM = 2.0;  // from the box's reference point
  double microphoneGain = 0.5;       // In level on axis in the pass band, full-scale drive
  double noiseRms = 1e-5;            // microphone noise, fraction of full scale
  std::uint64_t seed = 1;            // the noise of recording i comes from (seed, i)
  /// The loudspeaker as a sound field (sim/SoundFieldModel.h) instead of the far-field
  /// closed form: the microphone then stands `microphoneDistanceM` from the turntables'
  /// axis, the box's reference point `offsetM` from it (x toward the microphone at H = 0,
  /// V = 0, y to the box's left, z up), and levels are those at 1 m.
  bool soundField = false;
  std::array<double, 3> offsetM{};
  /// The drivers that play (both models).
  DriverSelection drivers = DriverSelection::kBoth;
};

/// 2·J1(x)/x from a table with its slope, interpolated by cubic Hermite between entries
/// 1/32 apart: within 1e-9 of the closed form, and a few times faster than the Bessel
/// function itself.
class PistonTable {
 public:
  /// Extends the table to reach at least `xMax`.
  void Cover(double xMax);
  /// 0 <= x <= the covered range.
  double operator()(double x) const;
  /// The same, inline for the simulated card's loop over the bins.
  double At(double x) const {
    const double t = x * kPerUnit;
    const auto i = std::min(static_cast<std::size_t>(t), value_.size() - 2);
    const double u = t - static_cast<double>(i);
    const double step = 1.0 / kPerUnit;
    const double u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * value_[i] + (u3 - 2 * u2 + u) * step * slope_[i] +
           (3 * u2 - 2 * u3) * value_[i + 1] + (u3 - u2) * step * slope_[i + 1];
  }

 private:
  static constexpr double kPerUnit = 32.0;
  std::vector<double> value_, slope_;
};

class SimulatedAcoustics {
 public:
  SimulatedAcoustics(LoudspeakerModel model, AcousticSettings settings);
  ~SimulatedAcoustics();
  SimulatedAcoustics(const SimulatedAcoustics&) = delete;
  SimulatedAcoustics& operator=(const SimulatedAcoustics&) = delete;

  /// The converters' band limit: 1 up to the band edge (or 0.9 of half the rate, whichever
  /// is lower), then a raised cosine down to 0 at half the rate.
  double BandLimit(double hz, int sampleRate) const;
  /// The left output to the left input at `hz`: gain, delay and band limit.
  std::complex<double> ElectricalResponse(double hz, int sampleRate) const;
  /// The right output to the right input: microphone gain, loudspeaker, air and band limit.
  std::complex<double> AcousticResponse(double hz, int sampleRate, double horizontalDegrees,
                                        double verticalDegrees) const;

  /// Fills `record` (interleaved 32-bit little-endian frames) with what the inputs hear
  /// while `play` (interleaved frames) sounds, playback having started `playOffsetFrames`
  /// after the recording (negative: before). `recordingNumber` picks the noise. UI thread.
  void Render(std::span<const std::int32_t> play, std::int64_t playOffsetFrames, int sampleRate,
              double horizontalDegrees, double verticalDegrees, std::span<std::uint8_t> record,
              std::uint64_t recordingNumber);

  const LoudspeakerModel& Model() const { return model_; }
  const AcousticSettings& Settings() const { return settings_; }
  AcousticSettings& Settings() { return settings_; }

 private:
  struct Transforms;   // the two long transforms and their buffers
  struct FixedPaths;   // the paths' factors that do not depend on the angles, per bin

  void PrepareFixedPaths(std::size_t n, int sampleRate);
  /// The sound field's share of the right input's path at every bin for the angles, into
  /// the fixed paths' woofer and tweeter factors (RenderField's work array).
  void FieldResponse(std::size_t n, int sampleRate, double horizontalDegrees, double verticalDegrees);

  LoudspeakerModel model_;
  AcousticSettings settings_;
  PistonTable pistons_;
  std::unique_ptr<Transforms> transforms_;
  std::unique_ptr<FixedPaths> fixed_;
  std::unique_ptr<SoundFieldModel> field_;
  std::vector<std::complex<double>> fieldNodes_;  // the drivers' reduced fields every kFieldNodeBins
  std::vector<std::complex<double>> fieldPath_;   // the loudspeaker's whole path, per bin
};

}  // namespace balloon
