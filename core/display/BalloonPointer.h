#pragma once
// What lies under the pointer on the balloon: the grid point whose level cell is drawn
// nearest to a screen point in the surface view, its angles and its level, and the frequency
// point's read-out with its numbers named.

#include <optional>
#include <string>

#include "display/BalloonViews.h"
#include "model/FrequencyAxis.h"

namespace balloon {

struct PointerReading {
  GridPoint point;          // vertical and horizontal grid index
  int verticalDeg = 0;      // +90 at the top, -90 at the bottom
  int horizontalDeg = 0;    // 0..360
  double levelDb = 0;       // sound pressure level at the shown frequency point
};

/// The grid point under screen point (x, y) in the surface or column view last drawn: the
/// view is projected and its level cells laid out again exactly as drawn, and the last cell
/// whose square holds the point (later cells cover earlier ones) names its nearest grid
/// point. Nothing in the Measurement and Test modes, outside the balloon area, or where no
/// cell is drawn. UI thread; allocates its own scratch grids.
std::optional<PointerReading> ReadingAt(const BalloonViews& views, const BalloonMatrix& matrix,
                                        const DisplaySettings& display, int x, int y);

/// "H 30 deg, V -10 deg: 85.3 dB SPL" for a reading.
std::string PointerText(const PointerReading& reading);
/// "Bin 460: 2639.9 Hz, 77.0 dB SPL at 0/0": the frequency point, its frequency and the level
/// of grid point (0, 0) there, each with its unit.
std::string BinText(const FrequencyAxis& axis, const BalloonMatrix& matrix, int bin);

}  // namespace balloon
