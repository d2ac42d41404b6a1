/*
 * Picks the view from the DisplayMode: Raw, Coarse and Fine draw the surface, and every other mode
 * clears the area and then redraws the point view without a marker.
 */
#include "display/ViewsByMode.h"

#include "display/PointView.h"
#include "display/SurfaceView.h"

namespace balloon {

void RedrawViewsByMode(const ViewContext& view, int cycleCount) {
  const DisplayMode mode = view.display.displayMode;
  if (mode == kRawMode || mode == kCoarseMode || mode == kFineMode) {
    DrawSurfaceView(view, view.display.bin);
  } else {
    DrawPointView(view, true, {}, false, cycleCount);
    DrawPointView(view, false, {}, false, cycleCount);
  }
}

}  // namespace balloon
