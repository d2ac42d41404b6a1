#include "analysis/MeasuredBalloon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace balloon {
namespace {

TEST(MeasuredBalloon, RefusesUnknownStepCodesAndAxisSelections) {
  BalloonMatrix matrix;
  const auto badStep = OpenMeasuredBalloon(matrix, 2, 3, 6);
  EXPECT_FALSE(badStep.balloon);
  EXPECT_NE(badStep.error.find("grid step"), std::string::npos) << badStep.error;
  const auto badAxis = OpenMeasuredBalloon(matrix, 0, 9, 0);  // 1000 Hz .. 500 Hz
  EXPECT_FALSE(badAxis.balloon);
  EXPECT_NE(badAxis.error.find("frequency range"), std::string::npos) << badAxis.error;
  EXPECT_TRUE(OpenMeasuredBalloon(matrix, 1, 0, 7).balloon);
}

TEST(MeasuredBalloon, LevelsAndPhasesAreReadTheStationsWay) {
  BalloonMatrix matrix;
  matrix.SetValue(5, 6, 7, {0.0f, 1.0f});                            // 90 dB, re = 0
  matrix.SetValue(5, 6, 8, {-0.5f, 0.0f});                           // 84 dB, 180°
  matrix.SetValue(5, 6, 9, {std::numeric_limits<float>::quiet_NaN(), 0.0f});
  const MeasuredBalloon balloon = *OpenMeasuredBalloon(matrix, 0, 3, 6).balloon;
  EXPECT_NEAR(balloon.SplDb(0, 0, 0), -40.0, 1e-9);  // an empty point: 10·log10(1e-13) + 90
  EXPECT_NEAR(balloon.SplDb(5, 6, 7), 90.0, 1e-6);
  // re = 0 counts as 1e-9: atan2 gives just under π/2, times 57.288.
  EXPECT_NEAR(balloon.PhaseDeg(5, 6, 7), std::atan2(1.0, 1e-9) * 57.288, 1e-9);
  EXPECT_NEAR(balloon.PhaseDeg(5, 6, 7), 89.99, 0.01);
  EXPECT_NEAR(balloon.SplDb(5, 6, 8), 90 + 20 * std::log10(0.5), 1e-6);
  EXPECT_NEAR(balloon.PhaseDeg(5, 6, 8), std::numbers::pi * 57.288, 1e-6);
  EXPECT_TRUE(std::isnan(balloon.SplDb(5, 6, 9)));
}

TEST(MeasuredBalloon, NearestIndexPicksTheClosestPointOnTheLogScale) {
  BalloonMatrix matrix;
  const MeasuredBalloon balloon = *OpenMeasuredBalloon(matrix, 0, 3, 6).balloon;
  const auto& f = balloon.Frequencies();
  EXPECT_EQ(balloon.NearestIndex(1.0), 0);
  EXPECT_EQ(balloon.NearestIndex(1e6), 749);
  EXPECT_EQ(balloon.NearestIndex(std::nan("")), 0);
  EXPECT_EQ(balloon.NearestIndex(f[400]), 400);
  // Just either side of the geometric mean of two neighbours.
  const double middle = std::sqrt(double(f[400]) * f[401]);
  EXPECT_EQ(balloon.NearestIndex(middle * 0.9999), 400);
  EXPECT_EQ(balloon.NearestIndex(middle * 1.0001), 401);
}

}  // namespace
}  // namespace balloon
