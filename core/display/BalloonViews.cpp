#include "display/BalloonViews.h"

namespace balloon {

namespace {

// The reset commands leave the last row alone: row 36 only ever holds the mirrored first
// row, which the point view never draws.
void ResetRows0To35(PointGrid& grid) {
  for (int v = 0; v < 36; ++v) grid[v].fill(PointRecord{0, 0, 0, 0, 1.0f});
}

}  // namespace

void BalloonViews::ClearShapeGrid() { shapeGrid = PointGrid{}; }

void BalloonViews::ResetMarkers() { ResetRows0To35(markerGrid); }

void BalloonViews::ClearBalloon() {
  ResetRows0To35(shapeGrid);
  ResetRows0To35(markerGrid);
  ResetRows0To35(repairMarkerGrid);
}

}  // namespace balloon
