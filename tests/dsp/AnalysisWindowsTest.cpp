/*
 * Checks the analysis windows that ComputeAnalysisWindows writes into the ref and in arrays, and
 * when UpdateAnalysisWindows computes them again. Compute fills both arrays with stale values,
 * runs the computation, checks that everything from the transform size up to 804,000 entries was
 * cleared, and returns the first size + 1 entries of each. The tests compare hand-written spot
 * values, the width limits, and every type at every index against the window formulas evaluated
 * directly in long double. The last test checks that only the settings that shape the windows
 * trigger a new computation.
 */
#include "dsp/AnalysisWindows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace balloon {
namespace {

using Real = long double;
const Real kPi = 3.14159265358979323846264338L;

// The shapes exactly as defined, the half turn inside every cosine, in long double.
Real Bh(Real x) {
  // At x = 0 every cosine is -1, so the value is 0.64125 + 0.48829 - 0.14128 + 0.01168 = 0.99994,
  // the top the tests expect at index 0. At x = pi/2 it is 0.64125 + 0.14128 = 0.78253, and at x =
  // pi it is 0.
  return 0.64125L - 0.48829L * std::cos(x + kPi) + 0.14128L * std::cos(2 * x + kPi) -
         0.01168L * std::cos(3 * x + kPi);
}
// Falls from 1 at x = 0 to 0 at x = pi.
Real Hn(Real x) { return 0.5L * (1 - std::cos(x + kPi)); }
// At x = 0 this is 0.5 * (1 + 1.24 + 0.244) = 1.242, the factor the Kaiser-Bessel front is scaled
// by so that it meets the window's start.
Real Kb(Real x) { return 0.5L * (1 - 1.24L * std::cos(x + kPi) - 0.244L * std::cos(2 * x + kPi)); }
// A rising front: 0 at y = 0 and 1 - 0.0049 = 0.9951 at y = pi, which is the value expected at the
// last rising sample of a 128-sample front.
Real Fr(Real y) { return 1 - (0.42323L - 0.49755L * std::cos(y + kPi) - 0.07922L * std::cos(2 * y + kPi)); }
// The taper of the semi-rectangular and the type-8 symmetric window, with no half turn: 0 at z =
// 0.
Real Hc(Real z) { return 0.5L * (1 - std::cos(z)); }

struct Windows {
  // The first size + 1 entries of the one-sided array and of the second array.
  std::vector<float> ref, in;
};

Windows Compute(int type, std::string width, std::string front = "6", bool frontOn = false,
                int lengthIndex = 5) {
  AnalysisWindows windows;  // the station's length: the cleared 804,000 entries are checked
  std::fill(windows.ref.begin(), windows.ref.end(), 9.0f);  // stale content
  std::fill(windows.in.begin(), windows.in.end(), 9.0f);
  MlsSettings settings;
  settings.windowType = type;
  settings.windowWidthText = width;
  settings.frontWindowText = front;
  settings.frontWindowOn = frontOn;
  settings.mlsLengthIndex = lengthIndex;
  ComputeAnalysisWindows(settings, windows);
  const auto zero = [](float v) { return v == 0.0f; };
  // With the default index 5 this is 2^18 = 262,144, the size hard-coded in
  // EveryTypeFollowsItsDefinition.
  const std::size_t size = std::size_t{1} << (lengthIndex + 13);
  EXPECT_TRUE(std::all_of(windows.ref.begin() + size, windows.ref.begin() + 804'000, zero));
  EXPECT_TRUE(std::all_of(windows.in.begin() + size, windows.in.begin() + 804'000, zero));
  // One entry past the end shows that nothing beyond the transform size is written.
  return {std::vector<float>(windows.ref.begin(), windows.ref.begin() + size + 1),
          std::vector<float>(windows.in.begin(), windows.in.begin() + size + 1)};
}

TEST(AnalysisWindows, DefaultBlackmanHarrisFallsFromItsTopToZeroOverTheWidth) {
  const auto w = Compute(kBlackmanHarrisWindow, "30000");
  // Index 0 is phase 0 of the Blackman-Harris shape, so the value is 0.99994 rather than 1.
  EXPECT_NEAR(w.ref[0], 0.99994, 1e-6);
  EXPECT_NEAR(w.ref[29'999], 0.0, 1e-6);
  EXPECT_GT(w.ref[29'998], w.ref[29'999]);
  EXPECT_TRUE(std::all_of(w.ref.begin() + 30'000, w.ref.end(), [](float v) { return v == 0.0f; }));
  // For the one-sided types the second array is the same as the first.
  EXPECT_EQ(w.ref, w.in);
  // Halfway in phase (pi/2, reached exactly at i = 10000 when 2E - 1 = 40000).
  EXPECT_NEAR(Compute(kBlackmanHarrisWindow, "20000.5").ref[10'000], 0.78253, 1e-5);
}

struct Spot {
  int type;
  const char* width;
  const char* front;
  bool frontOn;
  bool inWindow;
  // Which entry to check, in the array chosen by inWindow.
  std::size_t index;
  double value;
};

// Values written out for the record, independent of any formula in the code.
TEST(AnalysisWindows, KnownValues) {
  const Spot spots[] = {
      // Kaiser-Bessel with a 6-sample front scaled 1.242; values above 1 stay.
      {kKaiserBesselWindow, "30000", "6", true, false, 0, 0.0},
      {kKaiserBesselWindow, "30000", "6", true, false, 1, 0.15562},
      {kKaiserBesselWindow, "30000", "6", true, false, 2, 0.52407},
      {kKaiserBesselWindow, "30000", "6", true, false, 3, 0.8987},
      {kKaiserBesselWindow, "30000", "6", true, false, 4, 1.13503},
      {kKaiserBesselWindow, "30000", "6", true, false, 5, 1.2265},
      {kKaiserBesselWindow, "30000", "6", true, true, 6, 1.242},
      // Semi-rectangular, E = 100: flat to 86, tapered 87..99.
      {kSemiRectangularWindow, "100", "6", false, false, 86, 1.0},
      {kSemiRectangularWindow, "100", "6", false, false, 87, 0.99994},
      {kSemiRectangularWindow, "100", "6", false, true, 88, 0.98605},
      {kSemiRectangularWindow, "100", "6", false, false, 99, 0.00398},
      {kSemiRectangularWindow, "100", "6", false, false, 100, 0.0},
      // A front text of 200 is limited to 128 rising samples.
      {kBlackmanHarrisWindow, "30000", "200", true, false, 128, 0.99994},
      {kBlackmanHarrisWindow, "30000", "200", true, false, 127, 0.99510 - 0.0001},
      // Rectangular symmetric: 1 over 2b even beyond E.
      {kRectangularSymmetricWindow, "100", "6", false, true, 199, 1.0},
      {kRectangularSymmetricWindow, "100", "6", false, true, 200, 0.0},
      {kRectangularSymmetricWindow, "100", "6", false, false, 99, 1.0},
      {kRectangularSymmetricWindow, "100", "6", false, false, 100, 0.0},
  };
  for (const auto& s : spots) {
    const auto w = Compute(s.type, s.width, s.front, s.frontOn);
    // inWindow picks the second array, otherwise the one-sided one.
    const auto& array = s.inWindow ? w.in : w.ref;
    EXPECT_NEAR(array[s.index], s.value, 1.5e-4)
        << "type " << s.type << " width " << s.width << " index " << s.index;
  }
}

TEST(AnalysisWindows, WidthIsLimitedToTheSequenceForBothKinds) {
  // Order 13: E = N - 1 = 8191 and b = N/4 - 1 = 2047.
  const auto flat = Compute(kRectangularSymmetricWindow, "10000000", "6", false, 0);
  // E = 8191, so index 8190 is the last entry set to 1.
  EXPECT_EQ(flat.ref[8190], 1.0f);
  EXPECT_EQ(flat.ref[8191], 0.0f);
  // In the second array 2b = 4094, so index 4093 is the last entry set to 1.
  EXPECT_EQ(flat.in[4093], 1.0f);
  EXPECT_EQ(flat.in[4094], 0.0f);
}

// Every type, with the front option on and off, against the definitions evaluated
// directly in long double.
TEST(AnalysisWindows, EveryTypeFollowsItsDefinition) {
  struct Case {
    const char* width;
    const char* front;
    bool frontOn;
  };
  // In "257.5", strtold keeps the half for E while stoll gives 257 for b. A front of "0" with the
  // option on checks an empty front.
  const Case cases[] = {{"30000", "6", false}, {"1000", "20", true}, {"257.5", "0", true}};
  for (int type = 0; type <= 9; ++type)
    for (const auto& c : cases) {
      const auto w = Compute(type, c.width, c.front, c.frontOn);
      const std::size_t size = 262'144;
      const Real a = std::strtold(c.width, nullptr);
      const Real e = std::stoi(c.front);
      // E is limited to size - 1 and b to size/4 - 1 = 65,535, matching the limits the previous
      // test checks.
      const float E = static_cast<float>(std::min(a, Real(size - 1)));
      const long long b = std::min<long long>(std::stoll(c.width), size / 4 - 1);
      // Each phase step is rounded to float before use, so that it matches a step computed in
      // float.
      const Real m = static_cast<float>(2 * kPi / (2 * Real(E) - 1));
      const Real t = static_cast<float>(2 * kPi / (2 * e - 1));
      const Real g = static_cast<float>(16 * kPi / (2 * Real(E) - 1));
      const Real l = static_cast<float>(4 * kPi / (4 * Real(b) - 1));
      const Real g2 = static_cast<float>(16 * kPi / (2 * Real(b) - 1));
      // Types 5 to 9 reuse the one-sided shapes, in the order Blackman-Harris, Hann, rectangular,
      // Kaiser-Bessel, semi-rectangular. In base numbering that is 0, 1, 3, 4 and 2, where 2 is
      // rectangular and 4 is semi-rectangular.
      const int base = type >= 5 ? std::array<int, 5>{0, 1, 3, 4, 2}[type - 5] : type;
      // A front is added only to the one-sided types below 5, and never to the rectangular or
      // semi-rectangular ones.
      const bool front = c.frontOn && type < 5 && base != 2 && base != 4;
      // Any base other than 0 and 1 selects Kb. Bases 2 and 4 never call shape.
      Real (*shape)(Real) = base == 0 ? Bh : base == 1 ? Hn : Kb;

      const auto oneSided = [&](std::size_t i) -> Real {
        if (base == 2) return i < E ? 1 : 0;
        if (base == 4) {
          if (i >= E) return 0;
          // For E = 100 the flat part ends where 0.875 * 100 = 87.5 truncates to 87, so entries 87
          // to 99 take the taper.
          if (i >= static_cast<std::size_t>(0.875L * E)) return Hc(g * i);
          return 1;
        }
        if (!front) return i < E ? shape(m * i) : 0;
        // With a front, e rising samples come first, then the shape shifted by e, and zeros from e
        // + E on.
        if (i >= e + E) return 0;
        if (i < e) return (base == 3 ? 1.242L : 1) * Fr(t * i);
        return shape(m * (i - e));
      };
      const auto symmetric = [&](std::size_t i) -> Real {
        const std::size_t twoB = 2 * static_cast<std::size_t>(b);
        // The symmetric windows span 2b entries and are zero from there on.
        if (i >= twoB) return 0;
        if (type == 9) return 1;
        if (type == 8) {
          const std::size_t ub = static_cast<std::size_t>(b);
          // Tapered over the first and the last eighth of the 2b entries, flat in between.
          if (i < ub / 8 || i >= 15 * ub / 8) return Hc(g2 * i);
          return 1;
        }
        // The first half runs k from b to 2b - 1, a phase from about pi toward 2pi, so the window
        // rises from zero. The second half restarts k at 0, the peak, and falls. With b = 1000 the
        // peak sits at i = 1000.
        const std::size_t k = i < static_cast<std::size_t>(b) ? i + b : i - b;
        return shape(l * k);
      };
      for (std::size_t i = 0; i < size; ++i) {
        const Real ref = oneSided(i);
        const Real in = type >= 5 ? symmetric(i) : ref;
        // FAIL ends the test at the first entry outside 2e-6, so one mismatch does not flood the
        // output.
        if (std::fabs(w.ref[i] - ref) > 2e-6L || std::fabs(w.in[i] - in) > 2e-6L)
          FAIL() << "type " << type << " width " << c.width << " i " << i << ": " << w.ref[i]
                 << " / " << w.in[i] << " instead of " << static_cast<double>(ref) << " / "
                 << static_cast<double>(in);
      }
    }
}

TEST(AnalysisWindows, SymmetricWindowsPeakInTheMiddleAndReachZeroAtBothEnds) {
  for (int type : {kBlackmanHarrisSymmetricWindow, kHannSymmetricWindow}) {
    const auto w = Compute(type, "1000");
    EXPECT_NEAR(w.in[0], 0.0, 1e-4) << type;
    EXPECT_NEAR(w.in[1999], 0.0, 1e-4) << type;
    // b = 1000 places the peak between entries 999 and 1000.
    EXPECT_NEAR(w.in[999], w.in[1000], 1e-5) << type;
    EXPECT_GT(w.in[1000], 0.999) << type;
    EXPECT_EQ(w.in[2000], 0.0f) << type;
  }
}

// A run computes the windows again only when what shapes them has changed; after any such
// change they are those a fresh computation gives, and settings that do not shape them
// (volume, smoothing) change nothing.
TEST(AnalysisWindows, UpdateComputesAgainExactlyWhenTheirSettingsChange) {
  // Index 0 is order 13, which uses 8192 of these entries; index 1 uses all of them.
  const std::size_t entries = std::size_t{1} << 14;  // up to order 14
  MlsSettings base;
  base.mlsLengthIndex = 0;
  base.windowWidthText = "3000";
  AnalysisWindows windows(entries);
  // The first update always computes; repeating the same settings must not.
  EXPECT_TRUE(UpdateAnalysisWindows(base, windows));
  EXPECT_FALSE(UpdateAnalysisWindows(base, windows));
  MlsSettings unrelated = base;
  unrelated.volume = 50;
  unrelated.smoothingIndex = 1;
  // Volume and smoothing do not shape the windows, so no new computation happens.
  EXPECT_FALSE(UpdateAnalysisWindows(unrelated, windows));

  struct Change {
    const char* what;
    void (*apply)(MlsSettings&);
  };
  const Change changes[] = {
      {"type", [](MlsSettings& s) { s.windowType = kHannSymmetricWindow; }},
      {"width", [](MlsSettings& s) { s.windowWidthText = "2000"; }},
      {"front", [](MlsSettings& s) { s.frontWindowText = "20"; }},
      {"front on", [](MlsSettings& s) { s.frontWindowOn = true; }},
      {"length", [](MlsSettings& s) { s.mlsLengthIndex = 1; }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    MlsSettings changed = base;
    change.apply(changed);
    // Each change is applied and then undone, so both directions must compute again and give
    // exactly what a fresh computation over all the entries gives.
    for (const MlsSettings* settings : {&changed, &base}) {
      ASSERT_TRUE(UpdateAnalysisWindows(*settings, windows));
      EXPECT_FALSE(UpdateAnalysisWindows(*settings, windows));
      AnalysisWindows fresh(entries);
      ComputeAnalysisWindows(*settings, fresh);
      EXPECT_TRUE(std::equal(fresh.ref.begin(), fresh.ref.end(), windows.ref.begin()));
      EXPECT_TRUE(std::equal(fresh.in.begin(), fresh.in.end(), windows.in.begin()));
    }
  }
}

}  // namespace
}  // namespace balloon
