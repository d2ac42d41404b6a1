/*
 * Checks how a computed response curve is stored: the grid point its angles map to, the level and
 * phase slots, the complex matrix and the slot cursors. SetUp zeroes the matrix and fills the
 * response with a known ramp. Store puts the angles into the sequence state and calls
 * StoreResponseCurve, which reports the grid index and whether that index lies inside the matrix.
 * ClearSplCurves is checked for what it empties and what it leaves alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "mls/CurveStore.h"

namespace balloon {
namespace {

class MlsDialogStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fill(stores_->matrix.All().begin(), stores_->matrix.All().end(), 0.0f);
    // At k = 0 the level is 96 and the phase 45, so slot 0 must read 96 − 90 = 6 and slot 10 must
    // read 45.
    for (int k = 0; k < 750; ++k) stores_->spectrum.responseCurve[k] = {96.0f + 0.01f * k, 45.0f - 0.1f * k};
  }

  StoredPlace Store(int v, int h, GridStep step) {
    sequence.vertical = v;
    sequence.horizontal = h;
    return StoreResponseCurve(*stores_, settings, sequence, step);
  }

  // Each test makes its own stores: none depends on what another left.
  std::unique_ptr<MeasurementStores> stores_ = std::make_unique<MeasurementStores>();
  MlsSettings settings;
  MeasurementSequenceState sequence;
};
TEST_F(MlsDialogStoreTest, CurveGoesToTheGridPointOfTheAngles) {
  struct Case {
    int v, h;
    GridStep step;
    GridIndex grid;
    bool inMatrix;
  };
  // The expected indices follow (90 − V) / step and H / step: −20, 350 at step 10 gives 11, 35.
  // Row 36 and column 73 at step 5 fall outside the matrix, yet row 18, column 36 at step 10 lies
  // inside.
  const Case cases[] = {
      {-20, 350, kStep10, {11, 35}, true},  {-30, 120, kStep10, {12, 12}, true},
      {-30, 120, kStep5, {24, 24}, true},   {90, 0, kStep5, {0, 0}, true},
      {-85, 360, kStep5, {35, 72}, true},   {-90, 0, kStep5, {36, 0}, false},
      {0, 365, kStep5, {18, 73}, false},    {-90, 360, kStep10, {18, 36}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "V " << c.v << " H " << c.h << " step " << static_cast<int>(c.step));
    // SetUp runs again so that every case starts from a zeroed matrix. The settings are reset so
    // that the cursor puts each curve into slot 0.
    SetUp();
    settings = MlsSettings{};
    const StoredPlace place = Store(c.v, c.h, c.step);
    EXPECT_EQ(place.grid, c.grid);
    EXPECT_EQ(place.inMatrix, c.inMatrix);
    // The slots are written either way.
    EXPECT_EQ(stores_->curves.Slot(0).values[0], 6.0f);
    EXPECT_EQ(stores_->curves.Slot(10).values[0], 45.0f);
    double energy = 0;
    for (float x : stores_->matrix.All()) energy += double{x} * x;
    if (!c.inMatrix) {
      EXPECT_EQ(energy, 0.0);
      continue;
    }
    for (int k : {0, 400, 749}) {
      // 10^((S - 90)/20) at P / 57.288 radians.
      const long double level = stores_->spectrum.responseCurve[k].level, p = stores_->spectrum.responseCurve[k].phase;
      // At k = 0 this is 10^((96 − 90)/20) ≈ 1.995 at 45 / 57.288 radians.
      const long double a = std::pow(10.0L, (level - 90.0L) / 20);
      const auto value = stores_->matrix.Value(c.grid.v, c.grid.h, k);
      EXPECT_NEAR(value.real(), a * std::cos(p / 57.288L), 2e-6);
      EXPECT_NEAR(value.imag(), a * std::sin(p / 57.288L), 2e-6);
    }
    // Nothing else of the matrix was touched.
    const auto point = stores_->matrix.Point(c.grid.v, c.grid.h);
    double pointEnergy = 0;
    // Equal energy here and in the whole matrix means that every non-zero value lies at this one
    // point.
    for (int i = 0; i < 1500; ++i) pointEnergy += double{point[i]} * point[i];
    EXPECT_NEAR(energy, pointEnergy, 1e-9 * energy);
  }
}

TEST_F(MlsDialogStoreTest, TenCurvesRotateThroughTheSlotsInTheTableColours) {
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    const int slot = i % 10;
    EXPECT_EQ(settings.nextSplSlot, slot);
    Store(0, 0, kStep10);
    const SlotLook& level = stores_->curves.Slot(slot).look;
    const SlotLook& phase = stores_->curves.Slot(10 + slot).look;
    const CurveColour& lc = kCurveColourTable[slot];
    // The phase curve takes the colour of the next table entry, wrapping from 9 back to 0.
    const CurveColour& pc = kCurveColourTable[(slot + 1) % 10];
    // Entry 0's width and style for every level curve, entry 1's for every phase curve.
    EXPECT_EQ(level, (SlotLook{true, {lc.red, lc.green, lc.blue, 2, 1}}));
    EXPECT_EQ(phase, (SlotLook{true, {pc.red, pc.green, pc.blue, 1, 1}}));
  }
  // Eleven stores wrap the cursors once: the eleventh reused slot 0 and left both cursors at 1.
  EXPECT_EQ(settings.nextSplSlot, 1);
  EXPECT_EQ(settings.nextPhaseSlot, 1);

  // A cursor outside the ten slots (a damaged value) starts again at 0.
  settings.nextSplSlot = 42;
  settings.nextPhaseSlot = -1;
  Store(0, 0, kStep10);
  EXPECT_EQ(settings.nextSplSlot, 1);
  EXPECT_EQ(settings.nextPhaseSlot, 1);
}

TEST_F(MlsDialogStoreTest, ClearSplEmptiesTheTwentySlotsAndRewindsTheCursors) {
  for (int i = 0; i < 3; ++i) Store(0, 0, kStep10);
  // Slot 25 lies past the twenty cleared slots, so it must keep its value.
  stores_->curves.Slot(25).values[0] = 7.0f;  // the calibration curve is not the dialog's to clear
  ClearSplCurves(*stores_, settings);
  EXPECT_EQ(settings.nextSplSlot, 0);
  EXPECT_EQ(settings.nextPhaseSlot, 0);
  for (int s = 0; s < 20; ++s) {
    const CurveSlot& slot = stores_->curves.Slot(s);
    ASSERT_FALSE(slot.look.shown) << s;
    for (std::size_t k = 0; k < slot.values.size(); ++k) ASSERT_EQ(slot.values[k], 0.0f) << s << " " << k;
  }
  EXPECT_EQ(stores_->curves.Slot(25).values[0], 7.0f);
}

}  // namespace
}  // namespace balloon
