#include "display/BalloonPointer.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "display/SurfaceView.h"
#include "display/ViewGeometry.h"

namespace balloon {

namespace {

constexpr float kReach = 8.0f;  // pixels: about one Raw cell either way

double LevelDb(const BalloonMatrix& matrix, int v, int h, int bin) {
  const auto value = matrix.Value(v, h, ClampBin(bin));
  return ShownLevel(value.real(), value.imag()) + 90.0;
}

}  // namespace

std::optional<PointerReading> ReadingAt(const BalloonViews& views, const BalloonMatrix& matrix,
                                        const DisplaySettings& display, int x, int y) {
  const DisplayMode mode = display.displayMode;
  if (mode != kRawMode && mode != kCoarseMode && mode != kFineMode) return std::nullopt;
  if (x <= 420 || x >= 1100 || y <= 5 || y >= 710) return std::nullopt;
  const GridSize g = GridSizeFor(display.angleStep);
  const ColumnOrder order = SurfaceColumnOrder(ShownHorizontalView(display.viewAngles),
                                               display.balloonHalf, display.slice, g.n);
  // The cell the screen shows at (x, y) is the last one drawn whose square holds the
  // point (later columns cover earlier ones, later rows earlier rows); off every square,
  // the nearest point within reach.
  const int half = mode == kFineMode ? 3 : 4;
  int bestRank = -1;
  bool bestCovers = false;
  float bestDistance = 0;
  GridPoint best;
  for (int k = 0; k < order.count; ++k) {
    const int column = order.columns[static_cast<std::size_t>(k)];
    for (int row = 0; row < g.n; ++row) {
      const ScreenRecord& s = views.screenGrid[row][column];
      const int px = ToPixel(s.x), py = ToPixel(s.y);
      const bool covers = std::abs(px - x) <= half && std::abs(py - y) <= half;
      const float dx = s.x - float(x), dy = s.y - float(y);
      const float distance = std::sqrt(dx * dx + dy * dy);
      if (!covers && !(distance <= kReach)) continue;
      const int rank = k * kViewRows + row;
      const bool better = covers ? (!bestCovers || rank > bestRank)
                                 : (!bestCovers && (bestRank < 0 || distance < bestDistance));
      if (!better) continue;
      bestRank = rank;
      bestCovers = covers;
      bestDistance = distance;
      best = {row, column};
    }
  }
  if (bestRank < 0) return std::nullopt;
  PointerReading reading;
  reading.point = best;
  reading.verticalDeg = 90 - best.vertical * g.step;
  reading.horizontalDeg = best.horizontal * g.step;
  reading.levelDb = LevelDb(matrix, best.vertical, best.horizontal, display.bin);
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
