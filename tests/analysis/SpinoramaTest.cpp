#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/Spinorama.h"
#include "support/ClosedFormBalloons.h"

namespace balloon {
namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr double kRadius = 0.1;  // m
constexpr double kRate = 96000;

double Db(long double power) { return double(10 * std::log10(power)); }

// A matrix whose every grid point holds |p|² = 1, except the directions `loud` picks,
// which hold `power` (tilt and horizontal angle in the turntables' degrees).
template <typename Loud>
void FillMarked(BalloonMatrix& matrix, GridStep step, Loud loud, double power) {
  test::FillBalloon(matrix, step, [&](int tilt, int horizontal, int) {
    return std::complex<double>(loud(tilt, horizontal) ? std::sqrt(power) : 1.0, 0.0);
  });
}

TEST(Spinorama, OmnidirectionalSourceHasEveryCurveEqualAndNoDirectivity) {
  for (GridStep step : {kStep5, kStep10}) {
    BalloonMatrix matrix;
    test::FillBalloon(matrix, step, [](int, int, int k) { return std::polar(0.5, 0.01 * k); });
    const auto opened = OpenMeasuredBalloon(matrix, step, 3, 6);
    for (auto average : {EarlyReflectionsAverage::kPooledDirections, EarlyReflectionsAverage::kFiveCurves}) {
      const Spinorama spin = ComputeSpinorama(*opened.balloon, kRate, average);
      const double level = 90 + Db(0.25L);
      ASSERT_GT(spin.bandPoints, 700);
      for (int k = 0; k < spin.bandPoints; ++k) {
        const std::size_t i = std::size_t(k);
        for (double curve : {spin.onAxis[i], spin.listeningWindow[i], spin.earlyReflections[i],
                             spin.soundPower[i], spin.sphereSoundPower[i], spin.inRoom[i]})
          ASSERT_NEAR(curve, level, 1e-4) << k;
        ASSERT_NEAR(spin.soundPowerDi[i], 0, 1e-4);
        ASSERT_NEAR(spin.earlyReflectionsDi[i], 0, 1e-4);
        for (const FrequencyCurve& r : spin.reflections) ASSERT_NEAR(r[i], level, 1e-4);
      }
    }
  }
}

// Directivity factor of a baffled piston, Q = (ka)² / (1 − J1(2ka)/ka): the sound power
// over the sphere is the on-axis power / Q.
// The standard's weights for 0°, 10°, … 90° off the front.
constexpr std::array<long double, 10> kTableWeights = {
    0.000604486L, 0.004730189L, 0.008955027L, 0.012387354L, 0.014989611L,
    0.016868154L, 0.018165962L, 0.019006744L, 0.019477638L, 0.019629156L};

long double PistonQ(long double ka) { return ka * ka / (1 - std::cyl_bessel_j(1.0L, 2 * ka) / ka); }

long double PistonPower(long double ka, long double offAxisRad) {
  const long double x = ka * std::sin(offAxisRad);
  const long double p = x < 1e-12L ? 1 : 2 * std::cyl_bessel_j(1.0L, x) / x;
  return p * p;
}

TEST(Spinorama, BaffledPistonSoundPowerAndDirectivityFollowTheClosedForm) {
  for (GridStep step : {kStep5, kStep10}) {
    BalloonMatrix matrix;
    FrequencyAxis axis;
    axis.Compute(3, 6);
    // Behind the baffle a measurement reads its noise floor, 120 dB down, never nothing.
    test::FillBalloon(matrix, step, [&](int tilt, int horizontal, int k) {
      const double ka = 2 * std::numbers::pi * axis[k] / test::kSpeedOfSound * kRadius;
      const double p = test::PistonPattern(ka, test::CosOffAxis(tilt, horizontal));
      return std::complex<double>(std::abs(p) < 1e-6 ? 1e-6 : p, 0.0);
    });
    const auto opened = OpenMeasuredBalloon(matrix, step, 3, 6);
    const Spinorama spin = ComputeSpinorama(*opened.balloon, kRate);
    int checked = 0;
    for (int k = 0; k < spin.bandPoints; ++k) {
      const std::size_t i = std::size_t(k);
      const long double ka = 2 * kPi * axis[k] / test::kSpeedOfSound * kRadius;
      if (ka < 1 || ka > 10) continue;
      // The listening window straight from the pattern: on axis, ±10° in either plane
      // (the same angle off axis), ±20° and ±30° horizontally.
      const long double d = kPi / 180;
      const long double lw = (PistonPower(ka, 0) + 4 * PistonPower(ka, 10 * d) +
                              2 * PistonPower(ka, 20 * d) + 2 * PistonPower(ka, 30 * d)) / 9;
      const double sp = 90 - Db(PistonQ(ka));
      EXPECT_NEAR(spin.sphereSoundPower[i], sp, 0.2) << "step " << static_cast<int>(step) << " ka " << double(ka);
      EXPECT_NEAR(spin.listeningWindow[i], 90 + Db(lw), 0.01);
      // The 70 orbit points with the standard's weights, from the pattern: each angle off
      // the front stands for four directions (two in each orbit), 0° and 180° for one.
      long double orbitSum = 0, weightSum = 0;
      for (int a = 0; a <= 180; a += 10) {
        const long double w = kTableWeights[std::size_t(a <= 90 ? a / 10 : 18 - a / 10)];
        const int count = a == 0 || a == 180 ? 1 : 4;
        const long double power = a > 90 ? 1e-12L : a == 90 ? 0.5L * PistonPower(ka, kPi / 2) : PistonPower(ka, a * d);
        orbitSum += count * w * power;
        weightSum += count * w;
      }
      const double orbitPower = 90 + Db(orbitSum / weightSum);
      EXPECT_NEAR(spin.soundPower[i], orbitPower, 0.01) << "step " << static_cast<int>(step) << " ka " << double(ka);
      EXPECT_NEAR(spin.soundPowerDi[i], 90 + Db(lw) - orbitPower, 0.01) << "ka " << double(ka);
      // The 70 points approximate the whole sphere: closely while the beam is wide, and
      // from ka 3 on up to 0.65 dB too loud, the narrowing beam falling between the orbits.
      const double excess = spin.soundPower[i] - spin.sphereSoundPower[i];
      if (ka <= 2.5) {
        EXPECT_NEAR(excess, 0, 0.3) << "ka " << double(ka);
      }
      EXPECT_GT(excess, -0.05) << "ka " << double(ka);
      EXPECT_LT(excess, 0.7) << "ka " << double(ka);
      ++checked;
    }
    EXPECT_GT(checked, 100);
  }
}

// One direction 20 dB louder than the rest: which curves move, and by how much, is told
// by counting the directions each curve averages.
TEST(Spinorama, EachCurveAveragesItsOwnDirections) {
  struct Case {
    const char* what;
    int tilt, horizontal;  // the loud direction
    // mean power of: on axis, listening window, floor, ceiling, front, side, rear
    std::array<double, 7> expected;
    int loudInPool;             // of the 26 pooled reflection directions
    double soundPowerWeight;    // the table's weight of the loud direction, 0 when not an orbit point
  };
  const double L = 100;
  const Case cases[] = {
      {"on axis", 0, 0, {L, (8 + L) / 9, 1, 1, (6 + L) / 7, 1, 1}, 1, 0.000604486},
      {"10 deg up", 10, 0, {1, (8 + L) / 9, 1, 1, 1, 1, 1}, 0, 0.004730189},
      {"30 deg down", -30, 0, {1, 1, (2 + L) / 3, 1, 1, 1, 1}, 1, 0.012387354},
      {"50 deg up", 50, 0, {1, 1, 1, (2 + L) / 3, 1, 1, 1}, 1, 0.016868154},
      {"turntable 280", 0, 280, {1, 1, 1, 1, 1, (9 + L) / 10, 1}, 1, 0.019477638},
      {"turntable 330", 0, 330, {1, (8 + L) / 9, 1, 1, (6 + L) / 7, 1, 1}, 1, 0.012387354},
      {"straight behind", 0, 180, {1, 1, 1, 1, 1, 1, (2 + L) / 3}, 1, 0.000604486},
      {"30 deg up at the back", 30, 180, {1, 1, 1, 1, 1, 1, 1}, 0, 0.012387354},
      {"the top", 90, 0, {1, 1, 1, 1, 1, 1, 1}, 0, 0.019629156},
      {"off the orbits", 30, 90, {1, 1, 1, 1, 1, 1, 1}, 0, 0},
  };
  double weightSum = 2 * 0.000604486;
  for (double w : {0.004730189, 0.008955027, 0.012387354, 0.014989611, 0.016868154, 0.018165962,
                   0.019006744, 0.019477638})
    weightSum += 8 * w;
  weightSum += 4 * 0.019629156;
  for (GridStep step : {kStep5, kStep10}) {
    for (const Case& c : cases) {
      BalloonMatrix matrix;
      FillMarked(matrix, step, [&](int tilt, int horizontal) {
        return tilt == c.tilt && (horizontal % 360 == c.horizontal || std::abs(tilt) == 90);
      }, L);
      const auto opened = OpenMeasuredBalloon(matrix, step, 3, 6);
      for (auto average : {EarlyReflectionsAverage::kPooledDirections, EarlyReflectionsAverage::kFiveCurves}) {
        const Spinorama spin = ComputeSpinorama(*opened.balloon, kRate, average);
        const std::array<double, 7> got = {spin.onAxis[0], spin.listeningWindow[0], spin.reflections[0][0],
                                           spin.reflections[1][0], spin.reflections[2][0],
                                           spin.reflections[3][0], spin.reflections[4][0]};
        for (std::size_t j = 0; j < got.size(); ++j)
          EXPECT_NEAR(got[j], 90 + Db(c.expected[j]), 1e-4) << c.what << " curve " << j << " step " << static_cast<int>(step);
        double five = 0;
        for (std::size_t j = 2; j < 7; ++j) five += c.expected[j] / 5;
        const double pooled = (26 - c.loudInPool + c.loudInPool * L) / 26;
        EXPECT_NEAR(spin.earlyReflections[0],
                    90 + Db(average == EarlyReflectionsAverage::kFiveCurves ? five : pooled), 1e-4)
            << c.what;
        EXPECT_NEAR(spin.soundPower[0], 90 + Db((weightSum + (L - 1) * c.soundPowerWeight) / weightSum), 1e-4)
            << c.what;
      }
    }
  }
}

// The table's weights are the share of the sphere nearest to each of the 70 directions
// (a quarter of it on axis and straight behind), found here by integration over the sphere.
TEST(Spinorama, SoundPowerWeightsAreTheNearestShareOfTheSphere) {
  std::vector<std::array<double, 3>> points;
  std::vector<int> angles;
  const double d = std::numbers::pi / 180;
  for (int a = -170; a <= 180; a += 10) {
    points.push_back({std::cos(a * d), std::sin(a * d), 0});
    angles.push_back(std::abs(a));
    if (a != 0 && a != 180) {
      points.push_back({std::cos(a * d), 0, std::sin(a * d)});
      angles.push_back(std::abs(a));
    }
  }
  ASSERT_EQ(points.size(), 70u);
  // Evenly spread samples of the sphere (a Fibonacci lattice), each to its nearest point.
  const int n = 400000;
  std::vector<double> share(points.size());
  const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
  for (int i = 0; i < n; ++i) {
    const double y = 1 - (i + 0.5) * 2.0 / n, r = std::sqrt(1 - y * y), f = golden * i;
    const double x = r * std::cos(f), z = r * std::sin(f);
    std::size_t best = 0;
    double nearest = -2;
    for (std::size_t p = 0; p < points.size(); ++p) {
      const double c = x * points[p][0] + y * points[p][1] + z * points[p][2];
      if (c > nearest) nearest = c, best = p;
    }
    share[best] += 1.0 / n;
  }
  for (std::size_t p = 0; p < points.size(); ++p) {
    const double quarter = angles[p] == 0 || angles[p] == 180 ? 0.25 : 1.0;
    EXPECT_NEAR(SoundPowerWeight(angles[p]), quarter * share[p], 6e-5) << angles[p];
  }
}

TEST(Spinorama, UnmeasuredDirectionsAndTheBandLeaveGaps) {
  BalloonMatrix matrix;
  // Nothing measured at turntable 20° (horizontal +20), so the listening window, the front
  // wall and everything made of them have no data; the on axis has.
  FillMarked(matrix, kStep10, [](int tilt, int horizontal) { return tilt == 0 && horizontal == 20; }, 0.0);
  const auto opened = OpenMeasuredBalloon(matrix, kStep10, 3, 6);
  const Spinorama spin = ComputeSpinorama(*opened.balloon, 22050);
  EXPECT_EQ(spin.bandPoints, MeasuredBandPoints(spin.frequencies, 22050));
  EXPECT_LT(spin.frequencies[std::size_t(spin.bandPoints - 1)], 11025.0f);
  EXPECT_GE(spin.frequencies[std::size_t(spin.bandPoints)], 11025.0f);
  EXPECT_NEAR(spin.onAxis[0], 90, 1e-6);
  for (double gap : {spin.listeningWindow[0], spin.reflections[kFrontWall][0], spin.earlyReflections[0],
                     spin.soundPower[0], spin.soundPowerDi[0], spin.earlyReflectionsDi[0], spin.inRoom[0],
                     spin.sphereSoundPower[0]})
    EXPECT_TRUE(std::isnan(gap));
  EXPECT_NEAR(spin.reflections[kSideWall][0], 90, 1e-6);
  EXPECT_TRUE(std::isnan(spin.onAxis[std::size_t(spin.bandPoints)]));

  // The tables hold the band only, with "nan" for the gaps; spin.txt first says which
  // rule made Early Reflections.
  const std::string spinText = SpinTable(spin);
  EXPECT_EQ(spinText.rfind("# Early Reflections: pooled (", 0), 0u);
  const std::string table = spinText.substr(spinText.find('\n') + 1);
  int rows = 0;
  for (std::size_t at = table.find('\n'); at + 1 < table.size(); at = table.find('\n', at + 1)) ++rows;
  EXPECT_EQ(rows, spin.bandPoints);
  EXPECT_EQ(table.rfind("# Frequency (Hz)\tOn Axis (dB)\tListening Window (dB)", 0), 0u);
  EXPECT_NE(table.find("\t90.000\tnan\tnan"), std::string::npos);
  EXPECT_EQ(ReflectionsTable(spin).rfind(
                "# Frequency (Hz)\tFloor Bounce (dB)\tCeiling Bounce (dB)\tFront Wall Bounce (dB)", 0),
            0u);
}

}  // namespace
}  // namespace balloon
