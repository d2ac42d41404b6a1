#include "display/PointCurves.h"

#include <algorithm>
#include <cmath>

namespace balloon {

namespace {

int SlotCursor(int cursor) { return cursor >= 0 && cursor <= 9 ? cursor : 0; }

}  // namespace

void SendPointCurvesToDialog(MeasurementStores& stores, GridPoint point, MlsSettings& mls,
                             const std::function<void()>& redrawDialog) {
  const int l = SlotCursor(mls.nextSplSlot);
  const int p = SlotCursor(mls.nextPhaseSlot);
  CurveSlot& level = stores.curves.Slot(l);
  CurveSlot& phase = stores.curves.Slot(10 + p);

  // Level curves take the colour of their slot, phase curves the next one; the pens are
  // always the first two entries'.
  level.Show(kCurveColourTable[static_cast<std::size_t>(l)], kCurveColourTable[0]);
  phase.Show(kCurveColourTable[static_cast<std::size_t>(p == 9 ? 0 : p + 1)], kCurveColourTable[1]);

  const int v = std::clamp(point.vertical, 0, kGridRows - 1);
  const int h = std::clamp(point.horizontal, 0, kGridColumns - 1);
  const std::span<const float> values = stores.matrix.Point(v, h);
  for (int k = 0; k < kFrequencyPoints; ++k) {
    double re = 3.0 * values[2 * static_cast<std::size_t>(k)];
    const double im = 3.0 * values[2 * static_cast<std::size_t>(k) + 1];
    level.values[static_cast<std::size_t>(k)] = static_cast<float>(10.0 * std::log10(re * re + im * im + 1e-13));
    // An exact zero real part becomes 1e-9 after the level is taken, so an empty point
    // reads 0 degrees and a purely imaginary one about 89.99.
    if (re == 0.0) re = 1e-9;
    // Phases use 57.288, not 180/pi: stored curves were made with it.
    phase.values[static_cast<std::size_t>(k)] = static_cast<float>(std::atan2(im, re) * 57.288);
  }

  mls.nextSplSlot = l == 9 ? 0 : l + 1;
  mls.nextPhaseSlot = p == 9 ? 0 : p + 1;
  if (redrawDialog) redrawDialog();
}

}  // namespace balloon
