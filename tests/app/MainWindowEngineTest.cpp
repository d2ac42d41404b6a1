// The main window, the automated sequence and the measurement engine together, on a
// scripted sound card whose recordings arrive when the test says: a late point stored at
// its own stop, a card that never finishes, the locks during a run, the way back to the
// start, a single measurement at the tracked angles and the unsaved mark.

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <memory>
#include <string>

#include "app/MainWindowLayout.h"
#include "app/WindowStation.h"
#include "base/LittleEndian.h"
#include "mls/MlsDialogControls.h"
#include "mls/MlsDialogLogic.h"
#include "support/ScriptedSoundCard.h"

namespace balloon {
namespace {

class MainWindowEngineTest : public ::testing::Test, protected test::WindowStation {
 protected:
  MainWindowEngineTest() {
    card.inputs = {{"Line In", 2}};
    card.outputs = {{"Speakers", 2}};
    station.engine.SetSoundCard(&card);
    MlsSettings& mls = station.mls;
    mls.savedIrOn = false;
    mls.mlsLengthIndex = 0;  // order 13 keeps each run short
    mls.windowWidthText = "8000";
    logic.onTitle = [this](const std::string& t) { title = t; };
    logic.Start();
    logic.OnCommand(1004);  // "Connect TT1"
    logic.OnCommand(1012);  // "Connect TT2"
    logic.OnCommand(1031);  // "10deg Step"
  }

  ~MainWindowEngineTest() override { station.engine.SetSoundCard(nullptr); }

  // The recording of a loop-back: both inputs hear the play buffer three frames late. As
  // long as the run asked the card for; the rest of the buffer holds other bytes.
  void DeliverRecording(bool silentIn = false) {
    const std::int32_t* play = station.stores.recording.play.data();
    const std::span<std::uint8_t> record(station.stores.recording.capture.data(), kRecordBytes);
    const long frames = static_cast<long>(card.preparedIn.size() / 8);
    std::fill(record.begin() + 8 * frames, record.end(), std::uint8_t{0x5A});
    for (long i = 0; i < frames; ++i) {
      const long from = i - 3;
      const std::int32_t left = from >= 0 ? play[2 * from] / 4 : 0;
      const std::int32_t right = from >= 0 && !silentIn ? play[2 * from + 1] / 4 : 0;
      le::WriteI32(record, 8 * i, left);
      le::WriteI32(record, 8 * i + 4, right);
    }
    ASSERT_NE(card.listener, nullptr);
    card.listener->OnRecordingDone(card.preparedIn.size());
    card.listener->OnPlaybackDone();
  }

  bool Stored(int v, int h) const { return station.stores.matrix.Value(v, h, 400) != 0.0f; }
  int Count(const std::string& line) const {
    return int(std::count(card.log.begin(), card.log.end(), line));
  }

  test::ScriptedSoundCard card;
  std::string title;
};

// Recording only what the order needs (a lead-in and one period, as the fast sequence
// asks) plays and records 16,382 frames at order 13 and stores the point a whole
// recording stores, to the bit.
TEST_F(MainWindowEngineTest, AnOrderLongRecordingStoresTheSamePointAsAWholeOne) {
  const MeasurementPlace place = MeasurementPlace::At(40, 30, kStep10);
  const GridIndex g = place.Grid();
  std::vector<std::complex<float>> whole, order;
  for (const MeasurementRunner::Recording recording :
       {MeasurementRunner::Recording::kWholeBuffer, MeasurementRunner::Recording::kOrderOnly}) {
    station.engine.SetRecording(recording);
    ASSERT_EQ(station.engine.StartMeasurement(place), MeasurementRunner::Start::kStarted);
    DeliverRecording();
    std::vector<std::complex<float>>& values = recording == MeasurementRunner::Recording::kOrderOnly ? order : whole;
    for (int k = 0; k < kUsedValuesPerPoint; ++k) values.push_back(station.stores.matrix.Value(g.v, g.h, k));
  }
  EXPECT_EQ(card.preparedIn.size(), 16'382u * 8);
  EXPECT_EQ(card.preparedOut.size(), 16'382u * 8);
  EXPECT_NE(whole[400], std::complex<float>{});
  EXPECT_TRUE(std::memcmp(whole.data(), order.data(), whole.size() * sizeof(whole[0])) == 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWindowEngineTest, ARecordingArrivingAfterTheWaitIsStoredAtItsOwnPointNeverTheNext) {
  logic.OnCommand(1024);  // "RUN Test"
  ASSERT_EQ(station.sequence.running, 1);
  clock.Advance(8'000 + 1'000);  // the wait is over; the recording is late
  EXPECT_FALSE(clock.IsRunning(kTt1MoveTimer));
  EXPECT_EQ(station.sequence.horizontal, 0);

  DeliverRecording();
  EXPECT_TRUE(Stored(0, 0));
  EXPECT_FALSE(Stored(0, 1));
  EXPECT_TRUE(clock.IsRunning(kTt1MoveTimer));  // only now TT1 turns to H = 10
  EXPECT_EQ(station.sequence.horizontal, 10);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(title, "Balloon Test *");  // a point not yet saved
}

TEST_F(MainWindowEngineTest, ACardThatNeverFinishesIsReportedReleasedAndTheStopCanBeRetried) {
  messages.answers = {MessageAnswer::kOk, MessageAnswer::kRetry};
  logic.OnCommand(1024);
  clock.Advance(5'489 + kEngineWatchdogMarginMs);  // the recording's length + the margin
  ASSERT_GE(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, kStalledRecordingMessage);
  EXPECT_EQ(messages.shown[0].caption, "MLS Control");
  EXPECT_EQ(Count("Close in"), 1);  // both devices given back
  EXPECT_EQ(Count("Close out"), 1);
  EXPECT_EQ(messages.shown[1].buttons, MessageButtons::kRetrySkipStop);

  // Retry: the same stop is measured again, and this time the card answers.
  EXPECT_EQ(Count("Close in"), 1);
  DeliverRecording();
  EXPECT_TRUE(Stored(0, 0));
  EXPECT_EQ(station.sequence.running, 1);
}

TEST_F(MainWindowEngineTest, ADeviceThatBreaksOffIsReportedAtOnceReleasedAndTheStopCanBeRetried) {
  messages.answers = {MessageAnswer::kOk, MessageAnswer::kRetry};
  logic.OnCommand(1024);
  clock.Advance(1'000);
  ASSERT_NE(card.listener, nullptr);
  card.listener->OnDeviceError(AudioDirection::kInput, "The JACK server has stopped.");
  ASSERT_GE(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, std::string(kDeviceLostMessage) +
                                        "\nThe JACK server has stopped.\n\n" + kDeviceLostAdvice);
  EXPECT_EQ(Count("Close in"), 1);
  EXPECT_EQ(Count("Close out"), 1);
  EXPECT_EQ(messages.shown[1].buttons, MessageButtons::kRetrySkipStop);

  // Retry: the same stop is measured again, and this time the card answers.
  DeliverRecording();
  EXPECT_TRUE(Stored(0, 0));
  EXPECT_EQ(station.sequence.running, 1);
}

TEST_F(MainWindowEngineTest, ASilentMicrophoneIsNamedAndNothingIsStored) {
  messages.answers = {MessageAnswer::kOk, MessageAnswer::kStop};
  logic.OnCommand(1024);
  DeliverRecording(/*silentIn=*/true);
  ASSERT_GE(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, kSilentInMessage);
  EXPECT_EQ(messages.shown[1].buttons, MessageButtons::kRetrySkipStop);
  EXPECT_FALSE(Stored(0, 0));
  EXPECT_EQ(station.sequence.running, 0);  // stopped by the answer
}

TEST_F(MainWindowEngineTest, StepLoadClearRepairAndJogsAreRefusedWithAReasonDuringARun) {
  logic.OnCommand(1024);
  for (int id : {cmd::kStep5, cmd::kLoadData, cmd::kClearBalloon, cmd::kRepair, 1000}) {
    SCOPED_TRACE(id);
    messages.shown.clear();
    logic.OnCommand(id);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("waits until the measurement has ended."),
              std::string::npos);
  }
  EXPECT_EQ(station.display.angleStep, kStep10);
  EXPECT_TRUE(controls.checks[cmd::kStep10]);
  EXPECT_FALSE(controls.checks[cmd::kStep5]);
  EXPECT_TRUE(files.asked.empty());  // Load Data asked for no file
}

TEST_F(MainWindowEngineTest, RunTestAwayFromTheStartAsksAndReturnsThereFirst) {
  station.turntables.SetTrackedTenths(TurntableId::kTt2, -900);  // where a run leaves TT2
  messages.answers = {MessageAnswer::kYes};
  const std::size_t before = ports.lines["COM4"].Written().size();
  logic.OnCommand(1024);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(station.sequence.running, 0);
  const std::vector<std::string> tt2 = ports.lines["COM4"].Written();
  ASSERT_GT(tt2.size(), before);
  EXPECT_TRUE(std::any_of(tt2.begin() + long(before), tt2.end(),
                          [](const std::string& l) { return l.starts_with("P.1=250020"); }));
  clock.Advance(64'460);  // the 180-degree move ends: the run starts at the start
  EXPECT_EQ(station.sequence.running, 1);
  EXPECT_EQ(station.turntables.TrackedTenths(TurntableId::kTt2), 900);

  // Cancelled, nothing moves.
  logic.OnCommand(1027);
  station.turntables.SetTrackedTenths(TurntableId::kTt1, 100);
  messages.shown.clear();
  messages.answers = {MessageAnswer::kNo};
  logic.OnCommand(1024);
  EXPECT_EQ(station.sequence.running, 0);
}

TEST_F(MainWindowEngineTest, ASingleMeasurementIsStoredAtTheTrackedAnglesOrOnlyInTheSlots) {
  test::FakeControls dialogControls;
  test::RecordingCanvas plots;
  MlsDialogLogic dialog(MlsDialogParts{
      dialogControls,
      {{plots, 40, 200}, {plots, 752, 200}, {plots, 780, 18}, {plots, 752, 352},
       {plots, 30, 378}, {plots, 780, 18}},
      messages, files, clock, card, station.stores, station.axis, station.mls,
      station.measurement, station.sequence, station.display, &station.engine,
      [this] { return station.PlaceNow(); }});
  dialog.Initialise();

  logic.OnCommand(1000);  // TT1 +90
  clock.Advance(34'000);
  logic.OnCommand(1043);  // TT2 -10: V = 80
  clock.Advance(5'470);
  dialog.OnCommand(mls::kRunMlsButton);
  DeliverRecording();
  dialog.OnCommand(mls::kIrToSplButton);
  EXPECT_TRUE(Stored(1, 9));  // V = 80, H = 90 on the 10-degree grid
  EXPECT_FALSE(Stored(0, 0));
  EXPECT_FALSE(Stored(9, 0));
  ASSERT_NE(plots.FindText("V-Angle 80, H-Angle 90"), nullptr);

  logic.OnCommand(1015);  // TT2 +5: V = 85, between grid rows
  clock.Advance(3'735);
  const std::span<const float> all = station.stores.matrix.All();
  const std::vector<float> before(all.begin(), all.end());
  dialog.OnCommand(mls::kIrToSplButton);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), all.begin()));
  EXPECT_TRUE(station.stores.curves.Slot(1).look.shown);  // the slots still get it
  EXPECT_NE(plots.FindText("Not on the grid"), nullptr);
}

TEST_F(MainWindowEngineTest, RunTestAfterAbortResumesFromTheFirstStopWithoutAPoint) {
  logic.OnCommand(1024);
  DeliverRecording();
  clock.Advance(8'000 + 4'000 + 200);  // the wait, then TT1's move (and its pauses)
  ASSERT_EQ(station.sequence.horizontal, 10);
  ASSERT_FALSE(clock.IsRunning(kTt1MoveTimer));
  messages.answers = {MessageAnswer::kOk, MessageAnswer::kNo};  // "Aborted …", no return
  logic.OnCommand(1027);
  ASSERT_GE(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "Aborted at H=10, V=90 deg \xE2\x80\x94 1 of 667 points measured");

  messages.shown.clear();
  messages.answers = {MessageAnswer::kYes};  // resume
  logic.OnCommand(1024);
  ASSERT_EQ(messages.shown.size(), 1u);  // at the stop already: nothing to turn
  EXPECT_NE(messages.shown[0].text.find("Resume it from H=10, V=90 deg"), std::string::npos);
  EXPECT_EQ(station.sequence.running, 1);
  EXPECT_EQ(station.sequence.horizontal, 10);
  DeliverRecording();
  EXPECT_TRUE(Stored(0, 1));
  EXPECT_EQ(logic.Sequence().StoredPoints(), 2);
}

TEST_F(MainWindowEngineTest, TheUnsavedMarkFollowsPointsSaveLoadAndTheExitQuestion) {
  logic.OnCommand(1024);
  DeliverRecording();
  logic.OnCommand(1027);  // "ABORT Test" (and no return: answered No below)
  EXPECT_EQ(title, "Balloon Test *");

  files.answers = {dir.File("speaker.bal")};
  logic.OnCommand(cmd::kSaveData);
  EXPECT_EQ(title, "Balloon Test - " + dir.File("speaker.bal"));
  files.answers = {dir.File("speaker.bal")};
  logic.OnCommand(cmd::kLoadData);
  EXPECT_EQ(title, "Balloon Test - " + dir.File("speaker.bal"));

  messages.shown.clear();
  EXPECT_TRUE(logic.RequestClose());  // nothing unsaved: no question
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MainWindowEngineTest, AnAbortOnTheWayBackIsToldAndTheNextRunAsksForTheAnglesByHand) {
  station.turntables.SetTrackedTenths(TurntableId::kTt2, -900);
  messages.answers = {MessageAnswer::kYes};  // return to the start first
  logic.OnCommand(1024);
  clock.Advance(10'000);  // a sixth of the way
  ASSERT_TRUE(logic.Returning());
  messages.shown.clear();
  logic.OnCommand(1027);  // "ABORT Test"
  EXPECT_FALSE(logic.Returning());
  EXPECT_FALSE(station.turntables.AngleKnown(TurntableId::kTt2));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(messages.shown[0].text.starts_with("The return to the start was aborted."));
  ASSERT_NE(canvas.FindText("- angle unknown"), nullptr);
  clock.Advance(60'000);
  EXPECT_EQ(station.sequence.running, 0);  // nothing went on after the abort

  messages.shown.clear();
  messages.answers = {MessageAnswer::kYes, MessageAnswer::kOk};  // return first; set by hand
  logic.OnCommand(1024);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_NE(messages.shown[1].text.find("by hand"), std::string::npos);
  EXPECT_EQ(station.sequence.running, 1);  // no move needed: the run starts
}

TEST_F(MainWindowEngineTest, LoadDataOverUnsavedPointsAsksFirst) {
  logic.OnCommand(1024);
  DeliverRecording();
  messages.answers = {MessageAnswer::kNo};  // no return after the abort
  logic.OnCommand(1027);
  messages.shown.clear();
  messages.answers = {MessageAnswer::kNo};
  logic.OnCommand(cmd::kLoadData);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(files.asked.empty());  // not even the file chooser
  EXPECT_TRUE(Stored(0, 0));
}

}  // namespace
}  // namespace balloon
