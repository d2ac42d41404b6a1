/*
 * Checks SendPointCurvesToDialog, which turns one grid point's stored complex values into a level
 * curve and a phase curve. It writes them into twenty curve slots, levels in 0 to 9 and phases in
 * 10 to 19. The slots are chosen by cursors kept in MlsSettings, which advance one slot per call
 * and wrap after ten.
 */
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
  const auto level = c.stores->curves.Slot(0).values;
  const auto phase = c.stores->curves.Slot(10).values;
  for (int k = 0; k < 5; ++k) {
    const long double re = 3.0L * values[k].re, im = 3.0L * values[k].im;
    // The level is 10·log10 of the power of three times the value plus 1e-13. Well above that
    // floor, this equals the 20·log10 of the magnitude used further down.
    const long double wantLevel = 10 * std::log10(re * re + im * im + 1e-13L);
    // An exact zero real part is read as 1e-9; degrees use 57.288.
    const long double wantPhase = std::atan2(im, re == 0 ? 1e-9L : re) * 57.288L;
    EXPECT_NEAR(level[k], wantLevel, 1e-4) << k;
    EXPECT_NEAR(phase[k], wantPhase, 1e-3) << k;
  }
  // A zero value leaves only the 1e-13 floor, which gives exactly -130 dB.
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
        const CurveSlot& level = c.stores->curves.Slot(i);
        const CurveSlot& phase = c.stores->curves.Slot(10 + i);
        // Slot i's level curve takes table colour i, and its phase curve takes colour i + 1,
        // wrapping from 9 to 0.
        const CurveColour& lc = kCurveColourTable[static_cast<std::size_t>(i)];
        const CurveColour& pc = kCurveColourTable[static_cast<std::size_t>((i + 1) % 10)];
        // Level curves take the pen of entry 0 (width 2), phase curves that of entry 1.
        EXPECT_EQ(level.look, (SlotLook{true, {lc.red, lc.green, lc.blue, 2, 1}})) << "level slot " << i;
        EXPECT_EQ(phase.look, (SlotLook{true, {pc.red, pc.green, pc.blue, 1, 1}})) << "phase slot " << i;
        EXPECT_NEAR(level.values[0], 20 * std::log10(3.0L * (i + 1)), 1e-4);
      }
    }
  }
  EXPECT_EQ(redraws, 11);
  // The eleventh call wrote 3 × 11 = 33 into slot 0, while slot 1 still holds the second call's 3
  // × 2 = 6.
  EXPECT_NEAR(c.stores->curves.Slot(0).values[0], 20 * std::log10(33.0L), 1e-4);
  EXPECT_NEAR(c.stores->curves.Slot(1).values[0], 20 * std::log10(6.0L), 1e-4);
}

TEST(PointCurves, CursorsOutsideTheTenSlotsStartAgainAtZero) {
  Curves c;
  c.mls.nextSplSlot = 12;
  c.mls.nextPhaseSlot = -3;
  SendPointCurvesToDialog(*c.stores, {0, 0}, c.mls);
  EXPECT_TRUE(c.stores->curves.Slot(0).look.shown);
  EXPECT_TRUE(c.stores->curves.Slot(10).look.shown);
  // Both cursors fell back to slot 0, were written there, and then advanced to 1.
  EXPECT_EQ(c.mls.nextSplSlot, 1);
  EXPECT_EQ(c.mls.nextPhaseSlot, 1);
  // Nothing beyond the twenty curve slots was touched.
  EXPECT_FALSE(c.stores->curves.Slot(22).look.shown);
}

}  // namespace
}  // namespace balloon
