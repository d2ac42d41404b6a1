#include <algorithm>
#include <complex>
#include <fstream>
#include <numbers>

#include "mls/ImpulseImport.h"
#include "mls/MlsDialogFixture.h"
#include "support/TempDir.h"

namespace balloon::test {
namespace {

using namespace mls;

class MlsDialogRunTest : public MlsDialogFixture {
 protected:
  void SetUp() override {
    settings.savedIrOn = false;
    settings.mlsLengthIndex = 2;  // order 15 keeps the runs short
    settings.smoothingIndex = 5;  // none
    // The In response arrives 20 samples after the Ref one: take those out as the timing
    // reference, and start its window 8 samples before it, as the Ref's (its onset lies at
    // the record's start, 30 samples earlier, under the recording's start-up floor).
    settings.timingText = "0.4166667";
    settings.fftWindowStart = 30;
    Open();
  }

  // A whole measurement of the known system: the Ref loop delays 3 frames, the In path
  // adds 20 more and the filter 1 + 0.5 z^-1.
  void Measure() {
    dialog->OnCommand(kRunMlsButton);
    RecordKnownSystem(3, 0.25, 0.25, 20, {1.0, 0.5});
  }

  int CountLog(const std::string& prefix) const {
    return static_cast<int>(std::count_if(card.log.begin(), card.log.end(), [&](const std::string& l) {
      return l.rfind(prefix, 0) == 0;
    }));
  }

  std::vector<float> Slot(int i) const {
    const auto s = stores->curves.Slot(i).values;
    return {s.begin(), s.begin() + 750};
  }
};

// The sequence learns of a refusal from the engine it started, not through its timer: the
// dialog leaves every timer alone.
TEST_F(MlsDialogRunTest, RatesOtherThan48And96kHzAreRefusedAndTouchNothing) {
  settings.rateIndex = 4;  // 44100
  clock.Start(kSequenceTimer, 8000);
  stores->recording.play[100] = 7;
  dialog->OnCommand(kRunMlsButton);
  EXPECT_TRUE(clock.IsRunning(kSequenceTimer));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Allowed Sampling Rates Are 48kHz and 96kHz");
  EXPECT_EQ(messages.shown[0].caption, "MLS Control");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kInformation);
  EXPECT_TRUE(card.log.empty());
  EXPECT_EQ(stores->recording.play[100], 7);
}

TEST_F(MlsDialogRunTest, RunRecoversBothResponsesAndIrToSplGivesTheKnownCurve) {
  Measure();
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0], "MLS 2,  Taps [ 13,14,-1,-1 ],  Length = 32767   ");
  EXPECT_EQ(CountLog("Close"), 2);  // both devices released
  // The sequence starts at frame 25: the Ref peak lies 3 frames later, the In 20 more.
  EXPECT_EQ(results.peaks.refPeak, 28);
  EXPECT_EQ(results.peaks.inPeak, 48);
  EXPECT_EQ(stores->curves.Slot(20).look, (SlotLook{true, {0, 0, 164, 1, 1}}));
  EXPECT_EQ(stores->curves.Slot(21).look, (SlotLook{true, {164, 0, 0, 1, 1}}));
  const auto ref = stores->curves.Slot(20).values, in = stores->curves.Slot(21).values;
  EXPECT_EQ(ref[60], stores->recording.ref[60] * 0.005f);
  EXPECT_GT(ref[60], 10.0f);  // the aligned Ref peak
  EXPECT_EQ(std::max_element(in.begin(), in.end()) - in.begin(), 80);
  EXPECT_FALSE(impulse.polylines.empty());
  EXPECT_GT(results.levels.ref, 0.0f);
  // Without the sequence nothing is computed or stored yet.
  EXPECT_FALSE(stores->curves.Slot(0).look.shown);

  dialog->OnCommand(kIrToSplButton);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  ASSERT_TRUE(stores->curves.Slot(0).look.shown);
  ASSERT_TRUE(stores->curves.Slot(10).look.shown);
  EXPECT_EQ(settings.nextSplSlot, 1);

  // S = the filter's level + the largest Ref level; P = the filter's phase. Each axis point
  // holds the mean of up to six bins, i.e. the response at their middle.
  float largest = -1e9f;
  for (int j = 0; j < 750; ++j) largest = std::max(largest, stores->spectrum.refLevelCurve[j].level);
  const long double delta = 48'000.0L / 32'768;
  const auto level = Slot(0), phase = Slot(10);
  for (int j = 1; axis[j] < 20'000; ++j) {
    SCOPED_TRACE(testing::Message() << axis[j] << " Hz");
    const long lo = static_cast<long>(axis[j - 1] / delta);
    const long hi = std::min(static_cast<long>(axis[j] / delta), lo + 5);
    const long double w = 2 * std::numbers::pi_v<long double> * (lo + hi) / 2 * delta / 48'000;
    const std::complex<long double> h = 1.0L + 0.5L * std::polar(1.0L, -w);
    EXPECT_NEAR(level[j] + 90, 20 * std::log10(std::abs(h)) + largest, 0.05);
    EXPECT_NEAR(phase[j], std::arg(h) * 57.288L, 0.5);
  }
}

TEST_F(MlsDialogRunTest, SecondRunAndNewLengthOrRateWaitUntilBothCompletionsHaveArrived) {
  dialog->OnCommand(kRunMlsButton);
  EXPECT_TRUE(dialog->RunInProgress());
  dialog->OnCommand(kRunMlsButton);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, kRunInProgressMessage);
  EXPECT_EQ(CountLog("Open out"), 1);

  // The sequence being played fixes the length and the rate until the run is over.
  controls.selections[kMlsLengthList] = 0;
  dialog->OnCommand(kMlsLengthList);
  controls.selections[kRateList] = 6;
  dialog->OnCommand(kRateList);
  EXPECT_EQ(settings.mlsLengthIndex, 2);
  EXPECT_EQ(controls.selections[kMlsLengthList], 2);
  EXPECT_EQ(settings.rateIndex, 5);

  card.listener->OnRecordingDone(kRecordBytes);  // playback still running
  dialog->OnCommand(kRunMlsButton);
  EXPECT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(CountLog("Open out"), 1);

  card.listener->OnPlaybackDone();
  EXPECT_FALSE(dialog->RunInProgress());
  controls.selections[kRateList] = 6;
  dialog->OnCommand(kRateList);
  EXPECT_EQ(settings.rateIndex, 6);
  dialog->OnCommand(kRunMlsButton);
  EXPECT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(CountLog("Open out"), 2);
}

TEST_F(MlsDialogRunTest, DuringTheSequenceEveryRecordingIsStoredAtItsGridPoint) {
  sequence.running = 1;
  sequence.horizontal = 350;
  sequence.vertical = -20;
  display.angleStep = kStep10;
  Measure();
  EXPECT_TRUE(stores->curves.Slot(0).look.shown);
  EXPECT_GT(std::abs(stores->matrix.Value(11, 35, 400)), 0.0f);
  const auto* grid = spl.FindText("[");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->text, "[11][35]    ");
  EXPECT_EQ(grid->x, 650);
  // After the plot's own read-out at 430, the store writes the angles again at 500.
  EXPECT_EQ(spl.texts.rbegin()[1].text, "V-Angle -20, H-Angle 350       ");
  EXPECT_EQ(spl.texts.rbegin()[1].x, 500);

  // The next point of the row.
  sequence.horizontal = 0;
  sequence.vertical = -30;
  Measure();
  EXPECT_TRUE(stores->curves.Slot(1).look.shown);
  EXPECT_GT(std::abs(stores->matrix.Value(12, 0, 400)), 0.0f);
}

TEST_F(MlsDialogRunTest, SavedIrAnalysesAStoredRecordingLikeAFreshOne) {
  Measure();
  dialog->OnCommand(kIrToSplButton);
  const std::vector<float> fresh = Slot(0);
  const ImpulsePeaks freshPeaks = results.peaks;

  // The recording as a stored file: 48000 (index 5) and 32767 (index 2).
  TempDir dir;
  const std::string path = dir.File("take.RES");
  std::vector<char> bytes(kImpulseFileBytes, 0);
  std::copy_n(reinterpret_cast<const char*>(stores->recording.capture.data()), kImpulseSampleBlockBytes,
              bytes.begin());
  bytes[kImpulseSampleBlockBytes] = '5';
  bytes[kImpulseSampleBlockBytes + 4] = '2';
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

  Click(kSavedIrCheck);
  settings.rateIndex = 6;
  settings.mlsLengthIndex = 5;
  std::fill_n(stores->recording.ref.begin(), 600'000, 0.0f);
  card.log.clear();
  files.answers.push_back(path);
  dialog->OnCommand(kRunMlsButton);
  EXPECT_TRUE(card.log.empty());  // no sound card
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(controls.selections[kRateList], 5);
  EXPECT_EQ(controls.selections[kMlsLengthList], 2);
  EXPECT_EQ(results.peaks.refPeak, freshPeaks.refPeak);
  EXPECT_EQ(results.peaks.inPeak, freshPeaks.inPeak);
  dialog->OnCommand(kIrToSplButton);
  EXPECT_EQ(Slot(1), fresh);

  // A cancelled choice leaves no response to analyse.
  dialog->OnCommand(kRunMlsButton);
  EXPECT_EQ(results.peaks.refPeak, 0);
  dialog->OnCommand(kIrToSplButton);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Please Generate Impulse Response First");
  EXPECT_FALSE(stores->curves.Slot(2).look.shown);
}

}  // namespace
}  // namespace balloon::test
