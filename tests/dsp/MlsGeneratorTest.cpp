/*
 * Checks that the generator writes the MLS into an interleaved stereo 32-bit play buffer after a
 * silent lead-in, either plain or through a pre-emphasis high-pass. The Generator struct holds the
 * tables, the play buffer, the pre-emphasis arrays and the transform tables, and Parts() passes
 * them together to GenerateMls. Left, Right and Plain read frames past the lead-in and give the
 * expected unfiltered sample. Filtered output is compared with a long-double reference
 * convolution, and at full volume with the 32-bit clip limits.
 */
#include "dsp/MlsGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/MlsSequence.h"

namespace balloon {
namespace {

// At Volume 10 a plain sample is ±213,468,160. At Volume 100 it is ±2,134,681,600, still within
// int32.
constexpr std::int64_t kUnit = 21'346'816;  // sample amplitude per Volume step

std::size_t LengthOf(int order) { return (std::size_t{1} << order) - 1; }

// The generator's workspace for sequences up to `order`: the tables, a play buffer that
// holds the lead-in and L stereo frames (and at least the 268,000 samples every run
// clears), the pre-emphasis arrays and the transform tables.
struct Generator {
  // For order 13, lead-in plus 2 × 8191 samples is below 268,000, so the buffer holds the 268,000
  // samples a run clears. For order 18, 2 × 262,143 plus the lead-in is the larger size. For order
  // 10, the pre-emphasis arrays get 2 << 10 = 2048 entries.
  explicit Generator(int order)
      : tables(MlsTables::ForOrder(order)),
        play(std::max<std::size_t>(268'000, kPlayLeadInSamples + 2 * LengthOf(order))),
        preEmphasis(std::size_t{2} << order) {}
  MlsGeneration Parts() { return {tables, play, preEmphasis, fft}; }

  MlsTables tables;
  std::vector<std::int32_t> play;
  PreEmphasisWork preEmphasis;
  FftTables fft;
};

// Frame k sits at lead-in + 2k (left) and lead-in + 2k + 1 (right).
std::int32_t Left(const Generator& gen, std::size_t frame) {
  return gen.play[kPlayLeadInSamples + 2 * frame];
}
std::int32_t Right(const Generator& gen, std::size_t frame) {
  return gen.play[kPlayLeadInSamples + 2 * frame + 1];
}
// A bit of 1 gives the negative amplitude, the same sign rule as the ±1 sequence.
std::int32_t Plain(const Generator& gen, std::size_t frame, std::int32_t amplitude) {
  return MlsBit(gen.tables.bits, frame) ? -amplitude : amplitude;
}

// Filling with 99 shows that every checked sample is written, not left over. Frames from L − 1000
// up to sample 268,000 must read 0, which is the silent tail.
TEST(GenerateMls, Order13PlaysTheSequenceAfterALeadInAndEndsWithASilentTail) {
  Generator gen(13);
  std::fill(gen.play.begin(), gen.play.end(), 99);  // what a previous run left
  MlsSettings settings;  // Volume 10, pre-emphasis "0.0"
  EXPECT_EQ(GenerateMls(gen.Parts(), settings, 13), "MLS 4,  Taps [ 8,9,11,12 ],  Length = 8191   ");
  const std::size_t length = LengthOf(13);
  const std::int32_t amplitude = static_cast<std::int32_t>(10 * kUnit);
  for (int i = 0; i < kPlayLeadInSamples; ++i) ASSERT_EQ(gen.play[i], 0) << i;
  for (std::size_t k = 0; k < length - 1000; ++k) {
    ASSERT_EQ(Left(gen, k), Plain(gen, k, amplitude)) << k;
    ASSERT_EQ(Right(gen, k), Plain(gen, k, amplitude)) << k;
  }
  for (std::size_t i = kPlayLeadInSamples + 2 * (length - 1000); i < 268'000; ++i)
    ASSERT_EQ(gen.play[i], 0) << i;
}

// Negative, unparsable and empty texts all behave like "0.0": plain frames up to L − 1001, silence
// from L − 1000.
TEST(GenerateMls, PreEmphasisTextsThatAreNotAboveZeroPlayThePlainSequence) {
  for (const char* text : {"0.0", "-250", "abc", ""}) {
    Generator gen(13);
    MlsSettings settings;
    settings.preEmphasisText = text;
    GenerateMls(gen.Parts(), settings, 13);
    const std::size_t length = LengthOf(13);
    for (std::size_t k : {0ul, 100ul, length - 1001}) EXPECT_EQ(Left(gen, k), Plain(gen, k, 10 * kUnit)) << text;
    EXPECT_EQ(Left(gen, length - 1000), 0) << text;
    EXPECT_EQ(Right(gen, length - 1), 0) << text;
  }
}

// Volume 0 must give zeros through 268,000 samples both plain and with pre-emphasis at 1000.
TEST(GenerateMls, VolumeZeroSilencesBothForms) {
  for (const char* preEmphasis : {"0.0", "1000"}) {
    Generator gen(13);
    MlsSettings settings;
    settings.volume = 0;
    settings.preEmphasisText = preEmphasis;
    GenerateMls(gen.Parts(), settings, 13);
    for (std::size_t i = 0; i < 268'000; ++i) ASSERT_EQ(gen.play[i], 0) << preEmphasis << " " << i;
  }
}

// Unlike GenerateMls, every one of the L frames is written with no silent tail, and the
// pre-emphasis text has no effect.
TEST(GenerateMlsPlain, WritesEveryFrameOfTheSequenceAndClearsTheRest) {
  Generator gen(18);
  std::fill(gen.play.begin(), gen.play.end(), 99);
  MlsSettings settings;
  settings.preEmphasisText = "500";  // ignored here
  EXPECT_EQ(GenerateMlsPlain(gen.tables, gen.play, settings, 18), "MLS 2,  Taps [ 10,17,-1,-1 ],  Length = 262143   ");
  const std::size_t length = LengthOf(18);
  for (std::size_t k = 0; k < length; ++k) {
    ASSERT_EQ(Left(gen, k), Plain(gen, k, 10 * kUnit)) << k;
    ASSERT_EQ(Right(gen, k), Left(gen, k)) << k;
  }
  for (int i = 0; i < kPlayLeadInSamples; ++i) ASSERT_EQ(gen.play[i], 0);
  for (std::size_t i = kPlayLeadInSamples + 2 * length; i < gen.play.size(); ++i)
    ASSERT_EQ(gen.play[i], 0) << i;
}

// Order 19 (above the order-13 stores) and order 1 both give an empty caption and leave sample 60
// at 5.
TEST(GenerateMls, RefusesOrdersOutsideTheStoresAndTouchesNothing) {
  Generator gen(13);
  gen.play[60] = 5;
  MlsSettings settings;
  EXPECT_EQ(GenerateMls(gen.Parts(), settings, 19), "");
  EXPECT_EQ(GenerateMlsPlain(gen.tables, gen.play, settings, 1), "");
  EXPECT_EQ(gen.play[60], 5);
}

// Reference for the pre-emphasised sequence, in long double: g is the real part of the
// inverse transform of 1.97 H[k] over the positive half of the spectrum (k < N/2), with
// H the high-pass j(f/f0) / (1 + j(f/f0)); e is the circular convolution of the +-1
// sequence with g.
std::vector<long double> ReferencePreEmphasis(const MlsTables& tables, int order, double f0,
                                              double rate) {
  // N = 2^order bins, and the sequence period L = N − 1.
  const std::size_t size = std::size_t{1} << order, length = size - 1;
  const long double pi = 3.14159265358979323846264338L;
  std::vector<long double> g(length);
  for (std::size_t m = 0; m < length; ++m) {
    long double sum = 0;
    for (std::size_t k = 0; k < size / 2; ++k) {
      const long double x = (rate * k / size) / f0, d = x * x + 1;
      // Reducing k·m modulo N before scaling keeps each angle within one turn, which keeps the
      // long-double cosine accurate.
      const long double angle = 2 * pi * static_cast<long double>((k * m) % size) / size;
      // With H = (x² + jx) / (1 + x²), the real part of H·e^{jθ} is x²/d·cosθ − x/d·sinθ.
      sum += 1.97L * (x * x / d * std::cos(angle) - x / d * std::sin(angle));
    }
    g[m] = sum / size;
  }
  std::vector<long double> e(length);
  // Adding L before subtracting m keeps the circular index non-negative.
  for (std::size_t q = 0; q < length; ++q) {
    long double sum = 0;
    for (std::size_t m = 0; m < length; ++m)
      sum += g[m] * (MlsBit(tables.bits, (q + length - m) % length) ? -1 : 1);
    e[q] = sum;
  }
  return e;
}

TEST(GenerateMls, PreEmphasisFiltersTheSequenceIntoBothChannels) {
  Generator gen(10);
  MlsSettings settings;
  settings.preEmphasisText = "1000";
  const int order = 10;
  GenerateMls(gen.Parts(), settings, order);
  const auto e = ReferencePreEmphasis(gen.tables, order, 1000.0, 48'000.0);
  // Tolerance is 2e-6 of the scale, so it grows with the output level.
  const double scale = 83'386.0 * 10 * 256;
  for (std::size_t q = 0; q < e.size(); ++q) {
    ASSERT_NEAR(Left(gen, q), static_cast<double>(e[q]) * scale, 2e-6 * scale) << q;
    ASSERT_EQ(Right(gen, q), Left(gen, q)) << q;
  }
}

// With one channel the left channel plays the plain sequence for every frame, and only the right
// channel is filtered at 96 kHz.
TEST(GenerateMls, WithOneChannelOnlyTheRightOneIsPreEmphasised) {
  Generator gen(10);
  MlsSettings settings;
  settings.preEmphasisText = "1000";
  settings.twoChannels = false;
  settings.rateIndex = 6;  // 96000
  const int order = 10;
  GenerateMls(gen.Parts(), settings, order);
  const auto e = ReferencePreEmphasis(gen.tables, order, 1000.0, 96'000.0);
  const double scale = 83'386.0 * 10 * 256;
  for (std::size_t q = 0; q < e.size(); ++q) {
    ASSERT_EQ(Left(gen, q), Plain(gen, q, 10 * kUnit)) << q;  // no silent tail either
    ASSERT_NEAR(Right(gen, q), static_cast<double>(e[q]) * scale, 2e-6 * scale) << q;
  }
}

// At full volume the filtered peaks (near 1.97 x the amplitude) lie beyond 32 bits: they
// are held at the limit instead of wrapping round to the opposite sign.
TEST(GenerateMls, PreEmphasisedSamplesBeyondThirtyTwoBitsAreClipped) {
  Generator gen(10);
  MlsSettings settings;
  settings.preEmphasisText = "1000";
  settings.volume = 100;
  const int order = 10;
  GenerateMls(gen.Parts(), settings, order);
  const auto e = ReferencePreEmphasis(gen.tables, order, 1000.0, 48'000.0);
  // 83,386 × 100 × 256 = 2,134,681,600, so a filtered value near 1.97 times that reaches about
  // 4.2e9, past int32.
  const long double scale = 83'386.0L * 100 * 256;
  int clipped = 0;
  for (std::size_t q = 0; q < e.size(); ++q) {
    const long double ideal = e[q] * scale;
    // 2.2e9 lies above the int32 maximum (about 2.147e9). Only values clearly past the limit are
    // required to equal it.
    if (ideal > 2.2e9L) {
      ASSERT_EQ(Left(gen, q), std::numeric_limits<std::int32_t>::max()) << q;
      ++clipped;
    } else if (ideal < -2.2e9L) {
      ASSERT_EQ(Left(gen, q), std::numeric_limits<std::int32_t>::min()) << q;
      ++clipped;
    } else {
      // For values near the limit, whether clipped or not, only the sign is checked. This still
      // catches wrap-round to the opposite sign.
      ASSERT_EQ(std::signbit(static_cast<double>(Left(gen, q))), std::signbit(static_cast<double>(ideal))) << q;
    }
  }
  // Without at least one clipped sample the test would not exercise clipping.
  EXPECT_GT(clipped, 0);
}

}  // namespace
}  // namespace balloon
