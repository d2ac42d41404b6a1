/*
 * Holds the geometry all views share. ViewAnglesOf turns the stored settings into degrees,
 * ViewProjection rotates model points by them and projects them in perspective, and ToPixel turns
 * the result into pixels. The shape is built by ComputeLevelRadii, then ComputeShape, then
 * ProjectShapeToScreen over the same grids, each clamping its row and column counts to the view
 * grid.
 */
#include "display/ViewGeometry.h"

#include <algorithm>
#include <cmath>

#include "model/DrawingResources.h"
#include "model/Grid.h"

namespace balloon {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kPixelLimit = 1 << 20;  // far outside any window, well inside int

}  // namespace

GridSize GridSizeFor(GridStep angleStep) {
  const Grid grid = Grid(angleStep);
  return GridSize{grid.StepDegrees(), grid.LastRow()};
}

ViewAngleDegrees ViewAnglesOf(const ViewAngleSettings& settings) {
  // A horizontal setting of 390 gives a = 30; the shown angle 360 - 390 = -30 equals -a.
  return {static_cast<float>(settings.horizontal - 360),
          static_cast<float>(settings.vertical - 360), static_cast<float>(settings.side - 90)};
}

ViewProjection::ViewProjection(ViewAngleDegrees angles) {
  // The horizontal angle enters negated, so the rotation turns by the shown horizontal angle.
  // Entries 0–2 give screen x, 3–5 screen y and 6–8 depth; with all angles 0 the matrix is the
  // identity.
  const float ar = static_cast<float>(-angles.a * kPi / 180.0);
  const float br = static_cast<float>(angles.b * kPi / 180.0);
  const float cr = static_cast<float>(angles.c * kPi / 180.0);
  const float sa = static_cast<float>(std::sin(static_cast<double>(ar)));
  const float ca = static_cast<float>(std::cos(static_cast<double>(ar)));
  const float sb = static_cast<float>(std::sin(static_cast<double>(br)));
  const float cb = static_cast<float>(std::cos(static_cast<double>(br)));
  const float sc = static_cast<float>(std::sin(static_cast<double>(cr)));
  const float cc = static_cast<float>(std::cos(static_cast<double>(cr)));
  m_[0] = ca * cc + sa * sb * sc;
  m_[1] = -ca * sc + cc * sa * sb;
  m_[2] = cb * sa;
  m_[3] = cb * sc;
  m_[4] = cb * cc;
  m_[5] = -sb;
  m_[6] = -cc * sa + ca * sb * sc;
  m_[7] = sa * sc + ca * cc * sb;
  m_[8] = ca * cb;
}

ScreenPosition ViewProjection::Project(float x, float y, float z, float distance) const {
  // y and z enter negated. With all angles 0, point (10, 0, 0) seen from 700 has depth 700 and
  // lands at x = 10·5500/700 + 750 ≈ 828.6, y = 330.
  const float sx = x * m_[0] - y * m_[1] - z * m_[2];
  const float sy = x * m_[3] - y * m_[4] - z * m_[5];
  float depth = x * m_[6] - y * m_[7] - z * m_[8] + distance;
  // A point at or behind the eye is drawn at depth 1 rather than dropped.
  if (!(depth >= 1.0f)) depth = 1.0f;
  return {sx * 5500.0f / depth + 750.0f, sy * 5500.0f / depth + 330.0f};
}

int ToPixel(float screen) {
  // The negated comparison sends NaN, as well as any value at or below -1048576, to -1048576.
  if (!(screen > -kPixelLimit)) return -static_cast<int>(kPixelLimit);
  if (screen > kPixelLimit) return static_cast<int>(kPixelLimit);
  return static_cast<int>(screen);
}

float LevelRadius(std::complex<float> value) {
  // A shown level of -20 dB gives radius 30. A level of -80 dB or lower gives 0 through the test
  // below.
  const double radius = (ShownLevel(value.real(), value.imag()) + 80.0) * 0.5;
  // A damaged file may hold NaN or infinities: such a point sits at the centre.
  if (!(radius > 0.0) || !std::isfinite(radius)) return 0.0f;
  return static_cast<float>(radius);
}

PointRecord ShapePoint(double radius, double uDeg, double vDeg) {
  const double u = uDeg * kPi / 180.0;
  const double v = vDeg * kPi / 180.0;
  // v is measured from the +z axis and u turns about z. r = 30, u = 0, v = 90 gives (30, 0, 0),
  // and v = 0 puts every tilt at (0, 0, r).
  return {static_cast<float>(radius * std::sin(v) * std::cos(u)),
          static_cast<float>(-radius * std::sin(u) * std::sin(v)),
          static_cast<float>(radius * std::cos(v)), static_cast<float>(radius), 1.0f};
}

void ClearBalloonArea(Canvas& canvas) {
  canvas.Rectangle(420, 5, 1100, 710, kBlackPen1, Brush{kWhite});
}

bool CheckHorizontalView(Canvas& canvas, const ViewAngleSettings& angles) {
  const int h = ShownHorizontalView(angles);
  if (h >= -180 && h <= 180) return true;
  const TextStyle message{FontRole::kTitle, Rgb{196, 32, 0}, true, kWhite};
  // H is an int shown with one decimal, so Hs = 600 writes "-240.0".
  WriteViewText(canvas, 430, 15, message, "Invalid Horizontal View %.1f deg  ",
                static_cast<double>(h));
  return false;
}

void DrawViewLabels(Canvas& canvas, const ViewAngleSettings& angles) {
  const ViewAngleDegrees d = ViewAnglesOf(angles);
  // Only the horizontal label shows 360 - Hs; the other two show b and c as ViewAnglesOf derives
  // them.
  WriteViewText(canvas, 430, 15, kViewText, "Horizontal View %.1f deg  ",
                static_cast<double>(ShownHorizontalView(angles)));
  WriteViewText(canvas, 430, 35, kViewText, "Vertical View %.1f deg  ", static_cast<double>(d.b));
  WriteViewText(canvas, 430, 55, kViewText, "Side View %.1f deg  ", static_cast<double>(d.c));
}

void ComputeLevelRadii(PointGrid& shape, const BalloonMatrix& matrix, int bin, int rows,
                       int columns) {
  bin = ClampBin(bin);
  rows = std::clamp(rows, 0, kViewRows);
  columns = std::clamp(columns, 0, kViewColumns);
  for (int v = 0; v < rows; ++v)
    for (int h = 0; h < columns; ++h) shape[v][h].radius = LevelRadius(matrix.Value(v, h, bin));
}

void ComputeShape(PointGrid& shape, int step, int rows, int columns) {
  rows = std::clamp(rows, 0, kViewRows);
  columns = std::clamp(columns, 0, kViewColumns);
  for (int v = 0; v < rows; ++v)
    for (int h = 0; h < columns; ++h)
      shape[v][h] = ShapePoint(shape[v][h].radius, 90.0 - v * step, double(h) * step);
}

void ProjectShapeToScreen(ScreenGrid& screen, const PointGrid& shape,
                          const ViewProjection& projection, int rows, int columns) {
  // Clearing first leaves every entry outside rows × columns at zero. Each projected entry gets 0
  // as its third field and the radius as its fourth.
  screen = ScreenGrid{};
  rows = std::clamp(rows, 0, kViewRows);
  columns = std::clamp(columns, 0, kViewColumns);
  for (int v = 0; v < rows; ++v) {
    for (int h = 0; h < columns; ++h) {
      const PointRecord& p = shape[v][h];
      const ScreenPosition s = projection.Project(p.x, p.y, p.z, kBalloonDistance);
      screen[v][h] = {s.x, s.y, 0.0f, p.radius};
    }
  }
}

void DrawAxisCross(Canvas& canvas, const ViewProjection& projection, const Pen& pen) {
  static constexpr float kEnds[6][3] = {{-23, 0, 0}, {23, 0, 0}, {0, -23, 0},
                                        {0, 23, 0},  {0, 0, -23}, {0, 0, 23}};
  Point p[6];
  for (int i = 0; i < 6; ++i) {
    const ScreenPosition s = projection.Project(kEnds[i][0], kEnds[i][1], kEnds[i][2], kCrossDistance);
    p[i] = {ToPixel(s.x), ToPixel(s.y)};
  }
  for (int i = 0; i < 6; i += 2) canvas.Line(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, pen);
}

int ClampBin(int bin) { return std::clamp(bin, 0, kUsedValuesPerPoint - 1); }

}  // namespace balloon
