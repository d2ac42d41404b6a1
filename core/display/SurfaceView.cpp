/*
 * Draws the surface view. The balloon shape is projected first, then whole columns of level cells
 * are painted with farther columns earlier, so nearer ones cover them. The cabinet wire model, the
 * axis cross and the labels follow.
 */
#include "display/SurfaceView.h"

#include <algorithm>

#include "display/ColumnRenderer.h"
#include "display/ViewGeometry.h"
#include "model/DrawingResources.h"

namespace balloon {

namespace {

class OrderBuilder {
 public:
  explicit OrderBuilder(ColumnOrder& order) : order_(order) {}
  void Add(int column) { order_.columns[static_cast<std::size_t>(order_.count++)] = column; }

 private:
  ColumnOrder& order_;
};

// The four runs of columns, each in its drawing order.
void OutwardLeft(OrderBuilder& out, int slice, int n) {
  // Runs from the rear column n toward 2n, slice + 1 columns at most: n = 36 and slice = 3 give
  // 36, 37, 38, 39. Both outward runs start at n, so drawing both halves paints column n twice.
  for (int j = n; j <= std::min(n + slice, 2 * n); ++j) out.Add(j);
}
void OutwardRight(OrderBuilder& out, int slice, int n) {
  for (int j = n; j >= std::max(n - slice, 0); --j) out.Add(j);
}
void InwardLeft(OrderBuilder& out, int slice, int n) {
  const int count = std::min(slice, n);  // never reaching the rear column
  // Runs inward from column 2n: n = 36 and slice = 3 give 72, 71, 70.
  for (int k = 0; k < count; ++k) out.Add(2 * n - k);
}
void InwardRight(OrderBuilder& out, int slice, int n) {
  const int count = std::min(slice, n + 1);  // up to the rear column at most
  for (int k = 0; k < count; ++k) out.Add(k);
}

// The cabinet (a 40 × 80 × 30 box with its front face in z = 0) and the driver octagon
// in the front face, in model units.
constexpr float kBox[8][3] = {{-20, -40, 0},   {20, -40, 0},   {20, -40, -30},
                              {-20, -40, -30}, {-20, 40, 0},   {20, 40, 0},
                              {20, 40, -30},   {-20, 40, -30}};
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {3, 7}, {1, 5}, {2, 6}};
constexpr float kDriver[8][3] = {{-15, 0, 0}, {-11, 10, 0}, {0, 15, 0},  {11, 10, 0},
                                 {15, 0, 0},  {11, -10, 0}, {0, -15, 0}, {-11, -10, 0}};

// Cabinet points use the far distance 2800. Near the origin one unit spans 5500/2800 ≈ 2 pixels,
// against about 7.9 for balloon points seen from 700, so the cabinet stays small inside the
// balloon.
Point ProjectCabinetPoint(const ViewProjection& projection, const float (&p)[3]) {
  const ScreenPosition s = projection.Project(p[0], p[1], p[2], kCabinetDistance);
  return {ToPixel(s.x), ToPixel(s.y)};
}

void DrawCabinet(Canvas& canvas, const ViewProjection& projection) {
  Point box[8];
  for (int i = 0; i < 8; ++i) box[i] = ProjectCabinetPoint(projection, kBox[i]);
  for (const auto& e : kBoxEdges)
    canvas.Line(box[e[0]].x, box[e[0]].y, box[e[1]].x, box[e[1]].y, kBlackPen2);
  Point driver[9];
  for (int i = 0; i < 8; ++i) driver[i] = ProjectCabinetPoint(projection, kDriver[i]);
  // Repeating the first corner makes the polyline end where it began, closing the octagon.
  driver[8] = driver[0];
  canvas.Polyline(driver, kBlackPen2);
}

}  // namespace

ColumnOrder SurfaceColumnOrder(int h, BalloonHalf balloonHalf, int slice, int n) {
  ColumnOrder order;
  OrderBuilder out(order);
  slice = std::clamp(slice, 0, 36);
  // The front covers -90..90 inclusive. There h = 0 counts as left first, while behind only a
  // positive h does. For example, behind at h = 120 with both halves, slice 3 and n 36, the order
  // is 72, 71, 70, then 0, 1, 2.
  const bool front = h >= -90 && h <= 90;
  const bool left = balloonHalf == kLeftHalf;
  const bool right = balloonHalf == kRightHalf;
  if (front) {
    const bool leftFirst = h >= 0;
    if (left) {
      OutwardLeft(out, slice, n);
    } else if (right) {
      OutwardRight(out, slice, n);
    } else if (leftFirst) {
      OutwardLeft(out, slice, n);
      OutwardRight(out, slice, n);
    } else {
      OutwardRight(out, slice, n);
      OutwardLeft(out, slice, n);
    }
  } else {
    const bool leftFirst = h > 0;
    if (left) {
      InwardLeft(out, slice, n);
    } else if (right) {
      InwardRight(out, slice, n);
    } else if (leftFirst) {
      InwardLeft(out, slice, n);
      InwardRight(out, slice, n);
    } else {
      InwardRight(out, slice, n);
      InwardLeft(out, slice, n);
    }
  }
  return order;
}

bool DrawSurfaceView(const ViewContext& view, int bin) {
  Canvas& canvas = view.canvas;
  const DisplaySettings& d = view.display;
  // The counter of the point being computed ends on the last one; the cells may cover it.
  const std::optional<ViewProjection> projection = ProjectBalloonShape(view, bin, 600);
  // Without a projection the view stops before any column is drawn and reports false.
  if (!projection) return false;
  const GridSize g = GridSizeFor(d.angleStep);
  view.views.shownColumn = -1;

  const ColumnOrder order =
      SurfaceColumnOrder(ShownHorizontalView(d.viewAngles), d.balloonHalf, d.slice, g.n);
  for (int i = 0; i < order.count; ++i) DrawColumn(view, order.columns[static_cast<std::size_t>(i)]);

  // The cabinet, cross and labels come after the columns so that they lie on top of the cells.
  DrawCabinet(canvas, *projection);
  DrawAxisCross(canvas, *projection, kDarkBluePen2);
  DrawViewLabels(canvas, d.viewAngles);
  return true;
}

}  // namespace balloon
