#pragma once
// What every balloon view shares: the grid size of the angle step, clearing the balloon
// area, the horizontal-view check, the view labels, the level radius, the balloon shape,
// the rotation and perspective projection, and the axis cross.

#include <complex>
#include <cstdio>

#include "base/Canvas.h"
#include "display/BalloonViews.h"
#include "model/Settings.h"

namespace balloon {

/// The grid of an angle step: step in degrees and n, the rear column and the last row
/// (rows 0..n, columns 0..2n).
struct GridSize {
  int step = 5;
  int n = 36;
};
/// 10 degrees (n = 18) for AngleStep 1, otherwise 5 degrees (n = 36).
GridSize GridSizeFor(GridStep angleStep);

/// The three view angles in degrees: horizontal a = Hs - 360, vertical b = Vs - 360,
/// side c = Ss - 90.
struct ViewAngleDegrees {
  float a = 0, b = 0, c = 0;
};
ViewAngleDegrees ViewAnglesOf(const ViewAngleSettings& settings);
/// The horizontal view angle that is shown and checked: H = 360 - Hs.
inline int ShownHorizontalView(const ViewAngleSettings& settings) {
  return 360 - settings.horizontal;
}

// Viewing distances: the axis cross, the balloon points, the cabinet model.
constexpr float kCrossDistance = 400.0f;
constexpr float kBalloonDistance = 700.0f;
constexpr float kCabinetDistance = 2800.0f;

struct ScreenPosition {
  float x = 0, y = 0;
};

/// Rotation by the view angles and perspective onto the screen, centred on (750, 330).
/// Every step is kept in single precision, so stored pictures come out pixel for pixel.
class ViewProjection {
 public:
  explicit ViewProjection(ViewAngleDegrees angles);
  /// Projects a model point seen from `distance`; a depth below 1 is taken as 1.
  ScreenPosition Project(float x, float y, float z, float distance) const;

 private:
  float m_[9];
};

/// A screen coordinate as a pixel: truncated toward zero, clamped far outside any window
/// first so that no value converts with undefined behaviour (NaN goes far left or up).
int ToPixel(float screen);

/// The level radius of a stored value: (10·log10(re² + im² + 1e-13) + 80) × 0.5, at least 0.
/// A NaN or infinite value gives 0.
float LevelRadius(std::complex<float> value);

/// The position of a point of radius r at tilt `uDeg` (90 at the top) and horizontal angle
/// `vDeg`, with flag 1.0.
PointRecord ShapePoint(double radius, double uDeg, double vDeg);

/// Text as the views write it: opaque on white, so trailing blanks cover older text.
constexpr TextStyle kViewText{FontRole::kSystem, kBlack, true, kWhite};

/// Formats and writes one view text (no allocation).
template <typename... Args>
void WriteViewText(Canvas& canvas, int x, int y, const TextStyle& style, const char* format,
                   Args... args) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, format, args...);
  if (n < 0) return;
  const std::size_t length =
      static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1;
  canvas.Text(x, y, {buffer, length}, style);
}

/// The white balloon area from (420, 5) to (1100, 710) with a one-pixel black frame.
void ClearBalloonArea(Canvas& canvas);
/// False, after writing "Invalid Horizontal View %.1f deg  " in red, when H = 360 - Hs
/// lies outside -180..180; the view then draws nothing more.
bool CheckHorizontalView(Canvas& canvas, const ViewAngleSettings& angles);
/// The three view labels at (430, 15), (430, 35) and (430, 55).
void DrawViewLabels(Canvas& canvas, const ViewAngleSettings& angles);

/// Stores the level radius of matrix point (v, h, bin) in the shape grid for rows
/// 0..rows-1 and columns 0..columns-1.
void ComputeLevelRadii(PointGrid& shape, const BalloonMatrix& matrix, int bin, int rows,
                       int columns);
/// Places every point of rows 0..rows-1, columns 0..columns-1 on the balloon from its
/// radius, with flag 1.0.
void ComputeShape(PointGrid& shape, int step, int rows, int columns);
/// Zeroes the whole screen grid, then projects rows 0..rows-1, columns 0..columns-1 of
/// the shape at the balloon distance.
void ProjectShapeToScreen(ScreenGrid& screen, const PointGrid& shape,
                          const ViewProjection& projection, int rows, int columns);
/// The three axes of the model, ±23 units, seen from distance 400.
void DrawAxisCross(Canvas& canvas, const ViewProjection& projection, const Pen& pen);

/// Clamps a frequency point to 0..749.
int ClampBin(int bin);

}  // namespace balloon
