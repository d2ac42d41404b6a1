/*
 * Tests ConvertRecording. It turns an interleaved little-endian stereo capture of 32-bit samples
 * (8 bytes per frame: reference then input) into two float records. Each sample is divided by
 * 42000 and multiplied by its channel's sign, while the peaks are the largest magnitudes taken
 * before the signs. The first 536000 entries of each record are cleared, and at most 263499 frames
 * are converted, so frame 263499 is left unused. A sample-by-sample reference checks the faster
 * pass bit for bit, both as is and with a test::BaselineKernels object alive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/LittleEndian.h"
#include "dsp/BaselineKernels.h"
#include "mls/AudioRecording.h"
#include "mls/AudioRun.h"

namespace balloon {
namespace {

class ConvertRecordingTest : public ::testing::Test {
 protected:
  // Frame f occupies bytes 8f to 8f+7: the reference sample first, then the input sample.
  void SetFrame(std::size_t frame, std::int32_t left, std::int32_t right) {
    le::WriteI32(copy, 8 * frame, left);
    le::WriteI32(copy, 8 * frame + 4, right);
  }

  LevelPeaks Convert(std::span<const std::uint8_t> recording) {
    return ConvertRecording(recording, ref, in, settings);
  }

  // The records one entry longer than the conversion clears.
  std::vector<float> ref = std::vector<float>(536'001), in = std::vector<float>(536'001);
  std::vector<std::uint8_t> copy = std::vector<std::uint8_t>(kCaptureCopyBytes);
  MlsSettings settings;
};
// Worked values: 42000 gives 1.0, -21000 gives -0.5, -84000 gives -2 and 420 gives 0.01, each then
// multiplied by its sign. The peaks stay 2 and 0.5 for every sign pair.
TEST_F(ConvertRecordingTest, SamplesAreDividedBy42000WithTheChannelSigns) {
  struct Case {
    int refSign, inSign;
  };
  for (const Case c : {Case{1, 1}, Case{-1, 1}, Case{1, -1}}) {
    SCOPED_TRACE(testing::Message() << "signs " << c.refSign << " " << c.inSign);
    settings.refSign = c.refSign;
    settings.inSign = c.inSign;
    SetFrame(0, 42'000, -21'000);
    SetFrame(1000, -84'000, 420);

    const LevelPeaks peaks = Convert(copy);

    EXPECT_EQ(ref[0], static_cast<float>(c.refSign * 1.0));
    EXPECT_EQ(in[0], static_cast<float>(c.inSign * -0.5));
    EXPECT_EQ(ref[1000], static_cast<float>(c.refSign * -2.0));
    EXPECT_EQ(in[1000], static_cast<float>(c.inSign * 0.01));
    // The peaks are taken before the signs.
    EXPECT_EQ(peaks.ref, 2.0f);
    EXPECT_EQ(peaks.in, 0.5f);
  }
}

// -2147483648 / 42000 ≈ -51130.56, and the reference peak is its magnitude. The largest positive
// sample gives nearly the same value on the input.
TEST_F(ConvertRecordingTest, FullScaleSampleReachesAbout51130) {
  SetFrame(3, INT32_MIN, INT32_MAX);
  const LevelPeaks peaks = Convert(copy);
  EXPECT_NEAR(ref[3], -2147483648.0L / 42000.0L, 1e-2);
  EXPECT_NEAR(peaks.in, 2147483647.0L / 42000.0L, 1e-2);
  EXPECT_NEAR(peaks.ref, 51130.6, 0.1);
}

TEST_F(ConvertRecordingTest, LastRecordedFrameIsNotUsedAndOlderRecordsAreCleared) {
  ref[263'499] = 5.0f;
  in[535'999] = 5.0f;
  in[536'000] = 5.0f;  // beyond what the conversion owns
  SetFrame(263'498, 42'000, 42'000);
  SetFrame(263'499, 84'000, 84'000);

  const LevelPeaks peaks = Convert(copy);

  EXPECT_EQ(ref[263'498], 1.0f);
  EXPECT_EQ(ref[263'499], 0.0f);
  EXPECT_EQ(in[535'999], 0.0f);
  EXPECT_EQ(in[536'000], 5.0f);
  EXPECT_EQ(peaks.ref, 1.0f);
}

// An all-zero copy gives zero peaks and still clears old entries. A 20-byte copy holds frames 0
// and 1 whole but only half of frame 2, which is not converted.
TEST_F(ConvertRecordingTest, SilentOrMissingRecordingGivesZeroPeaks) {
  ref[10] = 3.0f;
  LevelPeaks peaks = Convert(copy);
  EXPECT_EQ(peaks.ref, 0.0f);
  EXPECT_EQ(peaks.in, 0.0f);
  EXPECT_EQ(ref[10], 0.0f);

  // A copy shorter than a recording converts what it holds; the rest stays silent.
  SetFrame(1, 42'000, 0);
  SetFrame(2, 84'000, 0);
  peaks = Convert(std::span<const std::uint8_t>(copy).first(20));
  EXPECT_EQ(ref[1], 1.0f);
  EXPECT_EQ(ref[2], 0.0f);
  EXPECT_EQ(peaks.ref, 1.0f);
}

// The conversion as it was first written, sample by sample: the reference the vector pass
// must match bit for bit.
LevelPeaks ConvertOneByOne(std::span<const std::uint8_t> copy, std::vector<float>& ref,
                           std::vector<float>& in, const MlsSettings& settings) {
  // Clears up to 536000 entries, or the whole record if it is shorter. The frame count is the
  // smallest of 263499, the whole frames in the copy, and the two record sizes.
  std::fill_n(ref.begin(), std::min<std::size_t>(536'000, ref.size()), 0.0f);
  std::fill_n(in.begin(), std::min<std::size_t>(536'000, in.size()), 0.0f);
  const std::size_t frames = std::min({std::size_t{263'499}, copy.size() / 8, ref.size(), in.size()});
  // Any negative sign setting counts as -1; zero and positive count as +1.
  const double refSign = settings.refSign < 0 ? -1.0 : 1.0;
  const double inSign = settings.inSign < 0 ? -1.0 : 1.0;
  LevelPeaks peaks;
  for (std::size_t k = 0; k < frames; ++k) {
    // The quotient stays in double for the peak comparison. It is rounded to float only when
    // stored, after the sign is applied.
    const double r = le::ReadI32(copy, 8 * k) / 42000.0;
    const double m = le::ReadI32(copy, 8 * k + 4) / 42000.0;
    if (std::fabs(r) > peaks.ref) peaks.ref = static_cast<float>(std::fabs(r));
    if (std::fabs(m) > peaks.in) peaks.in = static_cast<float>(std::fabs(m));
    ref[k] = static_cast<float>(refSign * r);
    in[k] = static_cast<float>(inSign * m);
  }
  return peaks;
}

// Compares two records bit for bit (a -0 is not a +0) and names the first difference.
::testing::AssertionResult SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i]))
      return ::testing::AssertionFailure() << "entry " << i << ": " << a[i] << " vs " << b[i];
  return ::testing::AssertionSuccess();
}

// A 64-bit linear congruential step fills the capture with repeatable pseudo-random samples,
// taking the top 32 bits of each state.
TEST_F(ConvertRecordingTest, VectorPassGivesTheSampleBySampleBits) {
  // Full-scale and clipped samples, exact quotients, recordings whose lengths are not whole
  // vectors, and old contents in records of several sizes.
  std::uint64_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::int32_t>(seed >> 32);
  };
  for (std::size_t i = 0; i < kRecordBytes / 4; ++i) le::WriteI32(copy, 4 * i, next());
  const std::int32_t extremes[] = {INT32_MIN, INT32_MAX, INT32_MIN + 1, -1, 0, 1, 42'000,
                                   -42'000, 0x7FFFFF00, -0x7FFFFF00, 2625 << 8, -(2625 << 20)};
  // Frames 5 to 16 carry the extremes, each paired with the one three places on (modulo 12), so
  // the two channels differ.
  for (std::size_t i = 0; i < std::size(extremes); ++i) SetFrame(5 + i, extremes[i], extremes[(i + 3) % 12]);
  SetFrame(263'498, INT32_MIN, INT32_MAX);  // the clipping peak in the last frame used
  SetFrame(263'499, INT32_MIN, INT32_MIN);  // and one in the frame that is not used

  struct Case {
    std::size_t bytes, records;
    int refSign, inSign;
  };
  // Cases cover the full copy, the recording length, whole frames short of the limit, a copy
  // ending in half a frame, a copy that is empty or nearly so, and records shorter than the frame
  // count (263001 and 7 entries, and 100 entries with one frame). In those cases the record size
  // limits the conversion.
  const Case cases[] = {
      {kCaptureCopyBytes, 536'001, 1, 1},    {kCaptureCopyBytes, 536'001, -1, 1},
      {kRecordBytes, 536'001, 1, -1},        {8 * 263'497, 536'001, -1, -1},
      {8 * 17 + 4, 536'001, 1, 1},           {8 * 3, 536'001, 1, 1},
      {8 * 1, 100, -1, 1},                   {0, 536'001, 1, 1},
      {kCaptureCopyBytes, 263'001, 1, 1},    {kCaptureCopyBytes, 7, 1, -1},
  };
  for (const bool baseline : {false, true}) {
    std::optional<test::BaselineKernels> plain;
    if (baseline) plain.emplace();
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (baseline ? "baseline" : "vector") << " copy, " << c.bytes
                                      << " bytes, records of " << c.records << ", signs "
                                      << c.refSign << " " << c.inSign);
      settings.refSign = c.refSign;
      settings.inSign = c.inSign;
      const std::span<const std::uint8_t> recording = std::span<const std::uint8_t>(copy).first(c.bytes);
      // Both sides start from the same old contents, 7 and -7, so the clearing is compared as well
      // as the conversion.
      std::vector<float> oldRef(c.records, 7.0f), oldIn(c.records, -7.0f);
      ref.assign(c.records, 7.0f);
      in.assign(c.records, -7.0f);

      const LevelPeaks expected = ConvertOneByOne(recording, oldRef, oldIn, settings);
      const LevelPeaks peaks = Convert(recording);

      EXPECT_TRUE(SameBits(ref, oldRef));
      EXPECT_TRUE(SameBits(in, oldIn));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(peaks.ref), std::bit_cast<std::uint32_t>(expected.ref));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(peaks.in), std::bit_cast<std::uint32_t>(expected.in));
    }
  }
}

}  // namespace
}  // namespace balloon
