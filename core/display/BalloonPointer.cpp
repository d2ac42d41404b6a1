#include "display/BalloonPointer.h"

#include <cstdio>
#include <memory>

#include "display/ColumnRenderer.h"
#include "display/SurfaceView.h"
#include "display/ViewGeometry.h"

namespace balloon {

namespace {

double LevelDb(const BalloonMatrix& matrix, int v, int h, int bin) {
  const auto value = matrix.Value(v, h, ClampBin(bin));
  return ShownLevel(value.real(), value.imag()) + 90.0;
}

// Where each level cell of one grid point's patch lies inside its grid cell, in quarters
// of a step toward the next row and toward the next column, in the order the column
// renderer draws them after the grid point's own cell (Coarse: three, Fine: fifteen).
struct Quarter {
  int row, column;
};
constexpr Quarter kCoarseCells[] = {{0, 2}, {2, 0}, {2, 2}};
constexpr Quarter kFineCells[] = {{2, 0}, {0, 2}, {2, 2}, {1, 0}, {1, 2}, {3, 2}, {3, 0}, {0, 1},
                                  {0, 3}, {2, 1}, {2, 3}, {1, 1}, {3, 1}, {1, 3}, {3, 3}};

// A canvas that draws nothing: it counts the level cells the renderer draws and keeps the
// last one whose square holds the pointer (later cells cover earlier ones).
class CellPicker : public Canvas {
 public:
  CellPicker(int x, int y) : x_(x), y_(y) {}

  void BeginColumn(int column) {
    column_ = column;
    cell_ = 0;
  }
  bool Found() const { return hitColumn_ >= 0; }
  int HitColumn() const { return hitColumn_; }
  int HitCell() const { return hitCell_; }

  void Rectangle(int left, int top, int right, int bottom, const Pen&, const Brush&) override {
    if (column_ < 0) return;  // the balloon area's frame, not a cell
    if (x_ >= left && x_ < right && y_ >= top && y_ < bottom) {
      hitColumn_ = column_;
      hitCell_ = cell_;
    }
    ++cell_;
  }
  void FillRect(int, int, int, int, Rgb) override {}
  void Line(int, int, int, int, const Pen&) override {}
  void Polyline(std::span<const Point>, const Pen&) override {}
  void SetPixel(int, int, Rgb) override {}
  void Text(int, int, std::string_view, const TextStyle&) override {}

 private:
  int x_, y_;
  int column_ = -1;
  int cell_ = 0;
  int hitColumn_ = -1;
  int hitCell_ = 0;
};

}  // namespace

std::optional<PointerReading> ReadingAt(const BalloonViews& views, const BalloonMatrix& matrix,
                                        const DisplaySettings& display, int x, int y) {
  const int shownColumn = views.shownColumn;
  const DisplayMode mode = display.displayMode;
  if (mode != kRawMode && mode != kCoarseMode && mode != kFineMode) return std::nullopt;
  if (x <= 420 || x >= 1100 || y <= 5 || y >= 710) return std::nullopt;
  // The view is drawn again, on a canvas that only watches which level cell ends up
  // under the pointer: the same shape, projection, column order and cells as the screen.
  auto scratch = std::make_unique<BalloonViews>();
  CellPicker picker(x, y);
  const ViewContext view{picker, *scratch, matrix, display};
  if (!ProjectBalloonShape(view, display.bin, 600)) return std::nullopt;
  const GridSize g = GridSizeFor(display.angleStep);
  const auto draw = [&](int column) {
    picker.BeginColumn(column);
    DrawColumn(view, column);
  };
  if (shownColumn >= 0) {
    draw(shownColumn);
  } else {
    const ColumnOrder order =
        SurfaceColumnOrder(ShownHorizontalView(display.viewAngles), display.balloonHalf, display.slice, g.n);
    for (int k = 0; k < order.count; ++k) draw(order.columns[static_cast<std::size_t>(k)]);
  }
  if (!picker.Found()) return std::nullopt;

  // The cell's grid point, and its place inside the grid cell toward the next row and the
  // neighbouring column toward the rear; the reading names the nearest grid point.
  const int column = picker.HitColumn();
  const bool interpolated = mode != kRawMode && column != g.n;
  const int perRow = !interpolated ? 1 : mode == kCoarseMode ? 4 : 16;
  const int row = picker.HitCell() / perRow;
  const int within = picker.HitCell() % perRow;
  Quarter q{0, 0};
  if (within > 0) q = mode == kCoarseMode ? kCoarseCells[within - 1] : kFineCells[within - 1];
  const int toward = column < g.n ? column + 1 : column - 1;
  GridPoint point{row + (q.row > 2 ? 1 : 0), q.column > 2 ? toward : column};

  PointerReading reading;
  reading.point = point;
  reading.verticalDeg = 90 - point.vertical * g.step;
  reading.horizontalDeg = point.horizontal * g.step;
  reading.levelDb = LevelDb(matrix, point.vertical, point.horizontal, display.bin);
  return reading;
}

std::string PointerText(const PointerReading& reading) {
  char text[96];
  std::snprintf(text, sizeof text, "H %d deg, V %d deg: %.1f dB SPL", reading.horizontalDeg,
                reading.verticalDeg, reading.levelDb);
  return text;
}

std::string BinText(const FrequencyAxis& axis, const BalloonMatrix& matrix, int bin) {
  bin = ClampBin(bin);
  char text[96];
  std::snprintf(text, sizeof text, "Bin %d: %.1f Hz, %.1f dB SPL at V 90 deg, H 0 deg", bin,
                static_cast<double>(axis[bin]), LevelDb(matrix, 0, 0, bin));
  return text;
}

}  // namespace balloon
