/*
 * Builds the polar map of one plane from a measured balloon. The on-axis levels come first, from
 * the equator row at column 0. Each cut point then fills one row of FrequencyAxis::kPoints cells,
 * in cut order, with its own level minus the on-axis level.
 */
#include "analysis/PolarMap.h"

#include <cmath>
#include <limits>

namespace balloon {

PolarMap MakePolarMap(const MeasuredBalloon& balloon, Plane plane) {
  PolarMap map;
  map.plane = plane;
  map.frequencies = balloon.Frequencies();
  const std::vector<PlanePoint> cut = PlaneCut(balloon.Grid(), plane);
  const BalloonGrid& grid = balloon.Grid();
  constexpr int n = FrequencyAxis::kPoints;
  std::array<double, n> front{};
  constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();
  for (int k = 0; k < n; ++k)
    front[std::size_t(k)] = balloon.Measured(grid.EquatorRow(), 0, k)
                                ? 10.0 * std::log10(balloon.Power(grid.EquatorRow(), 0, k))
                                : std::numeric_limits<double>::quiet_NaN();
  map.relativeDb.resize(cut.size() * n);
  float* out = map.relativeDb.data();
  for (const PlanePoint& p : cut) {
    map.anglesDeg.push_back(p.angleDeg);
    // Levels are 10·log10 of power, so a power of 100 against an on-axis 1000 gives 20 − 30 = −10
    // dB. A NaN on-axis level turns every cell at that frequency into NaN.
    for (int k = 0; k < n; ++k)
      *out++ = balloon.Measured(p.v, p.h, k)
                   ? float(10.0 * std::log10(balloon.Power(p.v, p.h, k)) - front[std::size_t(k)])
                   : kMissing;
  }
  return map;
}

}  // namespace balloon
