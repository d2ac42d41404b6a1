/*
 * Checks the balloon grid geometry: the two step codes and their row and column counts, the list
 * of unique directions with its poles and seam, the solid angle each direction covers, and how
 * plane-cut angles map to grid points. Most tests run over both grids, codes 0 and 1.
 */
#include "analysis/BalloonGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <utility>

namespace balloon {
namespace {

TEST(BalloonGrid, StepCodesGiveTheirGridsAndOtherCodesNone) {
  const auto five = GridForStep(0);
  ASSERT_TRUE(five);
  EXPECT_EQ(five->stepDeg, 5);
  // At step 5: 180/5 = 36 is the last row, 360/5 = 72 is the seam column, and the equator is row
  // 18.
  EXPECT_EQ(five->lastRow, 36);
  EXPECT_EQ(five->seamColumn, 72);
  EXPECT_EQ(five->EquatorRow(), 18);
  const auto ten = GridForStep(1);
  ASSERT_TRUE(ten);
  EXPECT_EQ(ten->stepDeg, 10);
  EXPECT_EQ(ten->lastRow, 18);
  EXPECT_EQ(ten->seamColumn, 36);
  EXPECT_EQ(ten->EquatorRow(), 9);
  for (int code : {-1, 2, 5, 10}) EXPECT_FALSE(GridForStep(code)) << code;
}

TEST(BalloonGrid, EveryDirectionAppearsOnceWithPolesAndSeamNotRepeated) {
  for (int code : {0, 1}) {
    const BalloonGrid grid = *GridForStep(code);
    const auto directions = UniqueDirections(grid);
    // Two poles plus every inner row without its 360° column.
    EXPECT_EQ(directions.size(), std::size_t((grid.lastRow - 1) * grid.seamColumn + 2));
    std::set<std::pair<int, int>> seen;
    for (const GridDirection& d : directions) {
      EXPECT_LT(d.h, grid.seamColumn);
      if (d.v == 0 || d.v == grid.lastRow) {
        // Each pole keeps only column 0.
        EXPECT_EQ(d.h, 0);
      }
      // insert returns false in .second for a repeated (v, h), so any duplicate fails here.
      EXPECT_TRUE(seen.insert({d.v, d.h}).second);
      EXPECT_EQ(d.elevationDeg, 90 - d.v * grid.stepDeg);
      EXPECT_EQ(d.azimuthDeg, d.h * grid.stepDeg);
    }
  }
}

TEST(BalloonGrid, SolidAnglesAreCapsAndBandsThatTileTheSphere) {
  for (int code : {0, 1}) {
    const BalloonGrid grid = *GridForStep(code);
    const long double s = grid.stepDeg * std::numbers::pi_v<long double> / 180;
    const long double pi = std::numbers::pi_v<long double>;
    long double total = 0;
    for (const GridDirection& d : UniqueDirections(grid)) {
      total += d.solidAngle;
      long double expected;
      if (d.v == 0 || d.v == grid.lastRow) {
        // A pole's cap reaches half a step from the pole.
        expected = 2 * pi * (1 - std::cos(s / 2));
      } else {
        // ∫ cos(e) de over the band, times the column's share of the full turn.
        const long double e = d.elevationDeg * pi / 180;
        // For example, at the equator with step 10 this is (2π/36)·2·sin(5°).
        expected = (2 * pi / grid.seamColumn) * 2 * std::cos(e) * std::sin(s / 2);
      }
      EXPECT_NEAR(d.solidAngle, double(expected), 1e-12) << d.v << "," << d.h;
    }
    // Caps and bands together must add up to the whole sphere, 4π.
    EXPECT_NEAR(double(total), double(4 * pi), 1e-9);
  }
}

struct CutCase {
  int step;
  Plane plane;
  int angle;
  int v, h;
};

TEST(BalloonGrid, PlaneCutsFindTheGridPointOfEachAngle) {
  // Rows count down from +90°, so vertical 30 at step 5 is row (90 − 30)/5 = 12. Horizontal −30
  // wraps to column (360 − 30)/5 = 66. Vertical angles past ±90 land in the back column, so 150 is
  // row 12, column 36.
  const CutCase cases[] = {
      {0, Plane::kHorizontal, 0, 18, 0},     {0, Plane::kHorizontal, 30, 18, 6},
      {0, Plane::kHorizontal, -30, 18, 66},  {0, Plane::kHorizontal, 180, 18, 36},
      {0, Plane::kHorizontal, -180, 18, 36}, {0, Plane::kVertical, 30, 12, 0},
      {0, Plane::kVertical, -30, 24, 0},     {0, Plane::kVertical, 90, 0, 0},
      {0, Plane::kVertical, -90, 36, 0},     {0, Plane::kVertical, 150, 12, 36},
      {0, Plane::kVertical, -150, 24, 36},   {0, Plane::kVertical, 180, 18, 36},
      {1, Plane::kHorizontal, -30, 9, 33},   {1, Plane::kVertical, 150, 6, 18},
      {1, Plane::kVertical, -100, 17, 18},
  };
  for (const CutCase& c : cases) {
    const auto cut = PlaneCut(*GridForStep(c.step), c.plane);
    const int s = c.step == 0 ? 5 : 10;
    // Both −180 and 180 are listed, so a cut has 360/s + 1 points.
    ASSERT_EQ(cut.size(), std::size_t(360 / s + 1));
    EXPECT_EQ(cut.front().angleDeg, -180);
    EXPECT_EQ(cut.back().angleDeg, 180);
    // An angle's index in the cut is (angle + 180)/s; for example, 30 at step 5 is index 42.
    const PlanePoint& p = cut[std::size_t((c.angle + 180) / s)];
    EXPECT_EQ(p.angleDeg, c.angle);
    EXPECT_EQ(p.v, c.v) << PlaneName(c.plane) << " " << c.angle;
    EXPECT_EQ(p.h, c.h) << PlaneName(c.plane) << " " << c.angle;
  }
}

}  // namespace
}  // namespace balloon
