#pragma once
// The column renderer: one column of the projected balloon (one horizontal angle across
// all tilts) as coloured level cells. Raw draws one cell per grid point; Coarse fills each
// grid cell with a 2 × 2 pattern interpolated toward the rear column, Fine with 4 × 4.

#include "display/BalloonViews.h"

namespace balloon {

/// Draws rows 0..n-1 of column `column` of the screen grid in the current DisplayMode
/// (nothing in Measurement or Test mode, nor for a column outside 0..2n). The rear
/// column n has no neighbour toward the rear: in Coarse and Fine it draws only its own
/// cells. UI thread; no allocation.
void DrawColumn(const ViewContext& view, int column);

}  // namespace balloon
