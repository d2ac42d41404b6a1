#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/Beamwidth.h"
#include "analysis/DirectivityIndex.h"
#include "analysis/DirectivitySummary.h"
#include "support/ClosedFormBalloons.h"

namespace balloon {
namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr double kRadius = 0.1;  // m

long double KaAt(const FrequencyAxis& axis, int k) {
  return 2 * kPi * axis[k] / test::kSpeedOfSound * kRadius;
}

// Directivity factor of a baffled piston, Q = (ka)² / (1 − J1(2ka)/ka).
long double PistonDi(long double ka) {
  return 10 * std::log10(ka * ka / (1 - std::cyl_bessel_j(1.0L, 2 * ka) / ka));
}

// The x where 2·J1(x)/x falls to one half (−6 dB), by bisection.
long double HalfPressureArgument() {
  long double lo = 1, hi = 3;
  for (int i = 0; i < 100; ++i) {
    const long double mid = (lo + hi) / 2;
    (2 * std::cyl_bessel_j(1.0L, mid) / mid > 0.5L ? lo : hi) = mid;
  }
  return lo;
}

struct PistonFixture {
  explicit PistonFixture(GridStep step) {
    axis.Compute(3, 6);  // 10 Hz .. 50 kHz
    test::FillPistonBalloon(matrix, step, axis, kRadius);
    opened = OpenMeasuredBalloon(matrix, step, 3, 6);
  }
  const MeasuredBalloon& balloon() const { return *opened.balloon; }
  BalloonMatrix matrix;
  FrequencyAxis axis;
  BalloonOpening opened;
};

TEST(DirectivityIndex, BaffledPistonMatchesTheClosedFormOnBothGrids) {
  for (GridStep step : {kStep5, kStep10}) {
    PistonFixture piston(step);
    const FrequencyCurve di = DirectivityIndex(piston.balloon());
    int checked = 0;
    for (int k = 0; k < FrequencyAxis::kPoints; ++k) {
      const long double ka = KaAt(piston.axis, k);
      if (ka > 10) break;  // beyond, a 10° grid no longer resolves the beam
      EXPECT_NEAR(di[std::size_t(k)], double(PistonDi(ka)), 0.03) << "step " << static_cast<int>(step) << " ka " << double(ka);
      ++checked;
    }
    EXPECT_GT(checked, 500);
  }
}

TEST(DirectivityIndex, PistonGivesThreeDbAtLowKaAndKaSquaredAtHighKa) {
  PistonFixture piston(kStep5);
  const FrequencyCurve di = DirectivityIndex(piston.balloon());
  // ka → 0: the whole front half space at the same level, 10·log10(2) = 3.01 dB.
  EXPECT_NEAR(di[0], 10 * std::log10(2.0), 0.01);
  // ka ≈ 10: close to 10·log10((ka)²).
  const int k = piston.balloon().NearestIndex(10 * test::kSpeedOfSound / (2 * kPi * kRadius));
  const double ka = double(KaAt(piston.axis, k));
  EXPECT_NEAR(di[std::size_t(k)], 10 * std::log10(ka * ka), 0.2);
}

TEST(DirectivityIndex, OmnidirectionalBalloonGivesZeroAndNoBeamwidth) {
  for (GridStep step : {kStep5, kStep10}) {
    BalloonMatrix matrix;
    test::FillBalloon(matrix, step, [](int, int, int k) { return std::polar(0.5, 0.001 * k); });
    const auto opened = OpenMeasuredBalloon(matrix, step, 3, 6);
    const DirectivitySummary summary = SummariseDirectivity(*opened.balloon);
    for (std::size_t k = 0; k < FrequencyAxis::kPoints; ++k) {
      EXPECT_NEAR(summary.directivityIndexDb[k], 0.0, 1e-9);
      EXPECT_FALSE(summary.horizontalBeamwidthDeg[k]);
      EXPECT_FALSE(summary.verticalBeamwidthDeg[k]);
    }
  }
}

// Sound only on axis and at one pole: the pole must count once, with its cap.
TEST(DirectivityIndex, PoleCountsOnceWithItsCapAndTheSeamNotAtAll) {
  const long double s = 5 * kPi / 180;
  const long double frontCell = (2 * kPi / 72) * 2 * std::sin(s / 2);
  const long double cap = 2 * kPi * (1 - std::cos(s / 2));
  BalloonMatrix matrix;
  test::FillBalloon(matrix, kStep5, [](int tilt, int horizontal, int) -> std::complex<double> {
    if (tilt == 90) return 10.0;                              // the top pole, every column
    if (tilt == 0 && horizontal == 0) return 1.0;             // the front
    if (horizontal == 360) return 100.0;                      // the seam, a repeat of 0°
    return test::kSilent;
  });
  const auto opened = OpenMeasuredBalloon(matrix, kStep5, 3, 6);
  const long double mean = (frontCell * 1 + cap * 100) / (4 * kPi);
  const FrequencyCurve di = DirectivityIndex(*opened.balloon);
  EXPECT_NEAR(di[0], double(10 * std::log10(1 / mean)), 1e-6);
  EXPECT_NEAR(di[749], di[0], 1e-9);

  // A sphere with one direction never measured at a frequency has no index there.
  matrix.SetValue(20, 7, 5, {0, 0});
  const FrequencyCurve holed = DirectivityIndex(*opened.balloon);
  EXPECT_TRUE(std::isnan(holed[5]));
  EXPECT_NEAR(holed[4], di[4], 1e-12);
}

TEST(Beamwidth, PistonBeamwidthFollowsTheHalfPressureAngleInBothPlanes) {
  const long double x6 = HalfPressureArgument();
  for (GridStep step : {kStep5, kStep10}) {
    PistonFixture piston(step);
    const int s = step == kStep5 ? 5 : 10;
    const auto horizontal = BeamwidthOverFrequency(piston.balloon(), Plane::kHorizontal);
    const auto vertical = BeamwidthOverFrequency(piston.balloon(), Plane::kVertical);
    int checked = 0;
    for (int k = 0; k < FrequencyAxis::kPoints; ++k) {
      const long double ka = KaAt(piston.axis, k);
      if (ka < 1) {
        // The whole front half space stays within 6 dB: the baffle sets the width.
        ASSERT_TRUE(horizontal[std::size_t(k)]);
        EXPECT_NEAR(*horizontal[std::size_t(k)], 180.0, 1.0);
        continue;
      }
      if (ka <= x6) continue;
      const double exact = double(2 * std::asin(x6 / ka) * 180 / kPi);
      if (exact > 120) continue;  // near grazing the baffle's edge, not the piston, decides
      if (exact < 4 * s) break;   // fewer than four grid steps across the beam
      ASSERT_TRUE(horizontal[std::size_t(k)]) << k;
      ASSERT_TRUE(vertical[std::size_t(k)]) << k;
      EXPECT_NEAR(*horizontal[std::size_t(k)], exact, 0.2 * s) << "step " << s << " ka " << double(ka);
      EXPECT_NEAR(*vertical[std::size_t(k)], *horizontal[std::size_t(k)], 1e-9);
      ++checked;
    }
    EXPECT_GT(checked, 50);
  }
}

std::vector<PlanePoint> Cut(int step) {
  std::vector<PlanePoint> cut;
  for (int a = -180; a <= 180; a += step) cut.push_back({a, 0, 0});
  return cut;
}

TEST(Beamwidth, CrossingsAreInterpolatedAndAMissingSideGivesNone) {
  const auto cut = Cut(10);
  auto levels = [&](auto rule) {
    std::vector<double> l;
    for (const PlanePoint& p : cut) l.push_back(rule(double(p.angleDeg)));
    return l;
  };
  // Falling 1 dB per 5°: −6 dB at ±30°.
  EXPECT_NEAR(*BeamwidthDeg(cut, levels([](double a) { return -std::abs(a) / 5; })), 60.0, 1e-9);
  // Steeper on the right: −6 dB at +15° and −40°.
  EXPECT_NEAR(*BeamwidthDeg(cut, levels([](double a) { return a > 0 ? -a / 2.5 : a / 6.666666666666667; })),
              55.0, 1e-9);
  // A lobe that rises again after the first crossing does not widen the beam.
  EXPECT_NEAR(*BeamwidthDeg(cut, levels([](double a) { return std::abs(a) >= 50 ? 0.0 : -std::abs(a) / 5; })),
              60.0, 1e-9);
  // Never 6 dB down on the left side.
  EXPECT_FALSE(BeamwidthDeg(cut, levels([](double a) { return a > 0 ? -a : -1.0; })));
  // A NaN before the crossing: the width cannot be told.
  auto withNan = levels([](double a) { return -std::abs(a) / 5; });
  withNan[std::size_t((10 + 180) / 10)] = std::nan("");
  EXPECT_FALSE(BeamwidthDeg(cut, withNan));
}

}  // namespace
}  // namespace balloon
