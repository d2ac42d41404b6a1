/*
 * Tests AudioRun against a scripted card that logs each call and can fail a chosen step. A start
 * opens and prepares the output, then the input, then queues the capture buffer and starts
 * recording before playback. A failing step is reported in the device's words under the "MLS
 * Control" caption, and everything already opened is released, input before output. Recording and
 * playback completions each release their own device in whichever order they arrive. The recording
 * completion also copies the recorded bytes out. Only one run may be in progress at a time.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mls/AudioRun.h"
#include "support/Doubles.h"
#include "support/ScriptedSoundCard.h"

namespace balloon {
namespace {

using Log = std::vector<std::string>;

// Output device 1 and input device 2 at 96000. The input prepares 2108000 bytes, which is 263500
// frames of 8 bytes.
const Log kStartSteps = {"Open out 1 96000", "Prepare out 2144000", "Open in 2 96000",
                         "Prepare in 2108000", "AddBuffer in", "Start in", "Start out"};

class AudioRunTest : public ::testing::Test {
 protected:
  // Distinct ids let the log show which device each direction opened.
  AudioRunTest() {
    settings.outputDeviceId = 1;
    settings.inputDeviceId = 2;
  }

  // The buffers the card plays from and records into, as long as the card's.
  std::vector<std::int32_t> play = std::vector<std::int32_t>(kPlayBytes / 4);
  std::vector<std::uint8_t> capture = std::vector<std::uint8_t>(kRecordBytes);
  test::ScriptedSoundCard card;
  test::RecordingMessages messages;
  MlsSettings settings;
  AudioRun run{card, messages, {play, capture}, settings};
};
// The card must use the fixture's own buffers as given. The format is two channels of 24 valid
// bits in 32-bit containers.
TEST_F(AudioRunTest, RecordingStartsBeforePlaybackOverTheSharedBuffers) {
  ASSERT_TRUE(run.StartPlayAndRecord(96'000));
  EXPECT_EQ(card.log, kStartSteps);
  EXPECT_EQ(card.preparedOut.data(), reinterpret_cast<std::uint8_t*>(play.data()));
  EXPECT_EQ(card.preparedIn.data(), capture.data());
  const AudioFormat format = *card.lastFormat;
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.containerBits, 32);
  EXPECT_EQ(format.validBits, 24);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(run.RunInProgress());
}

// A recording of what the order needs: one period and a lead-in of 350 ms or one period,
// whichever is shorter; never more than the whole buffer. Playback as long as the recording.
TEST_F(AudioRunTest, OrderRecordingIsALeadInAndOnePeriodAndPlaysAsLong) {
  // 350 ms is 16800 frames at 48000 and 33600 at 96000. Order 13's period of 8191 is shorter than
  // that, so the lead-in is one period: 2 × 8191. Order 18 would need 262143 + 16800 = 278943
  // frames, more than the whole buffer, so it is held at 263500.
  struct Case {
    int order, rate;
    std::size_t frames;
  };
  const Case cases[] = {{13, 48'000, 2 * 8191},          {14, 48'000, 2 * 16'383},
                        {15, 48'000, 32'767 + 16'800},    {16, 48'000, 65'535 + 16'800},
                        {16, 96'000, 65'535 + 33'600},    {17, 48'000, 131'071 + 16'800},
                        {18, 48'000, 263'500},            {18, 96'000, 263'500}};
  for (const Case& c : cases) EXPECT_EQ(OrderRecordFrames(c.order, c.rate), c.frames) << c.order;

  // 82335 frames (order 16 at 48000) limits both prepared buffers to 82335 × 8 bytes, with
  // playback still starting at the shared play buffer.
  ASSERT_TRUE(run.StartPlayAndRecord(48'000, 82'335));
  EXPECT_EQ(card.preparedIn.size(), 82'335u * 8);
  EXPECT_EQ(card.preparedOut.size(), 82'335u * 8);
  EXPECT_EQ(card.preparedOut.data(), reinterpret_cast<std::uint8_t*>(play.data()));
}

// Each failing step is reported with the device's own words, and everything the run had
// opened is given back, so the next run opens the devices again.
TEST_F(AudioRunTest, FailingStartStepIsReportedAndReleasesWhatWasOpened) {
  // Open steps fail with code 4 and the others with 11. The release list holds only what the
  // failing step left open: no Unprepare before a Prepare has succeeded, and a Stop in only once
  // recording has started. Afterwards, the same run object must start cleanly with the full
  // sequence.
  struct Case {
    std::string step;
    std::string message;
    Log release;
  };
  const std::vector<Case> cases = {
      {"Open out", "out error 4", {}},
      {"Prepare out", "out error 11", {"Reset out", "Close out"}},
      {"Open in", "in error 4", {"Reset out", "Unprepare out", "Close out"}},
      {"Prepare in", "in error 11",
       {"Reset in", "Close in", "Reset out", "Unprepare out", "Close out"}},
      {"AddBuffer in", "in error 11 7",
       {"Reset in", "Unprepare in", "Close in", "Reset out", "Unprepare out", "Close out"}},
      {"Start in", "in error 11",
       {"Reset in", "Unprepare in", "Close in", "Reset out", "Unprepare out", "Close out"}},
      {"Start out", "out error 11",
       {"Stop in", "Reset in", "Unprepare in", "Close in", "Reset out", "Unprepare out",
        "Close out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    test::ScriptedSoundCard failing;
    test::RecordingMessages shown;
    AudioRun failingRun(failing, shown, {play, capture}, settings);
    failing.Fail(c.step, c.step.starts_with("Open") ? 4 : 11);

    EXPECT_FALSE(failingRun.StartPlayAndRecord(96'000));

    ASSERT_EQ(shown.shown.size(), 1u);
    EXPECT_EQ(shown.shown[0].text, c.message);
    EXPECT_EQ(shown.shown[0].caption, "MLS Control");
    EXPECT_EQ(shown.shown[0].icon, MessageIcon::kWarning);
    // Finds the failing step in kStartSteps by prefix, so the expected log is every step up to and
    // including it, followed by the releases.
    std::size_t attempted = 0;
    while (attempted < kStartSteps.size() && !kStartSteps[attempted].starts_with(c.step)) ++attempted;
    Log expected(kStartSteps.begin(), kStartSteps.begin() + static_cast<long>(attempted) + 1);
    expected.insert(expected.end(), c.release.begin(), c.release.end());
    EXPECT_EQ(failing.log, expected);
    EXPECT_FALSE(failingRun.RunInProgress());

    failing.failures.clear();
    failing.log.clear();
    EXPECT_TRUE(failingRun.StartPlayAndRecord(96'000));
    EXPECT_EQ(failing.log, kStartSteps);
  }
}

// The capture ends are marked 7 and 9, and the copy is pre-filled with 0xAA. The marks arrive
// while byte kRecordBytes stays 0xAA, so only the recording's bytes are copied. Only the input is
// stopped before its reset. The second pass reuses the run, which shows the first was fully
// released.
TEST_F(AudioRunTest, CompletionsReleaseEachDeviceInWhicheverOrderTheyArrive) {
  std::vector<std::uint8_t> copy(kCaptureCopyBytes, 0xAA);
  for (bool recordingFirst : {true, false}) {
    SCOPED_TRACE(recordingFirst ? "recording first" : "playback first");
    ASSERT_TRUE(run.StartPlayAndRecord(48'000));
    card.log.clear();
    capture[0] = 7;
    capture[kRecordBytes - 1] = 9;
    if (recordingFirst) {
      EXPECT_TRUE(run.OnRecordingDone(kRecordBytes, copy));
      run.OnPlaybackDone();
    } else {
      run.OnPlaybackDone();
      EXPECT_TRUE(run.OnRecordingDone(kRecordBytes, copy));
    }
    const Log input = {"Stop in", "Reset in", "Unprepare in", "Close in"};
    const Log output = {"Reset out", "Unprepare out", "Close out"};
    Log expected = recordingFirst ? input : output;
    expected.insert(expected.end(), (recordingFirst ? output : input).begin(),
                    (recordingFirst ? output : input).end());
    EXPECT_EQ(card.log, expected);
    EXPECT_EQ(copy[0], 7);
    EXPECT_EQ(copy[kRecordBytes - 1], 9);
    EXPECT_EQ(copy[kRecordBytes], 0xAA);
    EXPECT_FALSE(run.RunInProgress());
  }
}

// A completion reporting 16 bytes copies bytes 0 to 15 and leaves byte 16 as it was.
TEST_F(AudioRunTest, ShortRecordingCopiesOnlyTheRecordedBytes) {
  std::vector<std::uint8_t> copy(kCaptureCopyBytes, 0xAA);
  ASSERT_TRUE(run.StartPlayAndRecord(48'000));
  capture[15] = 1;
  capture[16] = 2;
  EXPECT_TRUE(run.OnRecordingDone(16, copy));
  EXPECT_EQ(copy[15], 1);
  EXPECT_EQ(copy[16], 0xAA);
}

// A failing reset returns false, so the caller does not process the recording. The remaining
// release steps still run.
TEST_F(AudioRunTest, FailingReleaseAfterRecordingIsReportedAndTheRecordingNotProcessed) {
  std::vector<std::uint8_t> copy(kCaptureCopyBytes);
  ASSERT_TRUE(run.StartPlayAndRecord(48'000));
  card.log.clear();
  card.Fail("Reset in", 5);

  EXPECT_FALSE(run.OnRecordingDone(kRecordBytes, copy));

  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"in error 5"});
  // The device is still given back, so the next run can open it.
  EXPECT_EQ(card.log, (Log{"Stop in", "Reset in", "Unprepare in", "Close in"}));
  run.OnPlaybackDone();
  EXPECT_FALSE(run.RunInProgress());
}

// The refusal is shown as a message and makes no card call.
TEST_F(AudioRunTest, SecondStartWhileRunningIsRefusedAndTouchesNothing) {
  ASSERT_TRUE(run.StartPlayAndRecord(48'000));
  card.log.clear();
  EXPECT_FALSE(run.StartPlayAndRecord(48'000));
  EXPECT_TRUE(card.log.empty());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "MLS Control");
}

// Without a run in progress, both completions return or act without calling the card or showing
// anything.
TEST_F(AudioRunTest, CompletionWithoutARunIsIgnored) {
  std::vector<std::uint8_t> copy(kCaptureCopyBytes);
  EXPECT_FALSE(run.OnRecordingDone(kRecordBytes, copy));
  run.OnPlaybackDone();
  EXPECT_TRUE(card.log.empty());
  EXPECT_TRUE(messages.shown.empty());
}

// Even with Stop in failing, every release step runs and no message is shown.
TEST_F(AudioRunTest, ReleaseAllGivesBackBothDevicesQuietly) {
  ASSERT_TRUE(run.StartPlayAndRecord(48'000));
  card.log.clear();
  card.Fail("Stop in", 3);
  run.ReleaseAll();
  EXPECT_EQ(card.log, (Log{"Stop in", "Reset in", "Unprepare in", "Close in", "Reset out",
                           "Unprepare out", "Close out"}));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_FALSE(run.RunInProgress());
}

}  // namespace
}  // namespace balloon
