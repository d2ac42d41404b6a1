/*
 * Paints one column of the projected balloon as level cells. ProjectBalloonShape must run first
 * with the same settings: it fills the shape and screen grids and stores the largest radius, and
 * DrawColumn only reads these back. DrawColumn draws one cell per grid point and, in Coarse and
 * Fine, midpoint cells toward the neighbouring column, all coloured through one ColourMapping per
 * column.
 */
#include "display/ColumnRenderer.h"

#include <algorithm>

#include "display/ColourScale.h"
#include "display/ViewGeometry.h"
#include "model/DrawingResources.h"

namespace balloon {

namespace {

struct PatchPoint {
  float x = 0, y = 0, r = 0;
};

PatchPoint Mid(const PatchPoint& p, const PatchPoint& q) {
  return {(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f, (p.r + q.r) * 0.5f};
}

PatchPoint At(const ScreenRecord& s) { return {s.x, s.y, s.radius}; }

class CellPainter {
 public:
  CellPainter(Canvas& canvas, DisplayMode mode, ColourMapping mapping)
      : canvas_(canvas), mode_(mode), mapping_(mapping) {}

  void Cell(float x, float y, unsigned index) {
    DrawLevelCell(canvas_, index, ToPixel(x), ToPixel(y), mode_);
  }
  void Cell(const PatchPoint& p) { Cell(p.x, p.y, ColourIndex(p.r, mapping_)); }
  // A cell halfway between two points, coloured by their mean radius.
  void Between(const PatchPoint& p, const PatchPoint& q) {
    Cell((p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f, ColourIndexBetween(p.r, q.r, mapping_));
  }

 private:
  Canvas& canvas_;
  DisplayMode mode_;
  ColourMapping mapping_;
};

// One midpoint of the Fine patch: P[r][c] = mid(P[r1][c1], P[r2][c2]), drawn or not.
struct FineStep {
  int r, c, r1, c1, r2, c2;
  bool draw;
};

// The sixteen cells of one grid cell in Fine mode, in the order stored pictures show.
// Row 4 and column 4 of the patch belong to the next grid cells and are not drawn.
constexpr FineStep kFineSteps[] = {
    {2, 0, 0, 0, 4, 0, true},  {0, 2, 0, 0, 0, 4, true},  {4, 2, 4, 0, 4, 4, false},
    {2, 4, 0, 4, 4, 4, false}, {2, 2, 0, 0, 4, 4, true},  {1, 0, 0, 0, 2, 0, true},
    {1, 2, 0, 2, 2, 2, true},  {3, 2, 2, 2, 4, 2, true},  {3, 0, 4, 0, 2, 0, true},
    {0, 1, 0, 0, 0, 2, true},  {0, 3, 0, 4, 0, 2, true},  {2, 1, 2, 0, 2, 2, true},
    {2, 3, 2, 4, 2, 2, true},  {1, 1, 0, 0, 2, 2, true},  {3, 1, 4, 0, 2, 2, true},
    {1, 3, 0, 4, 2, 2, true},  {3, 3, 4, 4, 2, 2, true},
};

// a, b, c and d are the patch corners: the grid point, its neighbour toward the rear, the point
// one row down, and that row's rear neighbour.
void FinePatch(CellPainter& paint, const PatchPoint& a, const PatchPoint& b,
               const PatchPoint& c, const PatchPoint& d) {
  PatchPoint p[5][5];
  p[0][0] = a;
  p[0][4] = b;
  p[4][0] = c;
  p[4][4] = d;
  // Each step reads only corners or points set by earlier steps. The two undrawn steps supply
  // p[4][2] and p[2][4], which the later steps for p[3][2] and p[2][3] need, so the table order
  // must be kept.
  for (const FineStep& s : kFineSteps) {
    p[s.r][s.c] = Mid(p[s.r1][s.c1], p[s.r2][s.c2]);
    if (s.draw) paint.Cell(p[s.r][s.c]);
  }
}

}  // namespace

void DrawColumn(const ViewContext& view, int column) {
  const DisplayMode mode = view.display.displayMode;
  if (mode != kRawMode && mode != kCoarseMode && mode != kFineMode) return;
  const GridSize g = GridSizeFor(view.display.angleStep);
  const int j = column;
  if (j < 0 || j > 2 * g.n) return;

  const ScreenGrid& grid = view.views.screenGrid;
  CellPainter paint(view.canvas, mode, ColourMappingOf(view.display, view.views.maxRadius));
  // Interpolation runs toward the rear column n.
  const int m = j < g.n ? j + 1 : j - 1;
  const bool interpolate = mode != kRawMode && j != g.n;
  // Rows stop at n - 1 because each patch also reads row i + 1, so row n is reached only as a
  // neighbour.
  for (int i = 0; i < g.n; ++i) {
    const PatchPoint a = At(grid[i][j]);
    paint.Cell(a);
    if (!interpolate) continue;
    const PatchPoint b = At(grid[i][m]);
    const PatchPoint c = At(grid[i + 1][j]);
    const PatchPoint d = At(grid[i + 1][m]);
    // Coarse draws three cells, at the midpoints toward the rear column, the next row and the
    // diagonal, each coloured by the pair's mean radius.
    if (mode == kCoarseMode) {
      paint.Between(a, b);
      paint.Between(a, c);
      paint.Between(a, d);
    } else {
      FinePatch(paint, a, b, c, d);
    }
  }
}

std::optional<ViewProjection> ProjectBalloonShape(const ViewContext& view, int bin, int matrixTextX) {
  Canvas& canvas = view.canvas;
  const DisplaySettings& d = view.display;
  ClearBalloonArea(canvas);
  if (!CheckHorizontalView(canvas, d.viewAngles)) return std::nullopt;

  const GridSize g = GridSizeFor(d.angleStep);
  const int rows = g.n + 1, columns = 2 * g.n + 1;
  PointGrid& shape = view.views.shapeGrid;
  ComputeLevelRadii(shape, view.matrix, bin, rows, columns);
  float maxRadius = 0;
  for (int v = 0; v < rows; ++v)
    for (int h = 0; h < columns; ++h) maxRadius = std::max(maxRadius, shape[v][h].radius);
  // Stored before any column is drawn, so DrawColumn's mapping can put entry 37 at this maximum
  // when a colour range is set.
  view.views.maxRadius = maxRadius;
  ComputeShape(shape, g.step, rows, columns);
  WriteViewText(canvas, matrixTextX, 680, kViewText, "Matrix  [%d] [%d]         ", g.n, 2 * g.n);
  const ViewProjection projection(ViewAnglesOf(d.viewAngles));
  ProjectShapeToScreen(view.views.screenGrid, shape, projection, rows, columns);
  return projection;
}

}  // namespace balloon
