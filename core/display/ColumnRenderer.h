#pragma once
// The column renderer: one column of the projected balloon (one horizontal angle across
// all tilts) as coloured level cells. Raw draws one cell per grid point; Coarse fills each
// grid cell with a 2 × 2 pattern interpolated toward the rear column, Fine with 4 × 4.

#include <optional>

#include "display/BalloonViews.h"
#include "display/ViewGeometry.h"

namespace balloon {

/// Draws rows 0..n-1 of column `column` of the screen grid in the current DisplayMode
/// (nothing in Measurement or Test mode, nor for a column outside 0..2n). The rear
/// column n has no neighbour toward the rear: in Coarse and Fine it draws only its own
/// cells. UI thread; no allocation.
void DrawColumn(const ViewContext& view, int column);

/// What the surface and column views do first: clear the balloon area, check the
/// horizontal view, then compute the level radii of frequency point `bin`, shape them and
/// project them onto the screen grid, writing "Matrix  [n] [2n]" at (matrixTextX, 680).
/// The projection used, or nothing (the view draws nothing more) when the horizontal view
/// is invalid. UI thread; no allocation.
std::optional<ViewProjection> ProjectBalloonShape(const ViewContext& view, int bin, int matrixTextX);

}  // namespace balloon
