// The exponential sweep and its deconvolution, checked against closed forms: a linear
// filter's level from its biquad formula, the harmonics of a memoryless polynomial from
// the trigonometric identities sin² = (1 - cos 2x)/2 and sin³ = (3 sin x - sin 3x)/4.

#include "dsp/SweepDeconvolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/ExpSweep.h"
#include "model/FrequencyAxis.h"

namespace balloon {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// A biquad in direct form I with its closed-form response, from the usual audio recipes.
struct Biquad {
  double b0, b1, b2, a1, a2;  // a0 = 1

  static Biquad HighPass(double hz, double q, double rate) {
    const double w = 2 * kPi * hz / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha;
    return {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
  }
  static Biquad Peak(double hz, double q, double gainDb, double rate) {
    const double a = std::pow(10.0, gainDb / 40), w = 2 * kPi * hz / rate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    const double a0 = 1 + alpha / a;
    return {(1 + alpha * a) / a0, -2 * c / a0, (1 - alpha * a) / a0, -2 * c / a0, (1 - alpha / a) / a0};
  }
  Complex At(double hz, double rate) const {
    const Complex z1 = std::polar(1.0, -2 * kPi * hz / rate);
    return (b0 + b1 * z1 + b2 * z1 * z1) / (1.0 + a1 * z1 + a2 * z1 * z1);
  }
  std::vector<double> Filter(const std::vector<double>& x) const {
    std::vector<double> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      y[i] = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = x[i], y2 = y1, y1 = y[i];
    }
    return y;
  }
};

std::vector<double> SweepSignal(const ExpSweep& sweep, std::size_t total) {
  std::vector<float> s(static_cast<std::size_t>(sweep.Length()));
  sweep.Generate(s);
  std::vector<double> x(total, 0.0);
  for (std::size_t i = 0; i < s.size(); ++i) x[i] = s[i];
  return x;
}

// `x` delayed by `delay` samples and scaled, as a float channel.
std::vector<float> Channel(const std::vector<double>& x, int delay, double gain) {
  std::vector<float> out(x.size(), 0.0f);
  for (std::size_t i = static_cast<std::size_t>(delay); i < x.size(); ++i)
    out[i] = static_cast<float>(gain * x[i - static_cast<std::size_t>(delay)]);
  return out;
}

FrequencyAxis Axis() {
  FrequencyAxis axis;
  axis.Compute(3, 6);  // 10 Hz .. 50 kHz
  return axis;
}

TEST(ExpSweep, RefusesWhatCannotBeSweptWithAClearMessage) {
  struct Case {
    const char* what;
    ExpSweepSettings settings;
    const char* message;  // a part of the refusal; empty: accepted
  };
  const auto with = [](auto change) {
    ExpSweepSettings s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"built-in", {}, ""},
      {"stop at half the rate", with([](auto& s) { s.stopHz = 24'000; }), ""},
      {"stop above half the rate", with([](auto& s) { s.stopHz = 24'000.5; }),
       "The sweep's stop frequency of 24000.5 Hz is above half the sampling rate (24000 Hz)."},
      {"96 kHz stop at 48 kHz rate", with([](auto& s) { s.stopHz = 48'000; }), "above half the sampling rate"},
      {"start at 0", with([](auto& s) { s.startHz = 0; }), "start frequency must be above 0 Hz"},
      {"start above stop", with([](auto& s) { s.startHz = 30'000; s.sampleRate = 96'000; }),
       "below its stop frequency"},
      {"too short", with([](auto& s) { s.lengthSamples = 4'095; }), "must last 4096 to"},
      {"too long", with([](auto& s) { s.lengthSamples = kMaxSweepSamples + 1; }), "must last 4096 to"},
      {"fades take most of it", with([](auto& s) { s.lengthSamples = 10'000; s.fadeInSamples = 4'000; s.fadeOutSamples = 1'001; }),
       "fade-in and fade-out"},
      {"rate", with([](auto& s) { s.sampleRate = 1'000; }), "sampling rate must be 8000 to 192000 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string problem = SweepSettingsProblem(c.settings);
    if (*c.message == '\0')
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.message), std::string::npos) << problem;
  }
}

TEST(ExpSweep, DescriptionReadsBackAndJunkIsNotOne) {
  ExpSweepSettings s;
  s.startHz = 31.5;
  s.stopHz = 16'000;
  s.lengthSamples = 100'000;
  s.fadeInSamples = 1'234;
  s.fadeOutSamples = 56;
  ExpSweepSettings read;
  read.sampleRate = 96'000;
  ASSERT_TRUE(ParseSweepText(ExpSweep(s).Describe(), read));
  EXPECT_EQ(read.startHz, 31.5);
  EXPECT_EQ(read.stopHz, 16'000);
  EXPECT_EQ(read.lengthSamples, 100'000);
  EXPECT_EQ(read.fadeInSamples, 1'234);
  EXPECT_EQ(read.fadeOutSamples, 56);
  EXPECT_EQ(read.sampleRate, 96'000);  // not part of the text
  for (const std::string junk :
       {"", "exponential sweep", "exponential sweep: start 20 Hz, stop 20000 Hz, length 1e99, fade-in 0, fade-out 0",
        "exponential sweep: start nan Hz, stop 20000 Hz, length 4096, fade-in 0, fade-out 0",
        "exponential sweep: start 20 Hz, stop 20000 Hz, length 4096.5, fade-in 0, fade-out 0",
        "exponential sweep: start 20 Hz, stop 20000 Hz, length 4096, fade-in 0, fade-out 0 and more"}) {
    SCOPED_TRACE(junk);
    EXPECT_FALSE(ParseSweepText(junk, read));
  }
}

// The instantaneous frequency f1·e^(n/L): the phase difference over a few samples around
// n matches 2π·f(n)/rate per sample.
TEST(ExpSweep, FrequencyRisesByTheSameRatioInEqualTimes) {
  ExpSweepSettings s;
  s.fadeInSamples = s.fadeOutSamples = 0;
  const ExpSweep sweep(s);
  EXPECT_NEAR(sweep.FrequencyAt(0), 20.0, 1e-9);
  EXPECT_NEAR(sweep.FrequencyAt(s.lengthSamples), 20'000.0, 1e-6);
  EXPECT_NEAR(sweep.HarmonicAdvance(2), s.lengthSamples * std::log(2.0) / std::log(1000.0), 1e-6);
  std::vector<float> x(static_cast<std::size_t>(s.lengthSamples));
  sweep.Generate(x);
  // Count zero crossings over one second from sample 96000: f rises from f(96000) to
  // f(144000), and the crossings number twice the cycles, the integral of f.
  int crossings = 0;
  for (int n = 96'000; n < 144'000; ++n) crossings += (x[n] < 0) != (x[n + 1] < 0);
  const double l = sweep.RateConstant();
  const double cycles = 20.0 * l / 48'000 * (std::exp(144'000 / l) - std::exp(96'000 / l));
  EXPECT_NEAR(crossings, 2 * cycles, 2.0);
}

// A high-pass at 60 Hz and a +6 dB peak at 1 kHz, delayed and scaled; the Ref is the sweep
// itself at another delay and gain. The curve is the filter's level (times the In gain:
// the Ref's flat level is both subtracted and added back; and times 2, the MLS curves'
// scale), within 0.1 dB from 50 Hz to 0.8 x the stop frequency.
TEST(SweepDeconvolution, RecoversAKnownFiltersLevelWithinATenthOfADecibel) {
  const ExpSweep sweep{ExpSweepSettings{}};
  SweepDeconvolution deconvolution(sweep);
  const std::size_t n = static_cast<std::size_t>(deconvolution.TransformPoints());
  EXPECT_EQ(n, std::size_t{1} << 18);
  const double rate = 48'000;
  const Biquad highPass = Biquad::HighPass(60, 0.8, rate), peak = Biquad::Peak(1'000, 2, 6, rate);
  const std::vector<double> x = SweepSignal(sweep, n);
  const std::vector<float> ref = Channel(x, 7, 0.5), in = Channel(peak.Filter(highPass.Filter(x)), 130, 0.3);

  const ImpulsePeaks peaks = deconvolution.Deconvolve(ref, in);
  // The deconvolution's band-pass is of minimum phase: peaks come a few samples late.
  EXPECT_NEAR(peaks.refPeak, 7, 3);
  EXPECT_NEAR(peaks.inPeak, 130, 3);
  SweepCurves curves;
  const FrequencyAxis axis = Axis();
  deconvolution.ComputeCurves(axis.Values(), curves);
  int checked = 0;
  double worst = 0;
  for (int j = 0; j < kFrequencyPoints; ++j) {
    const double f = axis[j];
    if (f < 50 || f > 0.8 * 20'000) continue;
    const Complex h = highPass.At(f, rate) * peak.At(f, rate);
    // On the MLS curves' scale: the recovery's responses hold 2 x the response.
    const double expected = 20 * std::log10(2 * 0.3 * std::abs(h));
    worst = std::max(worst, std::fabs(curves.level[j] - expected));
    // The phase: the filter's, less the 123 samples the In lags the Ref.
    const Complex expectedTurn = h * std::polar(1.0, -2 * kPi * f * 123 / rate);
    const double phaseError =
        std::arg(std::polar(1.0, curves.phase[j] / 57.288) / expectedTurn) * 57.288;
    ASSERT_LT(std::fabs(phaseError), 1.0) << f << " Hz";
    ++checked;
  }
  EXPECT_LT(worst, 0.1);
  EXPECT_GT(checked, 400);
  // A linear system has no harmonics: they stay below the deconvolution's floor.
  for (int j = 200; j < 400; ++j) EXPECT_LT(curves.thd[j], 1e-3) << axis[j];
}

// A memoryless polynomial d + a2 d² + a3 d³ on the unit sweep, then a filter: at the
// microphone H2 = a2/2 · |G(2f)| / ((1 + 3a3/4)|G(f)|) and H3 = a3/4 · |G(3f)| / (...).
// The sweep stops at 7.5 kHz, so the third harmonic stays below half the rate; harmonics
// are measured up to a third of an octave below the stop.
TEST(SweepDeconvolution, SeparatesAPolynomialsHarmonicsWithinHalfADecibel) {
  ExpSweepSettings s;
  s.stopHz = 7'500;
  const ExpSweep sweep(s);
  SweepDeconvolution deconvolution(sweep);
  const std::size_t n = static_cast<std::size_t>(deconvolution.TransformPoints());
  const double rate = 48'000, a2 = 0.08, a3 = 0.06;
  const Biquad filter = Biquad::Peak(2'000, 1.0, -8, rate);
  std::vector<double> x = SweepSignal(sweep, n);
  std::vector<double> bent(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) bent[i] = x[i] + a2 * x[i] * x[i] + a3 * x[i] * x[i] * x[i];
  const std::vector<float> ref = Channel(x, 20, 1.0), in = Channel(filter.Filter(bent), 40, 1.0);
  deconvolution.Deconvolve(ref, in);
  for (int k = kFirstHarmonic; k <= kLastHarmonic; ++k) EXPECT_GT(deconvolution.HarmonicWindowLength(k), 1'000);
  SweepCurves curves;
  const FrequencyAxis axis = Axis();
  deconvolution.ComputeCurves(axis.Values(), curves);

  const double fundamental = 1 + 0.75 * a3;
  int checked = 0;
  for (int j = 0; j < kFrequencyPoints; ++j) {
    const double f = axis[j];
    if (f < 100) continue;
    const double g = std::abs(filter.At(f, rate));
    const double top = s.stopHz / std::cbrt(2.0);
    if (2 * f <= top) {
      const double h2 = a2 / 2 * std::abs(filter.At(2 * f, rate)) / (fundamental * g);
      EXPECT_NEAR(RatioDb(curves.Harmonic(2, j)), 20 * std::log10(h2), 0.5) << f << " Hz";
      ++checked;
    }
    if (3 * f <= top) {
      const double h2 = a2 / 2 * std::abs(filter.At(2 * f, rate)) / (fundamental * g);
      const double h3 = a3 / 4 * std::abs(filter.At(3 * f, rate)) / (fundamental * g);
      EXPECT_NEAR(RatioDb(curves.Harmonic(3, j)), 20 * std::log10(h3), 0.5) << f << " Hz";
      // THD only where every harmonic it sums lies inside the sweep; above, it is partial
      // and not given, never silently low.
      if (kLastHarmonic * f <= top) {
        EXPECT_NEAR(RatioDb(curves.thd[j]), 10 * std::log10(h2 * h2 + h3 * h3), 0.5) << f << " Hz";
        EXPECT_NEAR(RatioPercent(curves.thd[j]), 100 * std::hypot(h2, h3), 0.06 * 100 * std::hypot(h2, h3));
      } else {
        EXPECT_TRUE(std::isnan(curves.thd[j])) << f << " Hz";
      }
    }
  }
  EXPECT_GT(checked, 250);
  // Near and above the stop frequency's half (third) H2 (H3) is not measured, nor THD.
  const int top = axis.Values().size() - 1;
  EXPECT_TRUE(std::isnan(curves.Harmonic(2, top)));
  EXPECT_TRUE(std::isnan(curves.thd[top]));
}

// The linear responses go where the MLS recovery leaves its own: the Ref peak, 2 x its
// height, at 50 + D with D = front + 4 (at least 10), nothing more than 10 samples before;
// the In response keeps its lag and its level against the Ref. (The peaks are those of
// the sweep's band, 20 Hz to 20 kHz, not of a full-band impulse.)
TEST(SweepDeconvolution, PlacesTheLinearResponsesInTheRecoverysLayout) {
  const ExpSweep sweep{ExpSweepSettings{}};
  SweepDeconvolution deconvolution(sweep);
  const std::vector<double> x = SweepSignal(sweep, static_cast<std::size_t>(deconvolution.TransformPoints()));
  deconvolution.Deconvolve(Channel(x, 300, 0.25), Channel(x, 345, 0.125));
  // The records and the copy as long as the part PlaceInStores clears.
  std::vector<float> ref(536'000), in(536'000), inCopy(536'000);
  for (const auto& [front, lead] : {std::pair{"6", 10}, std::pair{"20", 24}}) {
    SCOPED_TRACE(front);
    const ImpulsePeaks peaks = deconvolution.PlaceInStores(ref, in, inCopy, front);
    EXPECT_NEAR(peaks.refPeak, 300, 3);
    EXPECT_EQ(peaks.inPeak - peaks.refPeak, 45);
    const float refTop = ref[50 + lead];
    EXPECT_GT(refTop, 0.2f);
    EXPECT_NEAR(in[50 + lead + 45] / refTop, 0.5, 1e-4);
    for (int i = 0; i < 60'000; ++i) ASSERT_LE(std::fabs(ref[i]), refTop) << i;
    EXPECT_EQ(inCopy[50 + lead + 45], in[50 + lead + 45]);
    for (int i = 0; i < 50 + lead - 10; ++i) ASSERT_EQ(ref[i], 0.0f) << i;
    for (int i = 0; i < 50; ++i) ASSERT_EQ(in[i], 0.0f) << i;
  }
}

}  // namespace
}  // namespace balloon
