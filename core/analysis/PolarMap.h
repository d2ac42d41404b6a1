#pragma once
// The data of a polar map: the level along a plane's cut at every frequency, relative to
// the on-axis level at that frequency, so the front reads 0 dB at every frequency. Cells
// outside the measured band or never measured are NaN.

#include <array>
#include <vector>

#include "analysis/BalloonGrid.h"
#include "analysis/MeasuredBalloon.h"

namespace balloon {

struct PolarMap {
  Plane plane = Plane::kHorizontal;
  std::vector<int> anglesDeg;  // −180 .. +180, one row of the map each
  std::array<float, FrequencyAxis::kPoints> frequencies{};
  std::vector<float> relativeDb;  // anglesDeg.size() rows × 750, row-major

  int Rows() const { return int(anglesDeg.size()); }
  float At(int row, int k) const {
    return relativeDb[std::size_t(row) * FrequencyAxis::kPoints + std::size_t(k)];
  }
};

/// The map of a plane: rows along PlaneCut, levels relative to its 0° point.
PolarMap MakePolarMap(const MeasuredBalloon& balloon, Plane plane);

}  // namespace balloon
