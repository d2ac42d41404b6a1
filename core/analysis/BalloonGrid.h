#pragma once
// The grid a balloon was measured on, and the directions its points stand for. Row 0 is
// +90° tilt and the last row −90°; column 0 is 0° and the seam column 360°, which is the
// same direction as column 0 measured again. Every column of the first and of the last row
// looks at the same pole.

#include <optional>
#include <vector>

#include "model/BalloonMatrix.h"

namespace balloon {

struct BalloonGrid {
  int stepDeg = 5;      // 5 or 10
  int lastRow = 36;     // rows 0..lastRow
  int seamColumn = 72;  // columns 0..seamColumn; seamColumn is 360°

  int EquatorRow() const { return lastRow / 2; }
  /// The tilt of row v in degrees: +90 at row 0, −90 at the last row.
  int TiltOfRow(int v) const { return 90 - v * stepDeg; }
  /// The horizontal angle of column h in degrees: 0 .. 360.
  int AngleOfColumn(int h) const { return h * stepDeg; }
};

/// The grid of a step code (0 = 5°, 1 = 10°); nullopt for any other code.
std::optional<BalloonGrid> GridForStep(int angleStep);
/// The grid of the station's own grid step.
inline std::optional<BalloonGrid> GridForStep(GridStep step) { return GridForStep(static_cast<int>(step)); }

struct GridDirection {
  int v = 0, h = 0;
  double elevationDeg = 0;  // the tilt
  double azimuthDeg = 0;    // the horizontal angle, 0 .. 360 − step
  double solidAngle = 0;    // steradians this point stands for
};

/// Every measured direction once, row by row from +90° down: each pole once (column 0), no
/// seam column. The solid angles tile the sphere: a pole owns the cap within half a step of
/// it, every other point the band of half a step either side of its tilt, split evenly
/// between the columns. They add up to 4π.
std::vector<GridDirection> UniqueDirections(const BalloonGrid& grid);

enum class Plane { kHorizontal, kVertical };

struct PlanePoint {
  int angleDeg = 0;  // −180 .. +180 from the front
  int v = 0, h = 0;
};

/// The points of a plane through the front, at every step from −180° to +180° (both ends,
/// which are the same direction). Horizontal: the 0° tilt row, −30° at 330°. Vertical: the
/// columns at 0° and 180°; +30° looks 30° up at the front, +150° 30° up at the back, ±90°
/// is a pole.
std::vector<PlanePoint> PlaneCut(const BalloonGrid& grid, Plane plane);

/// "hor" or "ver".
const char* PlaneName(Plane plane);

}  // namespace balloon
