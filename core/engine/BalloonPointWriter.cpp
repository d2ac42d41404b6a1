/*
 * Writes each measured point's curve into the matrix and counts the writes not yet saved. The
 * point straight below is written once per column of the last row. Listeners hear only when the
 * clean/modified state flips.
 */
#include "engine/BalloonPointWriter.h"

#include "mls/CurveStore.h"

namespace balloon {

void BalloonPointWriter::OnPointMeasured(const MeasuredPoint& point) {
  const MeasurementPlace& place = point.place;
  // An unknown place reaches onWritten as grid {-1, -1}.
  const GridIndex grid = place.known ? place.Grid() : GridIndex{-1, -1};
  bool written = false;
  if (place.BottomPole()) {
    // Measured once, straight below: every column of the last row is this point.
    for (int h = 0; h <= place.LastColumn(); ++h)
      StoreMatrixPoint(matrix_, {place.LastRow(), h}, point.curve);
    written = true;
  } else if (place.known && GridIndexInMatrix(grid)) {
    StoreMatrixPoint(matrix_, grid, point.curve);
    written = true;
  }
  if (written) Set(unsaved_ + 1);
  if (onWritten) onWritten(point, grid, written);
}

void BalloonPointWriter::Set(int unsaved) {
  const bool was = unsaved_ > 0;
  unsaved_ = unsaved;
  // Going from 0 to 1 unsaved calls onModifiedChanged(true), and a save (any count to 0) calls it
  // with false; going from 3 to 4 calls nothing.
  if (was != (unsaved_ > 0) && onModifiedChanged) onModifiedChanged(unsaved_ > 0);
}

}  // namespace balloon
