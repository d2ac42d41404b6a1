#pragma once
// The point view: the balloon as a cloud of small squares coloured by row, the view of the
// Measurement and Test modes. The status panel also calls it after every stop of the
// sequence to record the position just measured as a marker.

#include "display/BalloonViews.h"

namespace balloon {

/// The turntable position in grid steps: e the tilt (vertical angle / step, -n/2..n/2),
/// f the horizontal position (0..2n). Both 0 when nothing is being measured.
struct MeasurePosition {
  int e = 0;
  int f = 0;
};

/// With `clear` only clears the balloon area. Otherwise draws over what is there: labels,
/// the position texts, the cross, then (with `mark`) stores the marker of `position`, or
/// (without) recomputes the shape from the matrix at `Bin`; in Test mode the markers
/// replace the shape. A position outside the grid stores no marker. Returns false when
/// the horizontal view angle is invalid (only the message is drawn). UI thread; no
/// allocation.
bool DrawPointView(const ViewContext& view, bool clear, MeasurePosition position, bool mark,
                   int cycleCount);

}  // namespace balloon
