/*
 * Draws the column view and the repair view. The column view shows one column of the shaped
 * balloon with its axis cross and a side label. The repair view marks a source and a target grid
 * point. Both take the view angles and grid step from the display settings, and the column view
 * also records the shown column for the pointer read-out.
 */
#include "display/ColumnView.h"

#include "display/ColumnRenderer.h"
#include "display/ViewGeometry.h"
#include "model/DrawingResources.h"

namespace balloon {

namespace {

bool InsideStorage(GridPoint p) {
  return p.vertical >= 0 && p.vertical < kViewRows && p.horizontal >= 0 &&
         p.horizontal < kViewColumns;
}

// Stores the point's shape in the repair grid (when it fits there) and marks it when it
// lies in the current grid. The grid holds only this point afterwards.
void MarkRepairPoint(const ViewContext& view, const ViewProjection& projection, GridSize g,
                     GridPoint p, int bin, const char* caption, int captionX) {
  Canvas& canvas = view.canvas;
  PointGrid& grid = view.views.repairMarkerGrid;
  // Zeroed first, so after DrawRepairView's two calls only the target's record is left.
  grid = PointGrid{};
  const int v = p.vertical, h = p.horizontal;
  // Storage holds all 37 × 73 points; a point outside it keeps a zero record with flag 0, so it
  // gets its caption but no mark.
  if (InsideStorage(p)) {
    const float radius = LevelRadius(view.matrix.Value(v, h, ClampBin(bin)));
    grid[v][h] = ShapePoint(radius, 90.0 - v * g.step, double(h) * g.step);
  }
  WriteViewText(canvas, captionX, 680, kViewText, caption, v, h);
  // The caption is written before this check, so a point beyond the current grid's rows 0..n or
  // columns 0..2n is still named.
  if (v < 0 || v > g.n || h < 0 || h > 2 * g.n) return;

  const PointRecord& r = grid[v][h];
  if (r.flag != 1.0f) return;
  const ScreenPosition s = projection.Project(r.x, r.y, r.z, kBalloonDistance);
  const int x = ToPixel(s.x), y = ToPixel(s.y);
  canvas.Rectangle(x - 5, y - 5, x + 5, y + 5, kBlackPen2, Brush{kBlack, true});
  const TextStyle label{FontRole::kLabel, kBlack, true, kWhite};
  WriteViewText(canvas, x + 7, y - 5, label, "%d-%d  ", v, h);
}

}  // namespace

bool DrawColumnView(const ViewContext& view, int bin, int column) {
  Canvas& canvas = view.canvas;
  const DisplaySettings& d = view.display;
  const std::optional<ViewProjection> projection = ProjectBalloonShape(view, bin, 450);
  if (!projection) return false;
  const GridSize g = GridSizeFor(d.angleStep);

  // Set before drawing, even for a column outside 0..2n, which draws nothing; ReadingAt redraws
  // only this column, and -1 means the surface view.
  view.views.shownColumn = column;
  if (column >= 0 && column <= 2 * g.n) DrawColumn(view, column);
  DrawAxisCross(canvas, *projection, kDarkBluePen2);
  DrawViewLabels(canvas, d.viewAngles);
  // The threshold is 36 with either step: a 10-degree grid's columns 19..36 still read
  // "Right".
  if (column > 36) {
    WriteViewText(canvas, 650, 680, kViewText, "Left %d   ", column);
  } else {
    WriteViewText(canvas, 800, 680, kViewText, "Right %d   ", column);
  }
  return true;
}

bool DrawRepairView(const ViewContext& view, bool clear, GridPoint source, GridPoint target,
                    int bin) {
  Canvas& canvas = view.canvas;
  // Clearing only empties the balloon area; the repair grid keeps its record.
  if (clear) {
    ClearBalloonArea(canvas);
    return true;
  }
  const DisplaySettings& d = view.display;
  if (!CheckHorizontalView(canvas, d.viewAngles)) return false;
  DrawViewLabels(canvas, d.viewAngles);

  const GridSize g = GridSizeFor(d.angleStep);
  WriteViewText(canvas, 430, 75, kViewText, "Horizontal Measure %d deg     ",
                source.horizontal * g.step);
  WriteViewText(canvas, 430, 95, kViewText, "Vertical Measure %d deg     ",
                source.vertical * g.step);
  WriteViewText(canvas, 430, 115, kViewText, "Horizontal Measure %d deg     ",
                target.horizontal * g.step);
  WriteViewText(canvas, 430, 135, kViewText, "Vertical Measure %d deg     ",
                target.vertical * g.step);
  // "Side Measure" gives the side view angle in whole degrees; the four lines above
  // already hold both positions.
  WriteViewText(canvas, 430, 155, kViewText, "Side Measure %d deg     ", d.viewAngles.side - 90);

  const ViewProjection projection(ViewAnglesOf(d.viewAngles));
  DrawAxisCross(canvas, projection, kBlackPen1);
  // The source is marked first; the target's call then resets the grid, so the source's square
  // stays on the canvas but not in the grid.
  MarkRepairPoint(view, projection, g, source, bin, "From Matrix  [%d] [%d]    ", 600);
  MarkRepairPoint(view, projection, g, target, bin, "To Matrix  [%d] [%d]    ", 800);
  return true;
}

}  // namespace balloon
