#include "analysis/BalloonGrid.h"

#include <cmath>
#include <numbers>

#include "model/Grid.h"

namespace balloon {

std::optional<BalloonGrid> GridForStep(int angleStep) {
  const std::optional<Grid> grid = Grid::OfReadCode(angleStep);
  if (grid) return BalloonGrid{grid->StepDegrees(), grid->LastRow(), grid->SeamColumn()};
  return std::nullopt;
}

std::vector<GridDirection> UniqueDirections(const BalloonGrid& grid) {
  constexpr double kRad = std::numbers::pi / 180.0;
  const double halfStep = 0.5 * grid.stepDeg * kRad;
  const double columnWidth = 2.0 * std::numbers::pi / grid.seamColumn;
  // The cap within half a step of a pole: 2π(1 − cos(step/2)).
  const double cap = 2.0 * std::numbers::pi * (1.0 - std::cos(halfStep));

  std::vector<GridDirection> directions;
  directions.reserve(static_cast<std::size_t>((grid.lastRow - 1) * grid.seamColumn + 2));
  for (int v = 0; v <= grid.lastRow; ++v) {
    const int tilt = grid.TiltOfRow(v);
    if (v == 0 || v == grid.lastRow) {
      directions.push_back({v, 0, double(tilt), 0.0, cap});
      continue;
    }
    // The band between tilt − step/2 and tilt + step/2, one column's share of it.
    const double e = tilt * kRad;
    const double band = std::sin(e + halfStep) - std::sin(e - halfStep);
    for (int h = 0; h < grid.seamColumn; ++h)
      directions.push_back({v, h, double(tilt), double(grid.AngleOfColumn(h)), columnWidth * band});
  }
  return directions;
}

std::vector<PlanePoint> PlaneCut(const BalloonGrid& grid, Plane plane) {
  const int s = grid.stepDeg;
  const int back = 180 / s;  // the column at 180°
  std::vector<PlanePoint> points;
  for (int a = -180; a <= 180; a += s) {
    if (plane == Plane::kHorizontal) {
      const int h = ((a + 360) % 360) / s;
      points.push_back({a, grid.EquatorRow(), h});
    } else if (a >= -90 && a <= 90) {
      points.push_back({a, (90 - a) / s, 0});
    } else {
      // Over the top (or under the bottom) to the back: +150° is 30° up at 180°.
      const int tilt = a > 0 ? 180 - a : -180 - a;
      points.push_back({a, (90 - tilt) / s, back});
    }
  }
  return points;
}

const char* PlaneName(Plane plane) { return plane == Plane::kHorizontal ? "hor" : "ver"; }

}  // namespace balloon
