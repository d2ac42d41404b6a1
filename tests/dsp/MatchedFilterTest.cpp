#include "dsp/MatchedFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "dsp/BaselineKernels.h"
#include "model/FrequencyAxis.h"

namespace balloon {
namespace {

using Complex = std::complex<double>;

MlsSettings Filter(const char* f3db, const char* q, const char* slope) {
  MlsSettings settings;
  settings.f3dbText = f3db;
  settings.qText = q;
  settings.slopeText = slope;
  return settings;
}

TEST(MatchedFilterMagnitude, IsTwentyLogQAtTheCutOffAndFallsSixDbPerOctavePerSlopeUnit) {
  for (const char* q : {"0.70", "0.25", "2.0"})
    for (const char* slope : {"1.0", "4.0", "6.0"}) {
      const double s = std::stod(slope);
      // u = (f / F3dB)^(S/2) = 100 is far above the cut-off for every slope.
      const std::vector<float> f = {80.0f, static_cast<float>(80.0 * std::pow(100.0, 2 / s))};
      std::vector<LevelPhase> level(2);
      ComputeMatchedFilterMagnitude(f, Filter("80.0", q, slope), level);
      EXPECT_NEAR(level[0].level, 20 * std::log10(std::stod(q)), 1e-4) << q << " " << slope;
      EXPECT_NEAR(level[1].level, 0.0, 0.01) << q << " " << slope;
    }
  for (const char* slope : {"1.0", "4.0", "6.0"}) {
    // One octave well below the cut-off (u = 0.1 at the upper end).
    const double s = std::stod(slope);
    const float upper = static_cast<float>(80.0 * std::pow(0.1, 2 / s));
    std::vector<LevelPhase> level(2);
    ComputeMatchedFilterMagnitude(std::vector<float>{upper, upper / 2}, Filter("80.0", "0.70", slope), level);
    EXPECT_NEAR(level[0].level - level[1].level, 6.0206 * s, 0.05) << slope;
  }
  std::vector<LevelPhase> level(1);
  ComputeMatchedFilterMagnitude(std::vector<float>{80.0f}, Filter("80.0", "0.70", "4.0"), level);
  EXPECT_NEAR(level[0].level, -3.098, 0.001);
}

TEST(MatchedFilterAnchors, DefaultSettingsGiveTheKnownGrid) {
  const auto anchors = FindMatchedFilterAnchors(MlsSettings{});
  ASSERT_TRUE(anchors);
  EXPECT_NEAR(anchors->pointsPerDecade, 202.759, 0.001);
  EXPECT_NEAR(anchors->pointsPerOctave, 61.371, 0.001);
  EXPECT_NEAR(anchors->slopePerPoint, 0.39106, 1e-5);
  EXPECT_EQ(anchors->low, 121);   // 39.97 Hz, the last grid point not above F3dB / 2
  EXPECT_EQ(anchors->high, 747);  // about 48.9 kHz, the last one not above 0.98 x To
  // F3dB / 2 below 1.02 x From: the last grid point not above 10.2 Hz.
  EXPECT_EQ(FindMatchedFilterAnchors(Filter("15.0", "0.70", "4.0"))->low, 0);
}

// The response of the whole computation for filters whose minimum phase is known in
// closed form: slope 2 is the second-order high-pass s^2 / (s^2 + s/Q + 1), slope 4 with
// Q = 1/sqrt 2 the fourth-order Butterworth high-pass, both in s = j f / F3dB.
Complex ClosedForm(double f, double fc, double q, double slope) {
  const Complex s(0, f / fc);
  if (slope == 2.0) return s * s / (s * s + s / q + 1.0);
  return std::pow(s, 4) / ((s * s + 0.7653669 * s + 1.0) * (s * s + 1.8477591 * s + 1.0));
}

TEST(MatchedFilterResponse, FollowsTheMinimumPhaseOfKnownFilters) {
  struct Case {
    const char* f3db;
    const char* q;
    const char* slope;
  };
  // 30 Hz puts the low anchor below the first axis point.
  const Case cases[] = {{"200.0", "0.70710678", "2.0"}, {"80.0", "0.70710678", "4.0"},
                        {"30.0", "0.70710678", "2.0"}, {"1000", "1.5", "2.0"}};
  for (const auto& c : cases) {
    const auto settings = Filter(c.f3db, c.q, c.slope);
    FrequencyAxis axis;
    ASSERT_TRUE(axis.Compute(settings.fromIndex, settings.toIndex));
    std::vector<LevelPhase> magnitude(1025), response(2049);
    ComputeMatchedFilterMagnitude(axis.Values(), settings, magnitude);
    ASSERT_TRUE(ComputeMatchedFilterResponse(settings, magnitude, response));
    const double fc = std::stod(c.f3db), q = std::stod(c.q), slope = std::stod(c.slope);
    // Working index 79 + j holds axis point j; outside the anchors the magnitude is
    // replaced by its asymptotes, and the phase near them is only approximate.
    const auto anchors = FindMatchedFilterAnchors(settings);
    for (int j = 0; j < 750; ++j) {
      if (79 + j <= anchors->low || 79 + j >= anchors->high) continue;
      const Complex expected = ClosedForm(axis[j], fc, q, slope);
      const Complex got(response[j].level, response[j].phase);
      EXPECT_NEAR(std::abs(got), std::abs(expected), 1e-4 * std::abs(expected)) << c.f3db << " " << j;
      if (axis[j] < fc / 2) continue;
      const double error = std::abs(std::arg(got / expected)) * 180 / M_PI;
      EXPECT_LT(error, 2.0) << c.f3db << " Hz cut-off, " << axis[j] << " Hz";
    }
  }
}

TEST(MatchedFilterResponse, DoesNotDependOnEarlierCalls) {
  FrequencyAxis axis;
  ASSERT_TRUE(axis.Compute(3, 6));
  const auto low = Filter("30.0", "0.70", "4.0");
  std::vector<LevelPhase> magnitude(1025), first(2049), again(2049);
  ComputeMatchedFilterMagnitude(axis.Values(), low, magnitude);
  ASSERT_TRUE(ComputeMatchedFilterResponse(low, magnitude, first));

  std::vector<LevelPhase> otherMagnitude(1025), other(2049);
  const auto high = Filter("900.0", "2.0", "6.0");
  ComputeMatchedFilterMagnitude(axis.Values(), high, otherMagnitude);
  ASSERT_TRUE(ComputeMatchedFilterResponse(high, otherMagnitude, other));
  ASSERT_TRUE(ComputeMatchedFilterResponse(low, magnitude, again));
  for (int j = 0; j < 750; ++j) {
    ASSERT_EQ(first[j].level, again[j].level) << j;
    ASSERT_EQ(first[j].phase, again[j].phase) << j;
  }
}

TEST(MatchedFilterResponse, VectorCopiesGiveIdenticalResults) {
  FrequencyAxis axis;
  ASSERT_TRUE(axis.Compute(3, 6));
  const MlsSettings settings;
  std::vector<LevelPhase> magnitude(1025), fast(2049), baseline(2049);
  ComputeMatchedFilterMagnitude(axis.Values(), settings, magnitude);
  ASSERT_TRUE(ComputeMatchedFilterResponse(settings, magnitude, fast));
  {
    test::BaselineKernels guard;
    ASSERT_TRUE(ComputeMatchedFilterResponse(settings, magnitude, baseline));
  }
  for (int j = 0; j < 750; ++j) {
    ASSERT_EQ(fast[j].level, baseline[j].level) << j;
    ASSERT_EQ(fast[j].phase, baseline[j].phase) << j;
  }
}

TEST(MatchedFilterResponse, RefusesARangeTheAxisRefuses) {
  MlsSettings settings;
  settings.fromIndex = 8;  // 500 Hz
  settings.toIndex = 0;    // 500 Hz
  std::vector<LevelPhase> magnitude(1025), response(2049, LevelPhase{7, 7});
  EXPECT_FALSE(FindMatchedFilterAnchors(settings));
  EXPECT_FALSE(ComputeMatchedFilterResponse(settings, magnitude, response));
  EXPECT_EQ(response[0].level, 7);
}

}  // namespace
}  // namespace balloon
