#pragma once
// A balloon in memory, the display grids, settings and a recording canvas: what every
// view test draws with.

#include <cmath>
#include <memory>

#include "display/BalloonViews.h"
#include "model/BalloonMatrix.h"
#include "model/Settings.h"
#include "support/Doubles.h"

namespace balloon::test {

struct ViewFixture {
  ViewFixture() {
    // All three view angles 0: the model's y axis points up, its z axis at the viewer.
    display.viewAngles = {360, 360, 90};
  }
  ViewContext Context() { return {canvas, *views, *matrix, display}; }

  /// Sets every used value of row v, column h to a level of `level` dB relative to 90 dB.
  void SetLevel(int v, int h, double level);

  std::unique_ptr<BalloonMatrix> matrix = std::make_unique<BalloonMatrix>();
  std::unique_ptr<BalloonViews> views = std::make_unique<BalloonViews>();
  DisplaySettings display;
  RecordingCanvas canvas;
};

inline void ViewFixture::SetLevel(int v, int h, double level) {
  const float magnitude = static_cast<float>(std::pow(10.0L, level / 20.0L));
  for (int k = 0; k < kUsedValuesPerPoint; ++k) matrix->SetValue(v, h, k, {magnitude, 0.0f});
}

/// The centre of a recorded rectangle.
inline Point Centre(const RecordingCanvas::Rect& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace balloon::test
