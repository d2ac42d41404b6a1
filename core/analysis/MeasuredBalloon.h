#pragma once
// A balloon as the analyses and exports read it: the matrix, the grid it was measured on
// and the frequency axis its values belong to. Levels come back as SPL (the matrix holds
// the pressure relative to 90 dB), phases in true degrees (the complex value's angle, so
// exact whatever factor the curve was stored with).

#include <array>
#include <complex>
#include <optional>
#include <string>

#include "analysis/BalloonGrid.h"
#include "model/BalloonMatrix.h"
#include "model/FrequencyAxis.h"

namespace balloon {

// Phases leave the station in true degrees: every export turns the complex value's angle
// with 180/pi. (The station's own curves use 57.288; the matrix holds the complex value, so
// its angle is exact either way.)
constexpr double kDegreesPerRadian = 57.295779513082320876;

class MeasuredBalloon {
 public:
  /// A balloon of `matrix` (which must outlive it) on `grid` and `axis`. `sampleRateHz` is
  /// the rate it was measured at (0: unknown): no axis point at or above half of it holds a
  /// measurement.
  MeasuredBalloon(const BalloonMatrix& matrix, const BalloonGrid& grid, const FrequencyAxis& axis,
                  double sampleRateHz = 0);

  const BalloonMatrix& Matrix() const { return *matrix_; }
  /// The timing reference taken out of every point's phase, in milliseconds (the balloon's
  /// timing file); empty when it is not known. Exports name it.
  void SetTimingMs(std::optional<double> ms) { timingMs_ = ms; }
  std::optional<double> TimingMs() const { return timingMs_; }
  /// The point every phase is referred to, in metres from the turntables' axis (x toward
  /// the microphone at 0°, 0°; y to the loudspeaker's left; z up); empty: the axis itself,
  /// as measured. Exports name it.
  void SetPhaseOrigin(std::optional<std::array<double, 3>> m) { phaseOrigin_ = m; }
  std::optional<std::array<double, 3>> PhaseOrigin() const { return phaseOrigin_; }
  const BalloonGrid& Grid() const { return grid_; }
  const std::array<float, FrequencyAxis::kPoints>& Frequencies() const { return frequencies_; }

  /// The measured band: axis points [BandBegin(), BandEnd()), below half the sampling rate
  /// and inside any narrowing. Exports cover these points only.
  int BandBegin() const { return bandBegin_; }
  int BandEnd() const { return bandEnd_; }
  bool InBand(int k) const { return k >= bandBegin_ && k < bandEnd_; }
  /// Narrows the band to the points within [fMinHz, fMaxHz]; the reason when none would be
  /// left (the band is then unchanged), empty when narrowed.
  std::string NarrowBand(double fMinHz, double fMaxHz);

  /// Exports read the horizontal plane mirrored: the value at +30° is the one measured at
  /// −30°, for rigs whose TT1 turns the other way.
  void SetMirrorHorizontal(bool mirrored) { mirrored_ = mirrored; }
  bool MirrorHorizontal() const { return mirrored_; }

  /// The stored value of point (v, h) at axis point k, through the mirror when it is set.
  /// The mirror leaves the vertical plane alone: column 0 and the seam column (0° and
  /// 360°, measured one after the other) each stay where they are, 180° maps onto itself.
  std::complex<float> Value(int v, int h, int k) const {
    const int seam = grid_.seamColumn;
    return matrix_->Value(v, mirrored_ && h != 0 && h != seam ? seam - h : h, k);
  }
  /// Whether point (v, h) holds a measurement at axis point k: a value never measured is
  /// exactly zero, and no point outside the band counts.
  bool Measured(int v, int h, int k) const {
    if (!InBand(k)) return false;
    const auto z = Value(v, h, k);
    return z.real() != 0.0f || z.imag() != 0.0f;
  }
  /// Whether point (v, h) holds a measurement anywhere in the band.
  bool DirectionMeasured(int v, int h) const;

  /// The SPL at value k of point (v, h): the value's level plus 90 dB; an empty point
  /// reads −40 dB (the shown level's floor); NaN when the stored value is not finite.
  double SplDb(int v, int h, int k) const;
  /// The phase in true degrees, −180 .. +180.
  double PhaseDeg(int v, int h, int k) const;
  /// |value|² (pressure² relative to 90 dB) with the shown level's 1e-13 floor.
  double Power(int v, int h, int k) const;
  /// The index of the axis point nearest to `hz` on the log scale.
  int NearestIndex(double hz) const;

 private:
  const BalloonMatrix* matrix_;
  BalloonGrid grid_;
  std::array<float, FrequencyAxis::kPoints> frequencies_;
  int bandBegin_ = 0;
  int bandEnd_ = FrequencyAxis::kPoints;
  bool mirrored_ = false;
  std::optional<double> timingMs_;
  std::optional<std::array<double, 3>> phaseOrigin_;
};

/// "phase origin: acoustic centre at x 12.0 mm, y -1.5 mm, z 30.0 mm from the turntables'
/// axis", the comment exports write when the phase is referred to a point off the axis.
std::string PhaseOriginLine(const std::array<double, 3>& m);

struct BalloonOpening {
  std::optional<MeasuredBalloon> balloon;
  std::string error;  // why the balloon cannot be read; empty when it can
};

/// The balloon of a matrix whose grid step, frequency selectors and sampling rate are
/// given (from the file's trailer or the station's settings); refuses a step code other
/// than 0 and 1, a From/To pair that gives no axis, and a rate whose half lies below the
/// whole axis.
BalloonOpening OpenMeasuredBalloon(const BalloonMatrix& matrix, int angleStep, int fromIndex,
                                   int toIndex, double sampleRateHz = 0);
/// The same for the station's own grid step.
inline BalloonOpening OpenMeasuredBalloon(const BalloonMatrix& matrix, GridStep step, int fromIndex,
                                          int toIndex, double sampleRateHz = 0) {
  return OpenMeasuredBalloon(matrix, static_cast<int>(step), fromIndex, toIndex, sampleRateHz);
}

}  // namespace balloon
