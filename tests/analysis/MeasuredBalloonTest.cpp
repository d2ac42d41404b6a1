/*
 * Tests how a BalloonMatrix is opened as a MeasuredBalloon: step codes and frequency selections
 * that are refused, and how stored complex values read as SPL and phase. Further tests cover the
 * band that ends below half the capture rate and can be narrowed with NarrowBand, the horizontal
 * mirror, and nearest-frequency lookup on the log axis.
 */
#include "analysis/MeasuredBalloon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace balloon {
namespace {

TEST(MeasuredBalloon, RefusesUnknownStepCodesAndAxisSelections) {
  BalloonMatrix matrix;
  const auto badStep = OpenMeasuredBalloon(matrix, 2, 3, 6);
  EXPECT_FALSE(badStep.balloon);
  EXPECT_NE(badStep.error.find("grid step"), std::string::npos) << badStep.error;
  // A start of 1000 Hz above an end of 500 Hz is refused, with the error text naming the frequency
  // range.
  const auto badAxis = OpenMeasuredBalloon(matrix, 0, 9, 0);  // 1000 Hz .. 500 Hz
  EXPECT_FALSE(badAxis.balloon);
  EXPECT_NE(badAxis.error.find("frequency range"), std::string::npos) << badAxis.error;
  EXPECT_TRUE(OpenMeasuredBalloon(matrix, 1, 0, 7).balloon);
}

TEST(MeasuredBalloon, LevelsAreReadTheStationsWayAndPhasesInTrueDegrees) {
  BalloonMatrix matrix;
  // A magnitude of 1 reads as 90 dB, so levels are 20·log10|z| + 90.
  matrix.SetValue(5, 6, 7, {0.0f, 1.0f});                            // 90 dB, 90°
  matrix.SetValue(5, 6, 8, {-0.5f, 0.0f});                           // 84 dB, 180°
  matrix.SetValue(5, 6, 9, {std::numeric_limits<float>::quiet_NaN(), 0.0f});
  matrix.SetValue(5, 6, 10, {1.0f, 1.0f});                           // 45°
  const MeasuredBalloon balloon = *OpenMeasuredBalloon(matrix, 0, 3, 6).balloon;
  // Power is floored at 1e-13, so an empty point reads 10·log10(1e-13) + 90 = −130 + 90 = −40 dB
  // instead of minus infinity.
  EXPECT_NEAR(balloon.SplDb(0, 0, 0), -40.0, 1e-9);  // an empty point: 10·log10(1e-13) + 90
  EXPECT_NEAR(balloon.SplDb(5, 6, 7), 90.0, 1e-6);
  EXPECT_DOUBLE_EQ(balloon.PhaseDeg(5, 6, 7), 90.0);
  EXPECT_NEAR(balloon.SplDb(5, 6, 8), 90 + 20 * std::log10(0.5), 1e-6);
  EXPECT_DOUBLE_EQ(balloon.PhaseDeg(5, 6, 8), 180.0);
  EXPECT_DOUBLE_EQ(balloon.PhaseDeg(5, 6, 10), 45.0);
  // A NaN value reads as a NaN level, not as a floored one.
  EXPECT_TRUE(std::isnan(balloon.SplDb(5, 6, 9)));
}

TEST(MeasuredBalloon, TheBandEndsBelowHalfTheRateAndNeverMeasuredValuesAreNotMeasurements) {
  BalloonMatrix matrix;
  matrix.SetValue(5, 6, 7, {0.5f, 0.0f});
  matrix.SetValue(5, 6, 749, {0.5f, 0.0f});  // above 24 kHz: outside what 48 kHz can hold
  MeasuredBalloon balloon = *OpenMeasuredBalloon(matrix, 0, 3, 6, 48'000).balloon;  // 10 Hz .. 50 kHz
  const auto& f = balloon.Frequencies();
  ASSERT_GT(balloon.BandEnd(), 600);
  ASSERT_LT(balloon.BandEnd(), 750);
  EXPECT_LT(f[std::size_t(balloon.BandEnd() - 1)], 24'000.0f);
  // BandEnd is the first frequency index at or above 24 kHz, half the 48 kHz rate.
  EXPECT_GE(f[std::size_t(balloon.BandEnd())], 24'000.0f);
  EXPECT_EQ(balloon.BandBegin(), 0);
  EXPECT_TRUE(balloon.Measured(5, 6, 7));
  // Zero counts as never measured, and so does any value outside the band.
  EXPECT_FALSE(balloon.Measured(5, 6, 8));    // zero: never measured
  EXPECT_FALSE(balloon.Measured(5, 6, 749));  // beyond the band
  EXPECT_TRUE(balloon.DirectionMeasured(5, 6));
  EXPECT_FALSE(balloon.DirectionMeasured(5, 7));

  // An empty string means the narrowing was accepted. The band then starts at the first frequency
  // at or above 100 Hz and ends at or below 1000 Hz.
  EXPECT_EQ(balloon.NarrowBand(100, 1000), "");
  EXPECT_GE(f[std::size_t(balloon.BandBegin())], 100.0f);
  EXPECT_LT(f[std::size_t(balloon.BandBegin() - 1)], 100.0f);
  EXPECT_LE(f[std::size_t(balloon.BandEnd() - 1)], 1000.0f);
  EXPECT_FALSE(balloon.Measured(5, 6, 7));  // 10.4 Hz is now outside
  // A range outside the current band is refused with a message, and the band is left unchanged.
  EXPECT_NE(balloon.NarrowBand(30'000, 40'000), "");
  EXPECT_LE(f[std::size_t(balloon.BandEnd() - 1)], 1000.0f);  // a refused narrowing changes nothing

  // 1000 Hz .. 100 kHz measured at 1 kHz holds nothing at all.
  EXPECT_FALSE(OpenMeasuredBalloon(matrix, 0, 9, 7, 1000).balloon);
}

TEST(MeasuredBalloon, TheMirrorReadsTheOtherSideOfTheHorizontalPlane) {
  BalloonMatrix matrix;
  // On the 5° grid, row 18 is tilt 0 and column 6 is 30°.
  matrix.SetValue(18, 6, 7, {0.5f, 0.0f});  // 5° grid: 30°
  MeasuredBalloon balloon = *OpenMeasuredBalloon(matrix, 0, 3, 6).balloon;
  balloon.SetMirrorHorizontal(true);
  // Mirroring swaps the two sides: column 66 (330°) reads the value stored at 30°, and 30° reads
  // what 330° holds, which is zero.
  EXPECT_EQ(balloon.Value(18, 66, 7), (std::complex<float>{0.5f, 0.0f}));  // 330° = -30°
  EXPECT_EQ(balloon.Value(18, 6, 7), (std::complex<float>{0.0f, 0.0f}));
  EXPECT_TRUE(balloon.Measured(18, 66, 7));
}

TEST(MeasuredBalloon, NearestIndexPicksTheClosestPointOnTheLogScale) {
  BalloonMatrix matrix;
  const MeasuredBalloon balloon = *OpenMeasuredBalloon(matrix, 0, 3, 6).balloon;
  const auto& f = balloon.Frequencies();
  // Frequencies beyond the axis clamp to its ends, and NaN maps to index 0.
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
