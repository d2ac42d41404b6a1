#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "base/LittleEndian.h"
#include "mls/AudioRecording.h"
#include "mls/AudioRun.h"

namespace balloon {
namespace {

class ConvertRecordingTest : public ::testing::Test {
 protected:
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

}  // namespace
}  // namespace balloon
