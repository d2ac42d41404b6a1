#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/Contours.h"
#include "analysis/PolarMap.h"
#include "support/ClosedFormBalloons.h"

namespace balloon {
namespace {

TEST(PolarMap, LevelsAreRelativeToTheFrontAtEachFrequency) {
  BalloonMatrix matrix;
  FrequencyAxis axis;
  axis.Compute(3, 6);
  test::FillPistonBalloon(matrix, kStep10, axis, 0.1, 95.0);
  const auto opened = OpenMeasuredBalloon(matrix, kStep10, 3, 6);
  for (Plane plane : {Plane::kHorizontal, Plane::kVertical}) {
    const PolarMap map = MakePolarMap(*opened.balloon, plane);
    ASSERT_EQ(map.Rows(), 37);
    EXPECT_EQ(map.anglesDeg.front(), -180);
    EXPECT_EQ(map.anglesDeg[18], 0);
    for (int k = 0; k < 750; k += 50) {
      EXPECT_NEAR(map.At(18, k), 0.0f, 1e-4);
      const double ka = 2 * std::numbers::pi * axis[k] / test::kSpeedOfSound * 0.1;
      // 30° off axis, by the closed form: 20·log10|2·J1(x)/x|, x = ka·sin 30°.
      const double expected = 20 * std::log10(std::abs(test::PistonPattern(ka, std::cos(std::numbers::pi / 6))));
      if (expected > -60) {
        EXPECT_NEAR(map.At(18 + 3, k), expected, 1e-3) << k;
      }
      EXPECT_NEAR(map.At(18 - 3, k), map.At(18 + 3, k), 1e-4);
    }
  }
}

TEST(Contours, ARampGivesStraightLinesWhereItCrossesEachLevel) {
  // 4 rows × 7 columns falling 1.5 dB per column: −3 at x = 2, −6 at x = 4.
  std::vector<float> field;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 7; ++c) field.push_back(float(-1.5 * c));
  const double levels[] = {-3, -6, -20};
  const auto segments = ContourSegments(field, 4, 7, levels);
  ASSERT_EQ(segments.size(), 6u);  // one per row of cells and level that crosses
  for (const ContourSegment& s : segments) {
    EXPECT_NE(s.level, -20);
    const double x = s.level == -3 ? 2.0 : 4.0;
    EXPECT_NEAR(s.x1, x, 1e-9);
    EXPECT_NEAR(s.x2, x, 1e-9);
    EXPECT_NEAR(std::abs(s.y2 - s.y1), 1.0, 1e-9);
  }
}

TEST(Contours, SaddleFollowsTheCentreAndNaNCellsAreSkipped) {
  // High corners top-left and bottom-right; centre mean 0.5 ≥ 0 joins them.
  const float saddle[] = {2, -1, -1, 2};  // row-major 2 × 2
  const double zero[] = {0};
  const auto joined = ContourSegments(saddle, 2, 2, zero);
  ASSERT_EQ(joined.size(), 2u);
  // Each segment cuts off one low corner: (1, 0) or (0, 1).
  for (const ContourSegment& s : joined) {
    const double cx = (s.x1 + s.x2) / 2, cy = (s.y1 + s.y2) / 2;
    EXPECT_TRUE((cx > 0.5 && cy < 0.5) || (cx < 0.5 && cy > 0.5)) << cx << "," << cy;
  }
  const double high[] = {1};  // centre mean 0.5 < 1: the high corners stand alone
  for (const ContourSegment& s : ContourSegments(saddle, 2, 2, high)) {
    const double cx = (s.x1 + s.x2) / 2, cy = (s.y1 + s.y2) / 2;
    EXPECT_TRUE((cx < 0.5 && cy < 0.5) || (cx > 0.5 && cy > 0.5)) << cx << "," << cy;
  }
  const float withNan[] = {2, std::nanf(""), -1, 2};
  EXPECT_TRUE(ContourSegments(withNan, 2, 2, zero).empty());
}

}  // namespace
}  // namespace balloon
