/*
 * Checks the 750-point logarithmic frequency axis built from a pair of range entries, its refusal
 * of pairs that give no range, and the balloon's grid and matrix arithmetic: angle to index
 * mapping, matrix size and the level shown for an empty point.
 */
#include "model/FrequencyAxis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/BalloonMatrix.h"
#include "model/Grid.h"

namespace balloon {
namespace {

TEST(FrequencyAxis, BuiltInRangeRunsFromOneStepAboveTenHzToExactlyFiftyKHz) {
  FrequencyAxis axis;
  ASSERT_TRUE(axis.Compute(3, 6));
  EXPECT_NEAR(axis[0], 10.114, 0.001);
  EXPECT_FLOAT_EQ(axis[749], 50'000.0f);
  // 750 points over log10(50 000 / 10) ≈ 3.699 decades gives 750 / 3.699 ≈ 202.76.
  EXPECT_NEAR(axis.Limits().PointsPerDecade(), 202.76, 0.01);
  // Reference by the closed form f_min × (f_max / f_min)^((i + 1) / 750), in long double.
  for (int i = 0; i < 750; i += 7) {
    const long double ref = 10.0L * std::pow(5000.0L, (i + 1) / 750.0L);
    EXPECT_NEAR(axis[i], static_cast<double>(ref), static_cast<double>(ref) * 1e-6) << i;
  }
}

TEST(FrequencyAxis, OneToFiveHundredHzHas277PointsPerDecade) {
  FrequencyAxis axis;
  ASSERT_TRUE(axis.Compute(0, 0));
  // log10(500 / 1) ≈ 2.699 decades, so 750 / 2.699 ≈ 277.88.
  EXPECT_NEAR(axis.Limits().PointsPerDecade(), 277.88, 0.01);
  EXPECT_FLOAT_EQ(axis[749], 500.0f);
}

TEST(FrequencyAxis, ExtraFromEntriesMeanFiveHundredAndThousandHz) {
  FrequencyAxis axis;
  ASSERT_TRUE(axis.Compute(9, 7));  // 1000 Hz .. 100 kHz
  EXPECT_NEAR(axis[0], 1000.0 * std::pow(100.0, 1.0 / 750), 0.01);
}

TEST(FrequencyAxis, RefusesPairsWithoutARangeAndKeepsThePreviousAxis) {
  FrequencyAxis axis;
  ASSERT_TRUE(axis.Compute(3, 6));
  const auto before = axis.Values();
  // These are pairs with both ends at one frequency (8,0 and 9,1), a falling range (9,0) or an
  // entry outside the tables. Each must leave the previous values in place.
  for (auto [from, to] : {std::pair{8, 0}, {9, 0}, {9, 1}, {-1, 6}, {3, 8}, {10, 7}}) {
    EXPECT_FALSE(axis.Compute(from, to)) << from << "," << to;
    EXPECT_EQ(axis.Values(), before);
  }
  EXPECT_TRUE(axis.Compute(8, 1));  // 500 Hz .. 1000 Hz is a range
}

TEST(BalloonGrid, AnglesMapToRowsAndColumnsForBothSteps) {
  // Rows count down from +90°, so tilt −30° on the 10° grid is row (90 + 30) / 10 = 12, and angle
  // 120° is column 120 / 10 = 12.
  EXPECT_EQ(Grid(kStep10).IndexOf(-30, 120), (GridIndex{12, 12}));
  EXPECT_EQ(Grid(kStep5).IndexOf(-30, 120), (GridIndex{24, 24}));
  EXPECT_EQ(Grid(kStep5).IndexOf(90, 0), (GridIndex{0, 0}));
  EXPECT_EQ(Grid(kStep5).IndexOf(-90, 360), (GridIndex{36, 72}));
  EXPECT_EQ(Grid(kStep10).IndexOf(-90, 360), (GridIndex{18, 36}));
  EXPECT_EQ(BalloonMatrix::Offset(1, 1), 112'480u + 1'520u);
  EXPECT_EQ(kMatrixBytes, 16'647'072u);
}

TEST(BalloonGrid, EmptyPointShowsMinus130Db) {
  BalloonMatrix matrix;
  EXPECT_NEAR(matrix.ShownLevel(0, 0, 0), -130.0, 1e-9);
}

}  // namespace
}  // namespace balloon
