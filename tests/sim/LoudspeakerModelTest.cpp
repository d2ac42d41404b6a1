#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "sim/LoudspeakerModel.h"
#include "sim/SimulatedAcoustics.h"

namespace balloon {
namespace {

double Db(std::complex<double> value) { return 20.0 * std::log10(std::abs(value)); }

// 2·J1(x)/x from its power series, in long double.
long double PistonSeries(long double x) {
  long double sum = 0, term = 1;  // m = 0: 1 / (0! 1!)
  for (int m = 0; m < 60; ++m) {
    sum += term;
    term *= -(x / 2) * (x / 2) / ((m + 1.0L) * (m + 2.0L));
  }
  return sum;
}

TEST(LoudspeakerModelTest, PistonDirectivityMatchesTheBesselSeries) {
  for (double x : {0.0, 1e-7, 0.5, 2.0, 3.8317059702, 5.0, 9.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(PistonDirectivity(x), static_cast<double>(PistonSeries(x)), 1e-12);
  }
}

// The simulated sound card reads the pattern from a table; between the entries, and far
// out where the woofer's argument reaches at 96 kHz, it must stay on the closed form.
TEST(LoudspeakerModelTest, PistonTableFollowsTheClosedForm) {
  PistonTable table;
  table.Cover(1.0);
  table.Cover(160.0);  // extended in a second step, as a wider angle needs it
  double worst = 0;
  for (double x = 0; x <= 160.0; x += 0.0123) {
    worst = std::max(worst, std::fabs(table(x) - PistonDirectivity(x)));
  }
  EXPECT_LT(worst, 1e-9);
  EXPECT_DOUBLE_EQ(table(0.0), 1.0);
}

// On axis the drivers' patterns are 1 and the crossover sums to an all-pass, so only the
// closed box's second-order high-pass shapes the level.
TEST(LoudspeakerModelTest, OnAxisLevelIsTheBoxHighPassAlone) {
  const LoudspeakerModel model;
  const double fb = model.Parameters().boxCutoffHz;
  const double q = model.Parameters().boxQ;
  for (double hz : {20.0, 55.0, 200.0, 2'500.0, 8'000.0, 20'000.0}) {
    SCOPED_TRACE(hz);
    const long double x = hz / fb;
    const long double box = x * x / std::sqrt((1 - x * x) * (1 - x * x) + x * x / (q * q));
    EXPECT_NEAR(std::abs(model.Response(hz, 0, 0)), static_cast<double>(box), 1e-9);
  }
  EXPECT_NEAR(Db(model.Response(fb, 0, 0)), 20.0 * std::log10(q), 1e-9);
  EXPECT_EQ(model.Response(0.0, 0, 0), std::complex<double>(0.0, 0.0));
}

TEST(LoudspeakerModelTest, AnglesFollowTheTurntables) {
  const LoudspeakerModel model;
  for (double hz : {300.0, 2'500.0, 12'000.0}) {
    SCOPED_TRACE(hz);
    // Straight above or below the box, turning it horizontally changes nothing.
    for (double v : {90.0, -90.0}) {
      const auto pole = model.Response(hz, 0, v);
      for (double h : {45.0, 170.0, 300.0}) EXPECT_LT(std::abs(model.Response(hz, h, v) - pole), 1e-12);
    }
    // Left and right are mirror images once the drivers move to the other side of the
    // turntable's axis; a full turn is no turn.
    LoudspeakerParameters mirrored = model.Parameters();
    mirrored.wooferSideM = -mirrored.wooferSideM;
    mirrored.tweeterSideM = -mirrored.tweeterSideM;
    EXPECT_LT(std::abs(model.Response(hz, 40, 0) - LoudspeakerModel(mirrored).Response(hz, 320, 0)), 1e-12);
    EXPECT_LT(std::abs(model.Response(hz, 360, 0) - model.Response(hz, 0, 0)), 1e-12);
    // Tilting back by v shows the rear at 180 - v: the same far point reached two ways.
    EXPECT_LT(std::abs(model.Response(hz, 180, 30) - model.Response(hz, 0, 150)), 1e-9);
  }
}

TEST(LoudspeakerModelTest, TheTweeterOffTheCentreLineTellsRightFromLeft) {
  const LoudspeakerModel model;
  const auto& p = model.Parameters();
  // At 40 degrees to the box's right both drivers are nearer by 0.01·sin 40°, to its left
  // further by as much: the same levels, the right side leading in phase.
  for (double hz : {300.0, 2'500.0, 15'000.0}) {
    SCOPED_TRACE(hz);
    EXPECT_NEAR(Db(model.Response(hz, 40, 0)), Db(model.Response(hz, 320, 0)), 1e-9);
    const double k = 2.0 * std::numbers::pi * hz / p.speedOfSoundMps;
    const double lead = std::arg(model.Response(hz, 40, 0) / model.Response(hz, 320, 0));
    EXPECT_NEAR(std::remainder(lead - 2 * k * p.tweeterSideM * std::sin(40 * std::numbers::pi / 180),
                               2 * std::numbers::pi),
                0.0, 1e-9);
  }
}

TEST(LoudspeakerModelTest, DriversSpacedVerticallyCancelAboveTheAxisAtTheCrossover) {
  const LoudspeakerModel model;
  const auto& p = model.Parameters();
  const double k = 2.0 * std::numbers::pi * p.crossoverHz / p.speedOfSoundMps;
  // Half a wavelength between the two paths.
  const double v = std::asin(std::numbers::pi / (k * (p.tweeterHeightM - p.wooferHeightM))) * 180.0 / std::numbers::pi;
  const double vertical = Db(model.Response(p.crossoverHz, 0, v));
  const double horizontal = Db(model.Response(p.crossoverHz, v, 0));
  EXPECT_LT(vertical, horizontal - 8.0);
  EXPECT_NEAR(Db(model.Response(p.crossoverHz, 0, -v)), vertical, 1e-9);
}

TEST(LoudspeakerModelTest, BoxIsNearlyOmnidirectionalLowAndQuietBehindHigh) {
  const LoudspeakerModel model;
  const double rear = model.Parameters().rearAttenuationDb;
  EXPECT_GT(Db(model.Response(50, 180, 0)) - Db(model.Response(50, 0, 0)), -0.2);
  EXPECT_NEAR(Db(model.Response(15'000, 180, 0)) - Db(model.Response(15'000, 0, 0)), -rear, 0.1);
  // The tweeter's piston narrows its beam: 60 degrees off axis at 15 kHz is well down.
  EXPECT_LT(Db(model.Response(15'000, 60, 0)), Db(model.Response(15'000, 0, 0)) - 6.0);
}

}  // namespace
}  // namespace balloon
