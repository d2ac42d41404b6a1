/*
 * Draws the point view. After the labels, position texts and cross, it either stores the measured
 * position as a marker in the views' marker grid or rebuilds the shape grid from the matrix. It
 * then projects each flagged point and draws it as small squares. Nothing here clears the marker
 * grid, so markers stored on earlier calls remain, and Test mode draws them in place of the shape.
 */
#include "display/PointView.h"

#include "display/ViewGeometry.h"
#include "model/DrawingResources.h"

namespace balloon {

namespace {

void Square(Canvas& canvas, ScreenPosition s, int k, const Pen& pen, Rgb fill) {
  const int x = ToPixel(s.x), y = ToPixel(s.y);
  canvas.Rectangle(x - k, y - k, x + k, y + k, pen, Brush{fill});
}

}  // namespace

bool DrawPointView(const ViewContext& view, bool clear, MeasurePosition position, bool mark,
                   int cycleCount) {
  Canvas& canvas = view.canvas;
  if (clear) {
    ClearBalloonArea(canvas);
    return true;
  }
  const DisplaySettings& d = view.display;
  if (!CheckHorizontalView(canvas, d.viewAngles)) return false;
  DrawViewLabels(canvas, d.viewAngles);

  const GridSize g = GridSizeFor(d.angleStep);
  const int e = position.e, f = position.f;
  // "Vertical Measure" shows the tilt being measured, like "Side Measure" below it: the
  // only vertical position the view is given.
  WriteViewText(canvas, 430, 75, kViewText, "Horizontal Measure %d deg     ", f * g.step);
  WriteViewText(canvas, 430, 95, kViewText, "Vertical Measure %d deg     ", e * g.step);
  WriteViewText(canvas, 430, 115, kViewText, "Side Measure %d deg     ", e * g.step);
  WriteViewText(canvas, 430, 640, kViewText, "Cycle_Count %d     ", cycleCount);
  WriteViewText(canvas, 430, 660, kViewText, "top_limit %d     ", e);
  WriteViewText(canvas, 430, 680, kViewText, "bottom_limit %d   ", f);

  const ViewProjection projection(ViewAnglesOf(d.viewAngles));
  DrawAxisCross(canvas, projection, kBlackPen1);

  PointGrid& shape = view.views.shapeGrid;
  if (mark) {
    // Row 0 is the top (tilt 90) and tilt falls by one step per row, so tilt e maps to row n/2 -
    // e. With n = 36 and e = 5 that is row 13, whose tilt 90 - 13·5 = 25 matches the marker's
    // e·step.
    const int row = g.n / 2 - e;
    if (row >= 0 && row <= g.n && f >= 0 && f <= 2 * g.n) {
      view.views.markerGrid[row][f] = ShapePoint(30.0, double(e) * g.step, double(f) * g.step);
      WriteViewText(canvas, 600, 680, kViewText, "Matrix  [%d] [%d]         ", row, f);
    }
  } else {
    ComputeLevelRadii(shape, view.matrix, d.bin, kViewRows, kViewColumns);
    ComputeShape(shape, g.step, g.n, 2 * g.n + 1);
  }
  if (d.displayMode == kTestMode) {
    for (int v = 0; v < 36; ++v) shape[v] = view.views.markerGrid[v];
  }

  constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kGrey{128, 128, 128}, kBlue{0, 0, 255},
      kYellow{255, 255, 0};
  // Rows above the horizontal plane are red and the rest green. The larger squares drawn after
  // them mark the top row grey, row n/2 blue and column 0 yellow, covering the small square. Row n
  // is never drawn.
  for (int v = 0; v < g.n; ++v) {
    for (int h = 0; h <= 2 * g.n; ++h) {
      const PointRecord& p = shape[v][h];
      if (p.flag != 1.0f) continue;
      const ScreenPosition s = projection.Project(p.x, p.y, p.z, kBalloonDistance);
      if (v < g.n / 2) {
        Square(canvas, s, 2, kRedPen1, kRed);
      } else {
        Square(canvas, s, 2, kGreenPen1, kGreen);
      }
      if (v == 0) Square(canvas, s, 4, kBlackPen1, kGrey);
      if (v == g.n / 2) Square(canvas, s, 4, kBlackPen1, kBlue);
      if (h == 0) Square(canvas, s, 6, kBlackPen1, kYellow);
    }
  }
  return true;
}

}  // namespace balloon
