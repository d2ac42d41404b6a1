#include "analysis/DirectivityIndex.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace balloon {

FrequencyCurve DirectivityIndex(const MeasuredBalloon& balloon) {
  const BalloonGrid& grid = balloon.Grid();
  FrequencyCurve weighted{};
  std::array<bool, FrequencyAxis::kPoints> whole;
  whole.fill(true);
  double totalWeight = 0;
  // Directions outside, frequencies inside: each point's 750 values are contiguous.
  for (const GridDirection& d : UniqueDirections(grid)) {
    totalWeight += d.solidAngle;
    for (int k = 0; k < FrequencyAxis::kPoints; ++k) {
      weighted[std::size_t(k)] += d.solidAngle * balloon.Power(d.v, d.h, k);
      if (!balloon.Measured(d.v, d.h, k)) whole[std::size_t(k)] = false;
    }
  }
  // A mean over a sphere with a hole in it is no directivity index.
  FrequencyCurve di{};
  for (int k = 0; k < FrequencyAxis::kPoints; ++k) {
    const double mean = weighted[std::size_t(k)] / totalWeight;
    const double onAxis = balloon.Power(grid.EquatorRow(), 0, k);
    di[std::size_t(k)] = whole[std::size_t(k)] ? 10.0 * std::log10(onAxis / mean)
                                               : std::numeric_limits<double>::quiet_NaN();
  }
  return di;
}

}  // namespace balloon
