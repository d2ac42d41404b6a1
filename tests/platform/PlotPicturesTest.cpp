/*
 * Draws polar maps and writes directivity pictures from balloons built in memory, then checks the
 * pictures' pixels and the chosen frequencies. A `Piston` is filled from a closed-form piston
 * response and opened like a measurement, and its map is read back through the same plot rectangle
 * and frequency scale the drawing uses. A balloon of NaN, infinite and huge values must still
 * export every file. Default polar frequencies are checked against a wide and a narrow frequency
 * range.
 */
#include "platform/DirectivityPictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/PlotAxes.h"
#include "support/ClosedFormBalloons.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

// The axis is computed before the fill because the fill reads it; 0.1 is the radius the ka = 5
// frequency below is derived from.
struct Piston {
  Piston() {
    axis.Compute(3, 6);
    test::FillPistonBalloon(matrix, kStep5, axis, 0.1);
    opened = OpenMeasuredBalloon(matrix, kStep5, 3, 6);
  }
  BalloonMatrix matrix;
  FrequencyAxis axis;
  BalloonOpening opened;
};

// Maps +180° to the plot's top, 0° to its middle and -180° to its bottom; with a height of 360,
// angle 0 gives top + 180 and angle 150 gives top + 15.
int RowOfAngle(const QRect& plot, double angle) {
  return plot.top() + int(std::lround((180 - angle) / 360 * plot.height()));
}

TEST(PolarMapPicture, ColoursFollowTheLevelAndTheSixDbContourSitsAtTheHalfPressureAngle) {
  Piston piston;
  PlotOptions options;  // 20 Hz .. 20 kHz, 30 dB
  const QImage image = DrawPolarMap(MakePolarMap(*piston.opened.balloon, Plane::kHorizontal), "piston", options);
  const QRect plot = PolarMapPlotArea(image.size());
  const FrequencyScale scale{20, 20'000, double(plot.left()), double(plot.width())};

  // On axis the map shows the top colour; behind the baffle at 10 kHz, the bottom one.
  EXPECT_EQ(image.pixelColor(int(scale.X(100)), RowOfAngle(plot, 0)), LevelColour(1.0));
  EXPECT_EQ(image.pixelColor(int(scale.X(10'000)), RowOfAngle(plot, 150)), LevelColour(0.0));

  // At ka = 5 the piston is 6 dB down at asin(2.2151 / 5) = 26.3°: the bold black contour.
  const double hz = 5 * test::kSpeedOfSound / (2 * std::numbers::pi * 0.1);
  // The frequency where ka = 5, f = 5c / (2π · 0.1), rounded to a pixel column of the map.
  const int x = int(std::lround(scale.X(hz)));
  int firstBlack = -1;
  // Walks upward from the 0° row, toward larger angles, and stops at the first near-black pixel,
  // which is taken as the contour.
  for (int y = RowOfAngle(plot, 0); y > plot.top(); --y) {
    const QColor c = image.pixelColor(x, y);
    if (c.red() < 40 && c.green() < 40 && c.blue() < 40) {
      firstBlack = y;
      break;
    }
  }
  ASSERT_GE(firstBlack, 0);
  // Inverts RowOfAngle: a contour found 0.4262 of the height below the top gives 180 - 153.4 =
  // 26.6°.
  const double angle = 180 - double(firstBlack - plot.top()) / plot.height() * 360;
  EXPECT_NEAR(angle, std::asin(2.2151 / 5) * 180 / std::numbers::pi, 2.0);
}

TEST(DirectivityPictures, BalloonOfNonFiniteValuesStillGivesEveryFile) {
  BalloonMatrix matrix;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  test::FillBalloon(matrix, kStep10, [&](int tilt, int horizontal, int k) -> std::complex<double> {
    // The sum of the indices modulo 3 cycles the values, so NaN, infinite and 1e30 entries sit
    // next to each other throughout the balloon.
    if ((tilt + horizontal + k) % 3 == 0) return {nan, 0};
    if ((tilt + horizontal + k) % 3 == 1) return {inf, -inf};
    return 1e30;
  });
  const auto opened = OpenMeasuredBalloon(matrix, kStep10, 3, 6);
  test::TempDir dir;
  PlotOptions options;
  const ExportResult result = WriteDirectivityPictures(
      *opened.balloon, dir.path().string(), "", "odd", DefaultPolarFrequencies(*opened.balloon, options),
      options);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.written.size(), 5u);
}

TEST(DirectivityPictures, DefaultPolarFrequenciesStayInsideThePlottedRange) {
  BalloonMatrix matrix;
  PlotOptions options;
  const auto wide = OpenMeasuredBalloon(matrix, kStep5, 3, 6);  // 10 Hz .. 50 kHz
  std::vector<double> hz;
  for (int k : DefaultPolarFrequencies(*wide.balloon, options)) hz.push_back(wide.balloon->Frequencies()[std::size_t(k)]);
  // Six default frequencies, from about 500 Hz to about 16 kHz, for a balloon that spans 10 Hz to
  // 50 kHz.
  ASSERT_EQ(hz.size(), 6u);
  EXPECT_NEAR(hz.front(), 500, 10);
  EXPECT_NEAR(hz.back(), 16'000, 200);
  const auto narrow = OpenMeasuredBalloon(matrix, kStep5, 0, 0);  // 1 Hz .. 500 Hz
  // The narrow balloon tops out at 500 Hz, so every chosen frequency must lie within 20 to 500 Hz.
  for (int k : DefaultPolarFrequencies(*narrow.balloon, options)) {
    EXPECT_GE(narrow.balloon->Frequencies()[std::size_t(k)], 20.0f);
    EXPECT_LE(narrow.balloon->Frequencies()[std::size_t(k)], 500.0f);
  }
}

}  // namespace
}  // namespace balloon
