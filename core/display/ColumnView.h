#pragma once
// The column view and the repair view: they help the operator inspect and mend single
// grid points. The column view shows the one column through the selected point as level
// cells; the repair view marks the repair source and target with hollow squares.

#include "display/BalloonViews.h"

namespace balloon {

/// Draws column `column` of the balloon at frequency point `bin` as level cells, with the
/// cross, the view labels and "Left %d   " (columns above 36) or "Right %d   ". A column
/// beyond 2n draws no cells. Returns false when the horizontal view angle is invalid.
/// UI thread; no allocation.
bool DrawColumnView(const ViewContext& view, int bin, int column);

/// With `clear` only clears the balloon area. Otherwise writes the labels and positions,
/// the cross, and marks the source and then the target point (a hollow square and its
/// indices) at frequency point `bin`. A point outside the current grid is not marked; its
/// "From Matrix"/"To Matrix" text is still written. Returns false when the horizontal view
/// angle is invalid. UI thread; no allocation.
bool DrawRepairView(const ViewContext& view, bool clear, GridPoint source, GridPoint target,
                    int bin);

}  // namespace balloon
