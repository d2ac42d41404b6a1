#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "mls/SplCurve.h"
#include "support/Doubles.h"
#include "support/StageWorkspaces.h"

namespace balloon {
namespace {

using LComplex = std::complex<long double>;
constexpr long double kPi = std::numbers::pi_v<long double>;

// One tap of a response: amplitude at a delay in samples (may be fractional).
struct Tap {
  long double delay, amplitude;
};

class SplCurveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    axis.Compute(3, 6);          // 10 Hz .. 50 kHz
    settings.mlsLengthIndex = 2; // order 15: N = 32768
    settings.rateIndex = 5;      // 48000
    settings.smoothingIndex = 5; // none
    // The closed forms below read both responses from the Ref's read start: no timing
    // reference taken out, the In window from 8 samples before the Ref's peak.
    settings.timingText = "none";
  }

  bool Compute() {
    return ComputeSplCurve({work_->Parts(), axis, settings, messages, refCorrection, peaks}).computed;
  }

  int N() const { return 1 << (settings.mlsLengthIndex + 13); }
  double Rate() const { return 48'000; }

  using Spectrum = std::function<LComplex(long)>;  // a response's value at bin k

  // The spectrum of taps, in closed form.
  Spectrum Taps(std::vector<Tap> taps) const {
    const int n = N();
    return [taps, n](long k) {
      LComplex sum = 0;
      for (const Tap& t : taps) sum += t.amplitude * std::polar(1.0L, -2 * kPi * k * t.delay / n);
      return sum;
    };
  }
  // The average of the bins an axis point takes: from the previous point's bin up to its
  // own, at most six bins.
  LComplex PointValue(const Spectrum& spectrum, int j) const {
    const long double delta = Rate() / N();
    const long lo = static_cast<long>(axis[j - 1] / delta);
    const long hi = std::min(static_cast<long>(axis[j] / delta), lo + 5);
    LComplex sum = 0;
    for (long k = lo; k <= hi; ++k) sum += spectrum(k);
    return sum / static_cast<long double>(hi - lo + 1);
  }

  // The worst level and phase errors below `upTo` against the unsmoothed closed form:
  // S = In level - Ref level + largest Ref level + Add, P = In phase - Ref phase.
  std::pair<double, double> WorstErrors(const Spectrum& ref, const Spectrum& in, double add,
                                        double from, double upTo) {
    long double largest = 0.0001L;
    for (int j = 1; j < 749; ++j)
      if (axis[j] < Rate() / 2) largest = std::max(largest, 20 * std::log10(std::abs(PointValue(ref, j))));
    double worstLevel = 0, worstPhase = 0;
    for (int j = 1; j < 749 && axis[j] < upTo; ++j) {
      if (axis[j] < from) continue;
      const LComplex r = PointValue(ref, j), m = PointValue(in, j);
      const long double level = 20 * std::log10(std::abs(m)) - 20 * std::log10(std::abs(r)) + largest + add;
      const long double phase = std::remainder(std::arg(m) - std::arg(r), 2 * kPi) * 57.288L;
      worstLevel = std::max(worstLevel, static_cast<double>(std::fabs(work_->spectrum.responseCurve[j].level - level)));
      worstPhase = std::max(worstPhase, static_cast<double>(std::fabs(
                                            std::remainder(work_->spectrum.responseCurve[j].phase - phase, 360.0L))));
    }
    return {worstLevel, worstPhase};
  }

  void ExpectResponse(const std::vector<Tap>& ref, const std::vector<Tap>& in, double add,
                      double levelTolerance, double phaseTolerance, double upTo = 24'000) {
    const Spectrum refSpectrum = Taps(ref), inSpectrum = Taps(in);
    long double largest = 0.0001L;
    for (int j = 1; j < 749; ++j)
      if (axis[j] < Rate() / 2)
        largest = std::max(largest, 20 * std::log10(std::abs(PointValue(refSpectrum, j))));
    for (int j = 1; j < 749 && axis[j] < upTo; ++j) {
      SCOPED_TRACE(testing::Message() << "point " << j << " at " << axis[j] << " Hz");
      const LComplex r = PointValue(refSpectrum, j), m = PointValue(inSpectrum, j);
      const long double level = 20 * std::log10(std::abs(m)) - 20 * std::log10(std::abs(r)) + largest + add;
      const long double phase = std::remainder(std::arg(m) - std::arg(r), 2 * kPi) * 57.288L;
      EXPECT_NEAR(work_->spectrum.responseCurve[j].level, level, levelTolerance);
      const long double phaseError = std::remainder(work_->spectrum.responseCurve[j].phase - phase, 360.0L);
      EXPECT_NEAR(phaseError, 0, phaseTolerance);
    }
  }

  // Each test makes its own workspace, for order 15: none depends on what another left.
  std::unique_ptr<test::SplWorkspace> work_ = std::make_unique<test::SplWorkspace>(15);
  FrequencyAxis axis;
  MlsSettings settings;
  test::RecordingMessages messages;
  std::array<float, 750> refCorrection{};
  ImpulsePeaks peaks{8, 8};
};
TEST_F(SplCurveTest, TwoTapSystemGivesItsLevelAndPhase) {
  // Ref: an impulse of 4 at the aligned position; In: the same through 1 + 0.5 z^-1.
  // Without a timing reference both are read from position 52, 8 samples before the Ref's peak.
  work_->ref[60] = 4.0f;
  work_->in[60] = 4.0f;
  work_->in[61] = 2.0f;
  settings.windowType = 2;  // rectangular: 1 over the first 30000 samples
  settings.addDbText = "1.5";
  ASSERT_TRUE(Compute());
  EXPECT_TRUE(messages.shown.empty());
  ExpectResponse({{8, 4}}, {{8, 4}, {9, 2}}, 1.5, 0.01, 0.1);
  // Above half the rate there is no In: the floor, which the combination meets twice, plus Add.
  EXPECT_NEAR(work_->spectrum.responseCurve[749].level, 10 * std::log10(2e-13) + 1.5, 1e-3);
}

TEST_F(SplCurveTest, InEqualToRefIsFlatAtTheLargestSmoothedRefLevelPlusAdd) {
  // A decaying response well above 0 dB everywhere, analysed with the default window.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    work_->ref[60 + i] = (i == 0 ? 100.0f : 0.0f) + 20.0f * noise * std::exp(-i / 300.0f);
  }
  std::copy_n(work_->ref.begin(), 4000, work_->in.begin());
  settings.smoothingIndex = 3;  // 1/24 octave: two points either side
  settings.addDbText = "3.5";
  ASSERT_TRUE(Compute());
  float largest = 0;
  for (int j = 0; j < 750; ++j) largest = std::max(largest, work_->spectrum.refLevelCurve[j].level);
  // Within two points of half the rate the smoothing mixes in the Ref's stand-in values
  // above it, which the In side does not have.
  for (int j = 0; j < 750 && axis[std::min(j + 2, 749)] < 24'000; ++j) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(work_->spectrum.responseCurve[j].level, largest + 3.5, 1e-3);
    EXPECT_NEAR(work_->spectrum.responseCurve[j].phase, 0, 1e-3);
  }
}

TEST_F(SplCurveTest, SymmetricWindowsAreCentredOnTheArrival) {
  // Rectangular Symm, half-length 40, centred on an In impulse 20 samples after the Ref's:
  // with the arrival taken out both responses are flat, whatever the window start.
  work_->ref[60] = 2.0f;
  work_->in[80] = 8.0f;
  settings.windowType = 9;
  settings.windowWidthText = "40";
  settings.timingText = "auto";
  for (int start : {0, 30}) {
    settings.fftWindowStart = start;
    const SplOutcome outcome = ComputeSplCurve({work_->Parts(), axis, settings, messages, refCorrection, peaks});
    ASSERT_TRUE(outcome.computed);
    EXPECT_NEAR(outcome.timingMs, 20 / 48.0, 1e-6);
    ExpectResponse({{0, 2}}, {{0, 8}}, 0, 0.01, 0.1);
  }
}

TEST_F(SplCurveTest, CalibrationCurveIsDividedOut) {
  work_->ref[60] = 4.0f;
  work_->in[60] = 4.0f;
  work_->in[61] = 2.0f;
  ASSERT_TRUE(Compute());
  std::vector<LevelPhase> plain(work_->spectrum.responseCurve.begin(), work_->spectrum.responseCurve.begin() + 750);

  settings.useCalibration = true;
  ASSERT_TRUE(Compute());  // an all-zero calibration curve changes nothing above the floor
  for (int j = 0; axis[j] < 24'000; ++j) {
    EXPECT_NEAR(work_->spectrum.responseCurve[j].level, plain[j].level, 1e-4);
    EXPECT_NEAR(work_->spectrum.responseCurve[j].phase, plain[j].phase, 1e-3);
  }
  std::fill_n(work_->calibration.begin(), 750, LevelPhase{3.0f, 10.0f});
  ASSERT_TRUE(Compute());
  for (int j = 0; axis[j] < 24'000; ++j) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(work_->spectrum.responseCurve[j].level, plain[j].level - 3.0, 1e-3);
    EXPECT_NEAR(std::remainder(work_->spectrum.responseCurve[j].phase - (plain[j].phase - 10.0), 360.0), 0, 1e-2);
  }
}

// The window curve is written once the window fits the transform: a refusal after that
// point leaves it written, and the caller shows its slot whenever it was.
TEST_F(SplCurveTest, RefusalsShowTheirMessageAndFail) {
  struct Case {
    const char* what;
    void (*arrange)(MlsSettings&, ImpulsePeaks&);
    const char* message;  // nullptr: accepted
    bool windowWritten;
  };
  const Case cases[] = {
      {"no Ref peak", [](MlsSettings&, ImpulsePeaks& p) { p.refPeak = 0; }, kNoImpulseMessage, false},
      {"no In peak", [](MlsSettings&, ImpulsePeaks& p) { p.inPeak = 0; }, kNoImpulseMessage, false},
      {"width N at order 18",
       [](MlsSettings& s, ImpulsePeaks&) { s.mlsLengthIndex = 5; s.windowWidthText = "262144"; },
       kWindowTooLongMessage, false},
      {"width N - 1 at order 18",
       [](MlsSettings& s, ImpulsePeaks&) { s.mlsLengthIndex = 5; s.windowWidthText = "262143"; },
       nullptr, true},
      {"Symm window at start 0", [](MlsSettings& s, ImpulsePeaks&) { s.windowType = 5; },
       kSymmetricWindowMessage, true},
      {"Symm window past its width",
       [](MlsSettings& s, ImpulsePeaks&) { s.windowType = 6; s.windowWidthText = "99"; s.fftWindowStart = 100; },
       nullptr, true},
      {"Symm window starting before the record",
       [](MlsSettings& s, ImpulsePeaks&) { s.windowType = 7; s.windowWidthText = "100"; s.fftWindowStart = 47; },
       kSymmetricWindowMessage, true},
  };
  work_ = std::make_unique<test::SplWorkspace>(18);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings = MlsSettings{};
    settings.mlsLengthIndex = 2;
    settings.timingText = "none";  // silent records: the window is placed from position 52
    peaks = {8, 8};
    messages.shown.clear();
    work_->windowCurve.fill(-1.0f);
    c.arrange(settings, peaks);
    const SplOutcome outcome =
        ComputeSplCurve({work_->Parts(), axis, settings, messages, refCorrection, peaks});
    EXPECT_EQ(outcome.computed, c.message == nullptr);
    EXPECT_EQ(outcome.windowWritten, c.windowWritten);
    EXPECT_EQ(work_->windowCurve[1] != -1.0f, c.windowWritten);
    if (c.message) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
      EXPECT_EQ(messages.shown[0].caption, "MLS Control");
      EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
  }
}

// A workspace too short for the settings' order is never written past its end.
TEST_F(SplCurveTest, WorkspaceShorterThanTheOrderComputesNothing) {
  settings.mlsLengthIndex = 3;  // order 16 in a workspace for 15
  work_->windowCurve.fill(-1.0f);
  const SplOutcome outcome = ComputeSplCurve({work_->Parts(), axis, settings, messages, refCorrection, peaks});
  EXPECT_FALSE(outcome.computed);
  EXPECT_FALSE(outcome.windowWritten);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(work_->windowCurve[1], -1.0f);
}

TEST_F(SplCurveTest, MatchedFilterLimitsAreAcceptedAndValuesBeyondThemRefused) {
  struct Case {
    const char *f3db, *slope, *q;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {"5", "4.0", "0.70", nullptr},          {"1000", "4.0", "0.70", nullptr},
      {"80.0", "1.0", "0.25", nullptr},       {"80.0", "6.0", "2.0", nullptr},
      {"4.99", "4.0", "0.70", kCutOffRangeMessage},
      {"1000.1", "4.0", "0.70", kCutOffRangeMessage},
      {"abc", "4.0", "0.70", kCutOffRangeMessage},
      {"4.99", "0.5", "9", kCutOffRangeMessage},  // the cut-off is checked first
      {"80.0", "0.99", "9", kSlopeRangeMessage},
      {"80.0", "6.01", "0.70", kSlopeRangeMessage},
      {"80.0", "4.0", "0.24", kQRangeMessage},
      {"80.0", "4.0", "2.01", kQRangeMessage},
  };
  work_->ref[60] = 4.0f;
  work_->inResponseCopy[60] = 4.0f;
  settings.matchedFilterOn = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.f3db << " " << c.slope << " " << c.q);
    settings.f3dbText = c.f3db;
    settings.slopeText = c.slope;
    settings.qText = c.q;
    messages.shown.clear();
    EXPECT_EQ(Compute(), c.message == nullptr);
    if (c.message) {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
    } else {
      EXPECT_TRUE(messages.shown.empty());
    }
  }
}

TEST(SplCurveSteps, LevelAndPhaseUseTheFloorAnd57288) {
  EXPECT_NEAR(LevelAndPhase(0, 0).level, -130.0, 1e-4);
  EXPECT_EQ(LevelAndPhase(0, 0).phase, 0.0f);
  // re = 0 is read as 1e-9, so a pure imaginary value is just short of 90 degrees.
  EXPECT_NEAR(LevelAndPhase(0, 1).phase, (std::numbers::pi / 2 - 1e-9) * 57.288, 1e-4);
  EXPECT_NEAR(LevelAndPhase(-1, 0).phase, std::numbers::pi * 57.288, 1e-3);
  EXPECT_NEAR(LevelAndPhase(3, 4).level, 20 * std::log10(5.0), 1e-5);
}

TEST(SplCurveSteps, UnwrapRemovesWholeTurns) {
  // A phase falling 70 degrees per point, as atan2 folds it into ±180.
  std::vector<LevelPhase> curve(750);
  for (int j = 0; j < 750; ++j) curve[j].phase = static_cast<float>(std::remainder(-70.0 * j, 360.0));
  UnwrapPhase(curve);
  EXPECT_EQ(curve[0].phase, curve[1].phase);
  for (int j = 1; j < 750; ++j) EXPECT_NEAR(curve[j].phase, -70.0 * j, 1e-2) << j;
  // The shorter way round: 100 -> -160 is a step of +100, 100 -> -79 one of -179.
  std::vector<LevelPhase> step = {{0, 0}, {0, 100}, {0, -160}, {0, 21}};
  UnwrapPhase(step);
  EXPECT_EQ(step[2].phase, 200.0f);
  EXPECT_EQ(step[3].phase, 21.0f);
}

TEST(SplCurveSteps, SmoothingRepeatsItsEdgesAndSpanZeroCopies) {
  std::vector<LevelPhase> curve(750), smoothed(750);
  for (int j = 0; j < 750; ++j) curve[j] = {static_cast<float>(j % 7), static_cast<float>(j)};
  SmoothCurve(curve, smoothed, 5);
  for (int g = 0; g < 5; ++g) {
    EXPECT_EQ(smoothed[g].level, smoothed[5].level);
    EXPECT_EQ(smoothed[749 - g].phase, smoothed[744].phase);
  }
  EXPECT_NEAR(smoothed[100].phase, 100.0, 1e-4);  // the mean of 95..105
  double mean = 0;
  for (int i = 95; i <= 105; ++i) mean += i % 7;
  EXPECT_NEAR(smoothed[100].level, mean / 11, 1e-5);

  SmoothCurve(curve, smoothed, 0);
  for (int j = 0; j < 750; ++j) EXPECT_EQ(smoothed[j].level, curve[j].level);
}

}  // namespace
}  // namespace balloon

namespace balloon {
namespace {

TEST_F(SplCurveTest, MatchedFilterKeepsAHighPassThatAShortWindowWouldCut) {
  // In: the Ref impulse through a second-order high-pass at 80 Hz, Q 0.7 (a bilinear
  // biquad) - what the matched filter with slope 2 models. A 300-sample window cuts the
  // high-pass's ringing; divided by the filter first, the response is short enough.
  const long double fc = 80, q = 0.7L, rate = Rate();
  const long double kk = std::tan(kPi * fc / rate), norm = 1 / (1 + kk / q + kk * kk);
  const long double b0 = norm, b1 = -2 * norm, b2 = norm;
  const long double a1 = 2 * (kk * kk - 1) * norm, a2 = (1 - kk / q + kk * kk) * norm;
  long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (int i = 0; i < 30'000; ++i) {
    const long double x = i == 0 ? 4 : 0;
    const long double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    work_->in[60 + i] = work_->inResponseCopy[60 + i] = static_cast<float>(y);
  }
  work_->ref[60] = 4.0f;
  const int n = N();
  const Spectrum highPass = [&, n](long k) {
    const LComplex z = std::polar(1.0L, -2 * kPi * k / n);  // z^-1
    return 4.0L * std::polar(1.0L, -2 * kPi * k * 8 / n) * (b0 + b1 * z + b2 * z * z) /
           (1.0L + a1 * z + a2 * z * z);
  };
  settings.windowWidthText = "300";
  settings.f3dbText = "80.0";
  settings.qText = "0.70";
  settings.slopeText = "2.0";

  ASSERT_TRUE(Compute());
  const auto [plainLevel, plainPhase] = WorstErrors(Taps({{8, 4}}), highPass, 0, 20, 2000);
  settings.matchedFilterOn = true;
  ASSERT_TRUE(Compute());
  // The filter's phase comes from a numerical integral, so the division leaves a small
  // residual that the window still trims at the lowest frequencies.
  const auto [level, phase] = WorstErrors(Taps({{8, 4}}), highPass, 0, 40, 20'000);
  EXPECT_GT(plainLevel, 3.0);
  EXPECT_GT(plainPhase, 10.0);
  EXPECT_LT(level, 0.6);
  EXPECT_LT(phase, 3.0);
  // Above half the rate the In side has nothing: the floor, as without the filter.
  EXPECT_LT(work_->spectrum.responseCurve[749].level, -120.0f);
}

// The filter's bins are kept between measurements: whatever came before, a curve is the
// one a first computation (a fresh thread, nothing kept) gives, to the last bit.
TEST_F(SplCurveTest, MatchedFilterCurveDoesNotDependOnTheMeasurementBefore) {
  for (int i = 0; i < 3000; ++i)
    work_->in[60 + i] = work_->inResponseCopy[60 + i] =
        static_cast<float>(std::exp(-i / 400.0) * std::sin(i / 7.0));
  work_->ref[60] = 4.0f;
  settings.windowWidthText = "300";
  settings.matchedFilterOn = true;
  const MlsSettings first = settings;
  struct Case {
    const char* change;
    std::function<void(MlsSettings&)> apply;
  };
  const Case cases[] = {
      {"F3dB", [](MlsSettings& s) { s.f3dbText = "120"; }},
      {"Q", [](MlsSettings& s) { s.qText = "1.20"; }},
      {"Slope", [](MlsSettings& s) { s.slopeText = "3.0"; }},
      {"rate", [](MlsSettings& s) { s.rateIndex = 4; }},
      {"order", [](MlsSettings& s) { s.mlsLengthIndex = 1; }},
      {"From", [](MlsSettings& s) { s.fromIndex = 2; }},
      {"nothing", [](MlsSettings&) {}},
  };
  using Curve = std::vector<float>;
  const auto computed = [&] {
    EXPECT_TRUE(Compute());
    Curve curve;
    for (int j = 0; j < 750; ++j) {
      curve.push_back(work_->spectrum.responseCurve[j].level);
      curve.push_back(work_->spectrum.responseCurve[j].phase);
      curve.push_back(work_->spectrum.matchedFilterMagnitude[j].level);
    }
    return curve;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    settings = first;
    c.apply(settings);
    axis.Compute(settings.fromIndex, settings.toIndex);
    Curve fresh;
    std::thread([&] { fresh = computed(); }).join();
    const MlsSettings changed = settings;
    settings = first;
    axis.Compute(settings.fromIndex, settings.toIndex);
    computed();
    settings = changed;
    axis.Compute(settings.fromIndex, settings.toIndex);
    const Curve afterFirst = computed();
    ASSERT_EQ(afterFirst.size(), fresh.size());
    EXPECT_EQ(0, std::memcmp(afterFirst.data(), fresh.data(), fresh.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(computed().data(), fresh.data(), fresh.size() * sizeof(float)));
  }
}

}  // namespace
}  // namespace balloon

namespace balloon {
namespace {

using LComplex2 = std::complex<long double>;
constexpr long double kPi2 = std::numbers::pi_v<long double>;

// A known loudspeaker-like filter: a 300 Hz high-pass (Q 0.707) and a +6 dB peak at 3 kHz
// (Q 1), two bilinear biquads at 48 kHz.
struct KnownFilter {
  struct Biquad {
    long double b0, b1, b2, a1, a2;
  };
  Biquad sections[2];

  KnownFilter() {
    const long double rate = 48'000;
    {
      const long double w = 2 * kPi2 * 300 / rate, alpha = std::sin(w) / (2 * 0.7071L), c = std::cos(w);
      const long double a0 = 1 + alpha;
      sections[0] = {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
    }
    {
      const long double a = std::pow(10.0L, 6.0L / 40), w = 2 * kPi2 * 3000 / rate;
      const long double alpha = std::sin(w) / 2, c = std::cos(w), a0 = 1 + alpha / a;
      sections[1] = {(1 + alpha * a) / a0, -2 * c / a0, (1 - alpha * a) / a0, -2 * c / a0, (1 - alpha / a) / a0};
    }
  }
  // H at e^{jω}.
  LComplex2 At(long double omega) const {
    const LComplex2 z = std::polar(1.0L, -omega);
    LComplex2 h = 1;
    for (const Biquad& s : sections) h *= (s.b0 + s.b1 * z + s.b2 * z * z) / (1.0L + s.a1 * z + s.a2 * z * z);
    return h;
  }
  // The impulse response's first `count` samples, times `gain`.
  std::vector<double> Response(int count, double gain) const {
    std::vector<long double> x(static_cast<std::size_t>(count), 0.0L);
    x[0] = gain;
    for (const Biquad& s : sections) {
      long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
      for (long double& v : x) {
        const long double y = s.b0 * v + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
        x2 = x1, x1 = v, y2 = y1, y1 = y;
        v = y;
      }
    }
    return {x.begin(), x.end()};
  }
};

// The filter heard `delay` samples after the Ref's peak, placed as the recovery leaves a
// recording of order `order`: the period L = 2^order - 1 from position 50 on, the Ref's
// peak at 60, the In response wrapping round the period as the sequence's response does.
void PlaceHeardFilter(test::SplWorkspace& work, int order, long delay) {
  const long period = (1L << order) - 1;
  std::fill(work.ref.begin(), work.ref.end(), 0.0f);
  std::fill(work.in.begin(), work.in.end(), 0.0f);
  std::fill(work.inResponseCopy.begin(), work.inResponseCopy.end(), 0.0f);
  work.ref[60] = 4.0f;
  const std::vector<double> h = KnownFilter().Response(static_cast<int>(period), 4.0);
  for (long t = 0; t < period; ++t) {
    const auto at = static_cast<std::size_t>(50 + (10 + delay + t) % period);
    work.in[at] += static_cast<float>(h[static_cast<std::size_t>(t)]);
    work.inResponseCopy[at] = work.in[at];
  }
}

// With the arrival taken out, the phase is the filter's own at every smoothing setting:
// the bins of each point averaged, the points' phases unwrapped and smoothed as the curve
// does, from the closed form and the reported timing reference.
TEST(SplCurveTiming, KnownFilterHeardSevenMillisecondsLateKeepsItsPhaseAtEverySmoothing) {
  const int order = 16;
  const long delay = 336;  // 7 ms at 48 kHz: a microphone 2.4 m away
  auto work = std::make_unique<test::SplWorkspace>(order);
  PlaceHeardFilter(*work, order, delay);
  FrequencyAxis axis;
  axis.Compute(3, 6);
  MlsSettings settings;
  settings.mlsLengthIndex = order - 13;
  test::RecordingMessages messages;
  std::array<float, 750> refCorrection{};
  const KnownFilter filter;
  const int n = 1 << order;
  const long double delta = 48'000.0L / n;
  for (int smoothing = 0; smoothing <= 5; ++smoothing) {
    SCOPED_TRACE(testing::Message() << "smoothing index " << smoothing);
    settings.smoothingIndex = smoothing;
    const SplOutcome outcome =
        ComputeSplCurve({work->Parts(), axis, settings, messages, refCorrection, {8, 8}});
    ASSERT_TRUE(outcome.computed);
    const long double tau = outcome.timingMs * 48;  // samples
    EXPECT_NEAR(static_cast<double>(tau), delay, 0.25);
    EXPECT_NEAR(outcome.arrivalMs, outcome.timingMs, 1e-9);
    // The closed form: each point the mean of its bins of H e^{-jω (delay - τ)}, unwrapped
    // and smoothed over 2s + 1 points.
    std::vector<long double> truth(750, 0.0L);
    for (int j = 1; j < 749; ++j) {
      const long lo = static_cast<long>(axis[j - 1] / delta);
      const long hi = std::min(static_cast<long>(axis[j] / delta), lo + 5);
      LComplex2 sum = 0;
      for (long k = lo; k <= hi; ++k) {
        const long double w = 2 * kPi2 * k / n;
        sum += filter.At(w) * std::polar(1.0L, -w * (delay - tau));
      }
      truth[j] = std::arg(sum);
    }
    truth[0] = truth[1];
    truth[749] = truth[748];
    for (int j = 1; j < 750; ++j) truth[j] -= 2 * kPi2 * std::round((truth[j] - truth[j - 1]) / (2 * kPi2));
    const int span = 5 - smoothing;
    for (int j = 0; j < 750; ++j) {
      if (axis[j] < 100 || axis[j] > 20'000) continue;
      long double mean = 0;
      for (int i = j - span; i <= j + span; ++i) mean += truth[i];
      mean = mean / (2 * span + 1) * 57.288L;
      const double error = std::remainder(static_cast<double>(work->spectrum.responseCurve[j].phase - mean), 360.0);
      EXPECT_NEAR(error, 0.0, 1.0) << "at " << axis[j] << " Hz";
    }
  }
}

// The flight time changes nothing but the phase: heard 1, 7 or 59 ms late (a microphone
// at 0.3, 2.4 or 20 m) the filter reads the same levels, at the shortest sequences too.
TEST(SplCurveTiming, LevelsDoNotDependOnTheFlightTime) {
  FrequencyAxis axis;
  axis.Compute(3, 6);
  test::RecordingMessages messages;
  std::array<float, 750> refCorrection{};
  for (int order : {13, 16}) {
    auto work = std::make_unique<test::SplWorkspace>(order);
    MlsSettings settings;
    settings.mlsLengthIndex = order - 13;
    settings.windowWidthText = order == 13 ? "8000" : "30000";
    std::vector<float> first;
    for (long delay : {48L, 336L, 2832L}) {
      SCOPED_TRACE(testing::Message() << "order " << order << ", " << delay << " samples late");
      PlaceHeardFilter(*work, order, delay);
      const SplOutcome outcome = ComputeSplCurve({work->Parts(), axis, settings, messages, refCorrection, {8, 8}});
      ASSERT_TRUE(outcome.computed);
      EXPECT_NEAR(outcome.timingMs * 48, delay, 0.25);
      std::vector<float> levels;
      for (int j = 0; j < 750; ++j) levels.push_back(work->spectrum.responseCurve[j].level);
      if (first.empty()) {
        first = levels;
        continue;
      }
      for (int j = 0; j < 750; ++j) {
        if (axis[j] >= 200 && axis[j] <= 20'000) {
          EXPECT_NEAR(levels[j], first[j], 0.1) << "at " << axis[j] << " Hz";
        }
      }
    }
  }
}

}  // namespace
}  // namespace balloon
