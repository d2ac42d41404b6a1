#pragma once
// A balloon as the analyses and exports read it: the matrix, the grid it was measured on
// and the frequency axis its values belong to. Levels come back as SPL (the matrix holds
// the pressure relative to 90 dB), phases in the station's degrees (57.288 per radian, the
// factor the values were stored with).

#include <array>
#include <optional>
#include <string>

#include "analysis/BalloonGrid.h"
#include "model/BalloonMatrix.h"
#include "model/FrequencyAxis.h"

namespace balloon {

constexpr double kPhaseDegreesPerRadian = 57.288;

class MeasuredBalloon {
 public:
  /// A balloon of `matrix` (which must outlive it) on `grid` and `axis`.
  MeasuredBalloon(const BalloonMatrix& matrix, const BalloonGrid& grid, const FrequencyAxis& axis)
      : matrix_(&matrix), grid_(grid), frequencies_(axis.Values()) {}

  const BalloonMatrix& Matrix() const { return *matrix_; }
  const BalloonGrid& Grid() const { return grid_; }
  const std::array<float, FrequencyAxis::kPoints>& Frequencies() const { return frequencies_; }

  /// The SPL at value k of point (v, h): the shown level plus 90 dB, so an empty point
  /// reads −40 dB; NaN when the stored value is not finite.
  double SplDb(int v, int h, int k) const;
  /// The phase in the station's degrees, within about ±179.98; an exactly zero real part
  /// counts as 1e-9, as everywhere the station turns a value into a phase.
  double PhaseDeg(int v, int h, int k) const;
  /// |value|² (pressure² relative to 90 dB) with the shown level's 1e-13 floor.
  double Power(int v, int h, int k) const;
  /// The index of the axis point nearest to `hz` on the log scale.
  int NearestIndex(double hz) const;

 private:
  const BalloonMatrix* matrix_;
  BalloonGrid grid_;
  std::array<float, FrequencyAxis::kPoints> frequencies_;
};

struct BalloonOpening {
  std::optional<MeasuredBalloon> balloon;
  std::string error;  // why the balloon cannot be read; empty when it can
};

/// The balloon of a matrix whose grid step and frequency selectors are given (from the
/// file's trailer or the station's settings); refuses a step code other than 0 and 1 and
/// a From/To pair that gives no axis.
BalloonOpening OpenMeasuredBalloon(const BalloonMatrix& matrix, int angleStep, int fromIndex,
                                   int toIndex);

}  // namespace balloon
