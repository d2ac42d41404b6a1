#pragma once
// Where a measurement is made: the turntables' angles as the station knows them when the
// run starts, and the grid step they are read on. A place travels with its measurement, so
// a result is stored where it was measured, however late it arrives.

#include "model/BalloonMatrix.h"
#include "model/Grid.h"

namespace balloon {

struct MeasurementPlace {
  bool known = false;  // false: the angles are not known, the point has no grid place
  int horizontal = 0;  // degrees, 0..360
  int vertical = 0;    // degrees, +90..-90
  GridStep angleStep = kStep10;

  /// A place at known angles on the grid step.
  static MeasurementPlace At(int horizontal, int vertical, GridStep angleStep) {
    return {true, horizontal, vertical, angleStep};
  }
  /// The grid indices of the angles, dividing toward zero.
  GridIndex Grid() const { return balloon::Grid(angleStep).IndexOf(vertical, horizontal); }
  int StepDegrees() const { return balloon::Grid(angleStep).StepDegrees(); }
  /// Known, the angles whole steps of the grid and within its range (+90..-90, 0..360).
  bool OnGrid() const {
    if (!known) return false;
    const int s = StepDegrees();
    if (horizontal % s != 0 || vertical % s != 0) return false;
    if (horizontal < 0 || horizontal > 360 || vertical > 90 || vertical < -90) return false;
    return true;
  }
  /// The loudspeaker points straight down: one physical point, the whole last row.
  bool BottomPole() const { return known && vertical == -90; }
  /// The last row and column of the grid step: 18 and 36 (10°), 36 and 72 (5°).
  int LastRow() const { return balloon::Grid(angleStep).LastRow(); }
  int LastColumn() const { return balloon::Grid(angleStep).SeamColumn(); }
};

}  // namespace balloon
