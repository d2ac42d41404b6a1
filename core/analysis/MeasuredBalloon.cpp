#include "analysis/MeasuredBalloon.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace balloon {

double MeasuredBalloon::SplDb(int v, int h, int k) const {
  const auto z = matrix_->Value(v, h, k);
  if (!std::isfinite(z.real()) || !std::isfinite(z.imag()))
    return std::numeric_limits<double>::quiet_NaN();
  return ShownLevel(z.real(), z.imag()) + 90.0;
}

double MeasuredBalloon::PhaseDeg(int v, int h, int k) const {
  const auto z = matrix_->Value(v, h, k);
  const double re = z.real() == 0.0f ? 1e-9 : double(z.real());
  return std::atan2(double(z.imag()), re) * kPhaseDegreesPerRadian;
}

double MeasuredBalloon::Power(int v, int h, int k) const {
  const auto z = matrix_->Value(v, h, k);
  return double(z.real()) * z.real() + double(z.imag()) * z.imag() + 1e-13;
}

int MeasuredBalloon::NearestIndex(double hz) const {
  if (!(hz > 0)) return 0;
  const double target = std::log(hz);
  const auto above = std::lower_bound(frequencies_.begin(), frequencies_.end(), float(hz));
  if (above == frequencies_.begin()) return 0;
  if (above == frequencies_.end()) return FrequencyAxis::kPoints - 1;
  const int i = int(above - frequencies_.begin());
  const double up = std::log(double(*above)) - target;
  const double down = target - std::log(double(frequencies_[std::size_t(i - 1)]));
  return up < down ? i : i - 1;
}

BalloonOpening OpenMeasuredBalloon(const BalloonMatrix& matrix, int angleStep, int fromIndex,
                                   int toIndex) {
  const auto grid = GridForStep(angleStep);
  if (!grid)
    return {std::nullopt, "unknown grid step code " + std::to_string(angleStep) +
                              " (0 = 5 degrees, 1 = 10 degrees)"};
  FrequencyAxis axis;
  if (!axis.Compute(fromIndex, toIndex))
    return {std::nullopt, "no frequency range for the From/To selection " +
                              std::to_string(fromIndex) + "/" + std::to_string(toIndex)};
  return {MeasuredBalloon(matrix, *grid, axis), {}};
}

}  // namespace balloon
