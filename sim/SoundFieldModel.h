#pragma once
// The simulated loudspeaker as a real sound field. Each driver is a set of point sources
// spread over its radiating area (equal-area rings on its disc), so its beam narrows with
// frequency as a piston's does, at its own place on the baffle; the box's reference point
// stands at an offset from the turntables' axis. The pressure at the microphone is the
// exact sum of the sources' spherical waves, each with its own distance (amplitude 1/r,
// delay r/c), so the near field of a measurement at 2 m is real and a measurement at 20 m
// differs from it as a real loudspeaker's would.
//
// Every source radiates a monopole and a dipole along the box's axis, in the shares that
// give the closed-form model's baffle factor in the far field: m = 1 − L·s/2 and d = L·s/2
// (s the rear shading, L the rear loss), so the field behind the box falls as the closed
// form's does. The dipole's exact field is d·cos θ'·(1 + 1/(jkr))·e^(−jkr)/r. Levels are
// those at 1 m: a microphone twice as far hears 6 dB less.
//
// Coordinates are the station's, fixed to the box: x toward the microphone at H = 0,
// V = 0 (the box's axis), y to the box's left, z up, in metres from the turntables' axis.

#include <array>
#include <complex>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/LoudspeakerModel.h"

namespace balloon {

/// Which drivers play: both (the loudspeaker), or one alone as for a crossover design.
enum class DriverSelection { kBoth, kLow, kHigh };

/// "low", "high" or "both"; nullopt for any other text.
std::optional<DriverSelection> ParseDriverSelection(std::string_view text);
/// "X,Y,Z" in metres, each finite and within ±1 m; nullopt otherwise.
std::optional<std::array<double, 3>> ParseFieldOffset(std::string_view text);

struct FieldSource {
  std::array<double, 3> at{};  // m, station coordinates
  double weight = 0;           // share of its driver's area; a driver's shares add up to 1
};

/// The two drivers' fields at a point, without their electrical branches: the sums over
/// each driver's sources of weight × (monopole + dipole share) × e^(−jkr)/r.
struct DriverFields {
  std::complex<double> woofer;
  std::complex<double> tweeter;
};

class SoundFieldModel {
 public:
  /// `offsetM`: where the box's reference point sits relative to the turntables' axis.
  SoundFieldModel(const LoudspeakerModel& model, std::array<double, 3> offsetM);

  /// Where the microphone is in the box's frame when the turntables stand at the angles
  /// (the loudspeaker model's convention) and it is `distanceM` from the turntables' axis.
  static std::array<double, 3> Microphone(double horizontalDegrees, double verticalDegrees,
                                          double distanceM);
  /// The distance from the box's reference point to `mic`.
  double ReferenceDistance(const std::array<double, 3>& mic) const;

  /// The drivers' fields at `mic` at `hz` (any sign: the field continues analytically to
  /// negative frequencies, for interpolation about 0 Hz). Any thread; allocates nothing.
  DriverFields Fields(double hz, const std::array<double, 3>& mic) const;

  /// The loudspeaker's whole pressure at the microphone, relative to its on-axis pass-band
  /// level at 1 m: each driver's field through its branch (crossover and box).
  std::complex<double> Pressure(double hz, double horizontalDegrees, double verticalDegrees,
                                double distanceM, DriverSelection drivers = DriverSelection::kBoth) const;

  const std::vector<FieldSource>& WooferSources() const { return woofer_; }
  const std::vector<FieldSource>& TweeterSources() const { return tweeter_; }
  const LoudspeakerModel& Model() const { return model_; }

 private:
  LoudspeakerModel model_;
  std::array<double, 3> reference_;
  std::vector<FieldSource> woofer_, tweeter_;
};

}  // namespace balloon
