#pragma once
// The surface view: the balloon at one frequency point as a closed surface of coloured
// level cells, with a wire model of the cabinet and its driver and the axis cross on top.
// There is no depth test: columns are drawn back to front, in an order chosen from the
// horizontal view angle, and later columns cover earlier ones.

#include <array>

#include "display/BalloonViews.h"

namespace balloon {

/// The columns the surface view draws, in drawing order.
struct ColumnOrder {
  std::array<int, 2 * kViewColumns> columns{};
  int count = 0;
};

/// The drawing order for the shown horizontal view angle H (-180..180), BalloonHalf,
/// Slice and n. Seen from the front (|H| <= 90) the runs go outward from the rear column,
/// seen from behind they come inward from the front columns.
ColumnOrder SurfaceColumnOrder(int shownHorizontalView, BalloonHalf balloonHalf, int slice, int n);

/// Draws the surface view at frequency point `bin` in the current DisplayMode, Slice and
/// BalloonHalf. Returns false when the horizontal view angle is invalid (the area then
/// holds only the message). UI thread; no allocation.
bool DrawSurfaceView(const ViewContext& view, int bin);

}  // namespace balloon
