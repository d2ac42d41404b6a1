#pragma once
// The measurement grid of one step, for every part of the program that walks, draws, stores
// or reads a balloon: its rows and columns, where the turntables' angles fall on it and the
// angles a row and a column stand for. Row 0 is +90° tilt and the last row −90°; column 0 is
// 0° and the seam column 360°, the same direction as column 0 measured again. The balloon
// matrix holds the 5° grid's 37 × 73 points; the 10° grid uses its first 19 × 37.

#include <optional>

#include "model/BalloonMatrix.h"

namespace balloon {

struct GridIndex {
  int v = 0;  // row, 0 at +90 degrees
  int h = 0;  // column, 0 at 0 degrees
  friend constexpr bool operator==(GridIndex, GridIndex) = default;
};

class Grid {
 public:
  constexpr explicit Grid(GridStep step) : step_(step) {}
  /// The grid of a step number read from outside: 0 or 1, nullopt for any other number.
  static constexpr std::optional<Grid> OfReadCode(int angleStep) {
    if (angleStep == static_cast<int>(kStep5)) return Grid(kStep5);
    if (angleStep == static_cast<int>(kStep10)) return Grid(kStep10);
    return std::nullopt;
  }
  /// The step a kept step number stands for: 1 is 10°, any other number 5°.
  static constexpr GridStep StepOfCode(int angleStep) {
    return angleStep == static_cast<int>(kStep10) ? kStep10 : kStep5;
  }

  constexpr GridStep Step() const { return step_; }
  constexpr int StepDegrees() const { return step_ == kStep10 ? 10 : 5; }
  /// 36 (5°) or 18 (10°): rows 0..LastRow, +90° to −90°.
  constexpr int LastRow() const { return 180 / StepDegrees(); }
  constexpr int Rows() const { return LastRow() + 1; }
  /// 72 (5°) or 36 (10°): columns 0..SeamColumn, 0° to 360°.
  constexpr int SeamColumn() const { return 360 / StepDegrees(); }
  constexpr int Columns() const { return SeamColumn() + 1; }
  /// The row at 0° tilt: 18 (5°) or 9 (10°).
  constexpr int EquatorRow() const { return LastRow() / 2; }

  /// The tilt of row v in degrees: +90 at row 0, −90 at the last row.
  constexpr int TiltOfRow(int v) const { return 90 - v * StepDegrees(); }
  /// The horizontal angle of column h in degrees: 0 .. 360.
  constexpr int AngleOfColumn(int h) const { return h * StepDegrees(); }
  /// The grid indices of turntable angles (V from +90 down to −90, H from 0 to 360),
  /// dividing toward zero.
  constexpr GridIndex IndexOf(int verticalDeg, int horizontalDeg) const {
    return {EquatorRow() - verticalDeg / StepDegrees(), horizontalDeg / StepDegrees()};
  }

  friend constexpr bool operator==(Grid, Grid) = default;

 private:
  GridStep step_;
};

}  // namespace balloon
