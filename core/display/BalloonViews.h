#pragma once
// The display grids the balloon views keep for the life of the program: the balloon's
// shape, its projection on the screen, the measurement markers and the two repair marks.
// The Station owns one BalloonViews; the views rewrite the parts they use before drawing.

#include <array>

#include "base/Canvas.h"
#include "model/BalloonMatrix.h"
#include "model/Settings.h"

namespace balloon {

constexpr int kViewRows = 37;     // rows 0..36 (vertical index)
constexpr int kViewColumns = 73;  // columns 0..72 (horizontal index)

/// A point of the balloon in model units, its level radius, and whether the point view
/// draws it (flag exactly 1.0).
struct PointRecord {
  float x = 0, y = 0, z = 0, radius = 0, flag = 0;
};

/// A projected point: screen position, a spare value that stays 0, and the radius.
struct ScreenRecord {
  float x = 0, y = 0, spare = 0, radius = 0;
};

using PointGrid = std::array<std::array<PointRecord, kViewColumns>, kViewRows>;
using ScreenGrid = std::array<std::array<ScreenRecord, kViewColumns>, kViewRows>;

struct BalloonViews {
  PointGrid shapeGrid{};         // the balloon shape at the shown frequency
  ScreenGrid screenGrid{};       // the shape projected for the column renderer
  PointGrid markerGrid{};        // one marker per position the sequence has measured
  PointGrid repairMarkerGrid{};  // the repair view's source or target point
  float maxRadius = 0;           // the largest level radius of the last shaped balloon
  int shownColumn = -1;          // the column the column view shows; -1: the surface view

  /// Sets every shape record to zero (a new measurement sequence starts). UI thread.
  void ClearShapeGrid();
  /// Puts every marker of rows 0..35 at the centre with flag 1.0 ("Test Balloon"). UI thread.
  void ResetMarkers();
  /// Puts rows 0..35 of the shape, marker and repair grids at the centre with flag 1.0
  /// ("Clear Balloon"); the matrix keeps its values. UI thread.
  void ClearBalloon();
};

/// What a view draws on and reads. Every reference must outlive the call.
struct ViewContext {
  Canvas& canvas;
  BalloonViews& views;
  const BalloonMatrix& matrix;
  const DisplaySettings& display;
};

}  // namespace balloon
