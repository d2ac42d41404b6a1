#include "analysis/DirectivityIndex.h"

#include <cmath>
#include <numbers>

namespace balloon {

FrequencyCurve DirectivityIndex(const MeasuredBalloon& balloon) {
  const BalloonGrid& grid = balloon.Grid();
  FrequencyCurve weighted{};
  double totalWeight = 0;
  // Directions outside, frequencies inside: each point's 750 values are contiguous.
  for (const GridDirection& d : UniqueDirections(grid)) {
    totalWeight += d.solidAngle;
    for (int k = 0; k < FrequencyAxis::kPoints; ++k)
      weighted[std::size_t(k)] += d.solidAngle * balloon.Power(d.v, d.h, k);
  }
  FrequencyCurve di{};
  for (int k = 0; k < FrequencyAxis::kPoints; ++k) {
    const double mean = weighted[std::size_t(k)] / totalWeight;
    const double onAxis = balloon.Power(grid.EquatorRow(), 0, k);
    di[std::size_t(k)] = 10.0 * std::log10(onAxis / mean);
  }
  return di;
}

}  // namespace balloon
