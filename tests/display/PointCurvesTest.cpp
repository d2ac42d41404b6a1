#include "display/PointCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace balloon {
namespace {

struct Curves {
  std::unique_ptr<MeasurementStores> stores = std::make_unique<MeasurementStores>();
  MlsSettings mls;
};

TEST(PointCurves, LevelAndPhaseOfThreeTimesTheStoredValue) {
  Curves c;
  struct Case {
    float re, im;
  } values[] = {{0, 0}, {0, 0.5f}, {0.1f, -0.1f}, {-1, 0}, {2e-3f, 1e-3f}};
  for (int k = 0; k < 5; ++k) c.stores->matrix.SetValue(4, 9, k, {values[k].re, values[k].im});
  SendPointCurvesToDialog(*c.stores, {4, 9}, c.mls);
  const auto level = c.stores->CurveSlot(0);
  const auto phase = c.stores->CurveSlot(10);
  for (int k = 0; k < 5; ++k) {
    const long double re = 3.0L * values[k].re, im = 3.0L * values[k].im;
    const long double wantLevel = 10 * std::log10(re * re + im * im + 1e-13L);
    // An exact zero real part is read as 1e-9; degrees use 57.288.
    const long double wantPhase = std::atan2(im, re == 0 ? 1e-9L : re) * 57.288L;
    EXPECT_NEAR(level[k], wantLevel, 1e-4) << k;
    EXPECT_NEAR(phase[k], wantPhase, 1e-3) << k;
  }
  EXPECT_NEAR(level[0], -130, 1e-4);
  EXPECT_EQ(phase[0], 0);
  EXPECT_NEAR(phase[1], 89.988, 1e-3);  // not 90: 57.288 is not 180/pi
  EXPECT_NEAR(phase[3], 179.98, 0.01);
  // The rest of the curve comes from the empty point.
  EXPECT_NEAR(level[749], -130, 1e-4);
}

TEST(PointCurves, TenCallsFillTheSlotsInRotationAndTheEleventhOverwritesTheFirst) {
  Curves c;
  int redraws = 0;
  for (int call = 0; call < 11; ++call) {
    c.stores->matrix.SetValue(0, 0, 0, {static_cast<float>(call + 1), 0});
    SendPointCurvesToDialog(*c.stores, {0, 0}, c.mls, [&] { ++redraws; });
    if (call == 9) {
      EXPECT_EQ(c.mls.nextSplSlot, 0);
      EXPECT_EQ(c.mls.nextPhaseSlot, 0);
      for (int i = 0; i < 10; ++i) {
        const auto level = c.stores->CurveSlot(i);
        const auto phase = c.stores->CurveSlot(10 + i);
        const CurveColour& lc = kCurveColourTable[static_cast<std::size_t>(i)];
        const CurveColour& pc = kCurveColourTable[static_cast<std::size_t>((i + 1) % 10)];
        EXPECT_EQ(level[kSlotShown], 1.0f);
        EXPECT_EQ(phase[kSlotShown], 1.0f);
        EXPECT_EQ((std::array{level[kSlotRed], level[kSlotGreen], level[kSlotBlue]}),
                  (std::array<float, 3>{float(lc.red), float(lc.green), float(lc.blue)}))
            << "level slot " << i;
        EXPECT_EQ((std::array{phase[kSlotRed], phase[kSlotGreen], phase[kSlotBlue]}),
                  (std::array<float, 3>{float(pc.red), float(pc.green), float(pc.blue)}))
            << "phase slot " << i;
        EXPECT_EQ(level[kSlotPenWidth], 2.0f);
        EXPECT_EQ(phase[kSlotPenWidth], 1.0f);
        EXPECT_EQ(level[kSlotPenStyle], 1.0f);
        EXPECT_EQ(phase[kSlotPenStyle], 1.0f);
        EXPECT_NEAR(level[0], 20 * std::log10(3.0L * (i + 1)), 1e-4);
      }
    }
  }
  EXPECT_EQ(redraws, 11);
  EXPECT_NEAR(c.stores->CurveSlot(0)[0], 20 * std::log10(33.0L), 1e-4);
  EXPECT_NEAR(c.stores->CurveSlot(1)[0], 20 * std::log10(6.0L), 1e-4);
}

TEST(PointCurves, CursorsOutsideTheTenSlotsStartAgainAtZero) {
  Curves c;
  c.mls.nextSplSlot = 12;
  c.mls.nextPhaseSlot = -3;
  SendPointCurvesToDialog(*c.stores, {0, 0}, c.mls);
  EXPECT_EQ(c.stores->CurveSlot(0)[kSlotShown], 1.0f);
  EXPECT_EQ(c.stores->CurveSlot(10)[kSlotShown], 1.0f);
  EXPECT_EQ(c.mls.nextSplSlot, 1);
  EXPECT_EQ(c.mls.nextPhaseSlot, 1);
  // Nothing beyond the twenty curve slots was touched.
  EXPECT_EQ(c.stores->CurveSlot(22)[kTimeSlotShown], 0.0f);
}

}  // namespace
}  // namespace balloon
