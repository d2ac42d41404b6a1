// A balloon read from a foreign or damaged file may hold any float. Every view must draw
// it without undefined behaviour (run under the sanitizers) and keep every pixel position
// inside int range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/ColumnView.h"
#include "display/PointCurves.h"
#include "display/PointView.h"
#include "display/SurfaceView.h"
#include "ViewFixture.h"

namespace balloon {
namespace {

TEST(DamagedBalloon, NaNInfinitiesAndHugeValuesDrawSafely) {
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3.4e38f,
                            -3.4e38f, 1e-45f, 0.0f, 1e10f};
  test::ViewFixture f;
  std::span<float> all = f.matrix->All();
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = specials[(i / 2 + i / 1520) % 8];
  for (int angles : {0, 1}) {
    f.display.viewAngles = angles ? ViewAngleSettings{200, 700, 3} : ViewAngleSettings{360, 360, 90};
    for (DisplayMode mode : {kMeasurementMode, kRawMode, kCoarseMode, kFineMode, kTestMode}) {
      for (GridStep step : {kStep5, kStep10}) {
        f.display.displayMode = mode;
        f.display.angleStep = step;
        DrawSurfaceView(f.Context(), 7);
        DrawColumnView(f.Context(), 3, 40);
        DrawPointView(f.Context(), false, {}, false, 0);
        DrawRepairView(f.Context(), false, {1, 1}, {36, 72}, 749);
      }
    }
  }
  ASSERT_GT(f.canvas.rects.size(), 1000u);
  for (const auto& r : f.canvas.rects) {
    EXPECT_LE(std::abs(r.left), (1 << 20) + 8);
    EXPECT_LE(std::abs(r.top), (1 << 20) + 8);
  }
  for (const auto& p : f.views->shapeGrid[5]) EXPECT_TRUE(std::isfinite(p.radius));

  auto stores = std::make_unique<MeasurementStores>();
  std::copy(all.begin(), all.end(), stores->matrix.All().begin());
  MlsSettings mls;
  SendPointCurvesToDialog(*stores, {0, 0}, mls);
  EXPECT_EQ(mls.nextSplSlot, 1);
}

}  // namespace
}  // namespace balloon
