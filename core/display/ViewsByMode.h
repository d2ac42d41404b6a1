#pragma once
// Redraw the views by mode: the surface for Raw, Coarse and Fine, otherwise the point view
// (a clearing call, then a drawing one).

#include "display/BalloonViews.h"

namespace balloon {

/// Draws the balloon area as the DisplayMode shows it, at `Bin`; `cycleCount` is the
/// sequence's state number for the point view's "Cycle_Count" line. The legend is not
/// part of it. UI thread; no allocation.
void RedrawViewsByMode(const ViewContext& view, int cycleCount);

}  // namespace balloon
