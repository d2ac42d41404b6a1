// The automated sequence stepped by a manual clock: the serpentine walk and its motor
// commands, Finish, the refusals at Start, Stop from every state, the closed loop (a late
// point, a stalled run, Retry / Skip / Stop), Resume, the order preview and the autosave.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "files/BalloonFile.h"
#include "sequence/SequenceRig.h"

namespace balloon {
namespace {

using test::SequenceRig;

// The visiting order written out independently: rows from +90 down, even rows 0 → 360,
// odd rows 360 → 0, then the single stop at the bottom.
std::vector<std::pair<int, int>> ExpectedVisits(int step) {
  std::vector<std::pair<int, int>> visits;
  const int rows = 180 / step;
  for (int row = 0; row < rows; ++row)
    for (int i = 0; i <= 360 / step; ++i)
      visits.emplace_back(row % 2 == 0 ? i * step : 360 - i * step, 90 - row * step);
  visits.emplace_back(0, -90);
  return visits;
}

int Signed(const std::string& positionLine) { return std::stoi(positionLine.substr(4)); }

struct WalkCase {
  GridStep angleStep;
  int step;
  int lastRow, lastColumn;
  int tt1Moves;
};

class SequenceWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(SequenceWalkTest, VisitsTheGridInSerpentineOrderAndFinishCopiesNothing) {
  const WalkCase c = GetParam();
  SequenceRig rig;
  rig.display.angleStep = c.angleStep;
  rig.clearLogAtRuns = true;
  rig.ConnectBoth();
  const std::size_t tt1Before = rig.WriteCount("COM5"), tt2Before = rig.WriteCount("COM4");
  // The first measurement comes before any motor has been told anything.
  rig.onRun = [&] {
    if (rig.runner.places.size() == 1) {
      EXPECT_EQ(rig.WriteCount("COM5"), tt1Before);
      EXPECT_EQ(rig.WriteCount("COM4"), tt2Before);
      EXPECT_EQ(rig.clock.Period(kSequenceWaitTimer), 10'000);  // "262143"
    }
  };

  rig.sequence.Start();
  ASSERT_TRUE(rig.RunToEnd());

  EXPECT_EQ(rig.measured, ExpectedVisits(c.step));
  EXPECT_EQ(int(rig.measured.size()), StopsInBalloon(c.angleStep));

  // TT1 sweeps by the step, TT2 only steps down between rows.
  const std::vector<std::string> tt1 = rig.Lines("COM5", tt1Before);
  const std::vector<std::string> tt2 = rig.Lines("COM4", tt2Before);
  std::vector<int> tt1Positions, tt2Positions;
  for (const std::string& line : tt1)
    if (line.starts_with("P.1=")) tt1Positions.push_back(Signed(line));
  for (const std::string& line : tt2)
    if (line.starts_with("P.1=")) tt2Positions.push_back(Signed(line));
  ASSERT_EQ(int(tt1Positions.size()), c.tt1Moves);
  EXPECT_EQ(tt1Positions.front(), c.step * 1389);  // the first move: TT1 +step
  EXPECT_EQ(std::count(tt2Positions.begin(), tt2Positions.end(), -c.step * 1389),
            180 / c.step);
  EXPECT_EQ(tt2Positions.size(), std::size_t(180 / c.step));
  int sum = 0;
  for (int p : tt1Positions) sum += p;
  EXPECT_EQ(sum, 0);  // an even number of rows: TT1 ends where it began

  // Finish copies no row into another: the last row holds only what the bottom stop's
  // point put there (the engine's writer fills that row; this runner writes one point).
  const BalloonMatrix& m = rig.stores->matrix;
  for (int h = 1; h <= c.lastColumn; ++h) EXPECT_EQ(m.Value(c.lastRow, h, 0), 0.0f) << h;
  for (int v = 0; v < kGridRows; ++v) EXPECT_EQ(m.Value(v, 73, 0), 0.0f);

  EXPECT_EQ(rig.state.running, 0);
  EXPECT_EQ(rig.state.horizontal, 0);
  EXPECT_EQ(rig.state.vertical, 0);
  EXPECT_FALSE(rig.turntables.IsBusy(TurntableId::kTt1));
  EXPECT_FALSE(rig.turntables.IsBusy(TurntableId::kTt2));
  ASSERT_EQ(rig.messages.Texts(), std::vector<std::string>{"Process Completed"});
  EXPECT_EQ(rig.messages.shown[0].caption, "Zarn Motor Controller");
  // The last stop's measurement, then the run ends and the sequence moves on to H=0, V=0.
  EXPECT_EQ(rig.log.events, (std::vector<std::string>{"measuring H=0 V=-90", "finished",
                                                       "moved on H=0 V=0"}));
  EXPECT_EQ(rig.progress.back().measured, StopsInBalloon(c.angleStep));
  EXPECT_EQ(rig.progress.back().total, StopsInBalloon(c.angleStep));
}

INSTANTIATE_TEST_SUITE_P(BothSteps, SequenceWalkTest,
                         ::testing::Values(WalkCase{kStep10, 10, 18, 36, 18 * 36},
                                           WalkCase{kStep5, 5, 36, 72, 36 * 72}));

TEST(SequenceTest, EachStopIsReachedThenMeasuredAndEachMoveTold) {
  SequenceRig rig;
  rig.display.angleStep = kStep10;
  rig.mls.mlsLengthIndex = 2;  // "32767": 8 s like every length below "262143"
  rig.ConnectBoth();
  rig.sequence.Start();
  EXPECT_EQ(rig.modeRadios, std::vector<DisplayMode>{kMeasurementMode});
  EXPECT_EQ(rig.display.displayMode, kMeasurementMode);
  EXPECT_EQ(rig.clock.Period(kSequenceWaitTimer), 8'000);
  EXPECT_EQ(rig.log.events,
            (std::vector<std::string>{"begun", "stop H=0 V=90", "measuring H=0 V=90"}));

  rig.log.events.clear();
  rig.clock.Advance(8'000);  // the wait ends: TT1 moves on
  EXPECT_EQ(rig.log.events, std::vector<std::string>{"moved on H=10 V=90"});
  EXPECT_TRUE(rig.clock.IsRunning(kTt1MoveTimer));
  EXPECT_FALSE(rig.clock.IsRunning(kSequenceWaitTimer));
  EXPECT_TRUE(rig.turntables.IsBusy(TurntableId::kTt1));
}

TEST(SequenceTest, StartRefusesWhileATurntableIsBusyOrNotConnected) {
  struct Case {
    bool tt1Open, tt2Open, tt1Busy;
    const char* message;  // nullptr: silently nothing
  };
  for (const Case& c : {Case{false, true, false, "TT 1 Not Connected"},
                        Case{true, false, false, "TT 2 Not Connected"},
                        Case{false, false, false, "TT 1 Not Connected"},
                        Case{true, true, true, nullptr}}) {
    SequenceRig rig;
    if (c.tt1Open) rig.turntables.Connect(TurntableId::kTt1);
    if (c.tt2Open) rig.turntables.Connect(TurntableId::kTt2);
    if (c.tt1Busy) rig.turntables.Move(TurntableId::kTt1, 5, +1);  // a jog
    const std::size_t writes = rig.WriteCount("COM5") + rig.WriteCount("COM4");

    rig.sequence.Start();
    EXPECT_EQ(rig.state.running, 0);
    EXPECT_TRUE(rig.measured.empty());
    EXPECT_FALSE(rig.clock.IsRunning(kSequenceWaitTimer));
    EXPECT_TRUE(rig.modeRadios.empty());
    EXPECT_EQ(rig.WriteCount("COM5") + rig.WriteCount("COM4"), writes);
    if (c.message) {
      EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{c.message});
    } else {
      EXPECT_TRUE(rig.messages.shown.empty());
    }
  }
}

// Brings a fresh rig into one of the sequence's states.
enum class Where { kIdle, kMeasuring, kMovingTt1, kMovingTt2, kRunRefused };

void BringTo(SequenceRig& rig, Where where) {
  rig.display.angleStep = kStep10;
  rig.ConnectBoth();
  if (where == Where::kIdle) return;
  if (where == Where::kRunRefused) rig.runner.startResult = MeasurementRunner::Start::kRefused;
  rig.sequence.Start();
  if (where == Where::kMovingTt1) rig.clock.Advance(10'000);
  if (where == Where::kMovingTt2) {
    // To the end of the first row: 37 waits and 36 moves.
    while (rig.measured.size() < 37) rig.clock.FireNext();
    rig.clock.Advance(10'000);
    ASSERT_TRUE(rig.clock.IsRunning(kTt2MoveTimer));
  }
}

TEST(SequenceTest, StopFromEveryStateEndsEverythingAndFreesTheTurntables) {
  // Where the sequence stands → what Stop says of the turntables: a move cut short leaves
  // its turntable's angle unknown.
  const std::pair<Where, const char*> cases[] = {
      {Where::kIdle, nullptr},
      {Where::kMeasuring, "stopped H=0 V=90"},
      {Where::kMovingTt1, "stopped H=? V=90"},
      {Where::kMovingTt2, "stopped H=360 V=?"},
      {Where::kRunRefused, "stopped H=0 V=90"},
  };
  for (auto [where, stopped] : cases) {
    SCOPED_TRACE(int(where));
    SequenceRig rig;
    BringTo(rig, where);
    rig.log.events.clear();
    rig.messages.shown.clear();
    const std::size_t tt1 = rig.WriteCount("COM5"), tt2 = rig.WriteCount("COM4");
    const std::size_t runs = rig.measured.size();
    const int stateNumber = rig.state.stateNumber;

    rig.sequence.Stop();
    EXPECT_EQ(rig.state.running, 0);
    EXPECT_EQ(rig.state.horizontal, 0);
    EXPECT_EQ(rig.state.vertical, 0);
    EXPECT_EQ(rig.state.stateNumber, stateNumber);
    for (int timer : {kSequenceWaitTimer, kTt1MoveTimer, kTt2MoveTimer})
      EXPECT_FALSE(rig.clock.IsRunning(timer)) << timer;
    // Reset, then pause 100 ms later, to both motors.
    EXPECT_EQ(rig.Lines("COM5", tt1), (std::vector<std::string>{"|2.1", ").1"}));
    EXPECT_EQ(rig.Lines("COM4", tt2), (std::vector<std::string>{"|2.1", ").1"}));
    const auto& writes = rig.ports.lines["COM5"].writes;
    EXPECT_EQ(writes.back().atMs - writes[writes.size() - 2].atMs, 100);
    // A running sequence says where it stopped and what it has; an idle one says nothing.
    if (where == Where::kIdle) {
      EXPECT_TRUE(rig.messages.shown.empty());
      EXPECT_TRUE(rig.log.events.empty());
    } else {
      ASSERT_EQ(rig.messages.shown.size(), 1u);
      EXPECT_TRUE(rig.messages.shown[0].text.starts_with("Aborted at H="));
      EXPECT_NE(rig.messages.shown[0].text.find(" of 667 points measured"), std::string::npos);
      EXPECT_EQ(rig.log.events, std::vector<std::string>{stopped});
    }

    rig.clock.Advance(60'000);  // nothing more happens
    EXPECT_EQ(rig.measured.size(), runs);
    // The jog buttons' moves are taken again.
    EXPECT_FALSE(rig.turntables.IsBusy(TurntableId::kTt1));
    EXPECT_FALSE(rig.turntables.IsBusy(TurntableId::kTt2));
    EXPECT_TRUE(rig.turntables.Move(TurntableId::kTt2, 5, +1));
  }
}

TEST(SequenceTest, StopTellsUnwrittenResetAndPauseAndStopsAnyway) {
  SequenceRig rig;
  BringTo(rig, Where::kMeasuring);
  rig.messages.shown.clear();
  const int next = int(rig.ports.lines["COM4"].writes.size());
  rig.ports.lines["COM4"].failingWrites = {next, next + 1};
  rig.sequence.Stop();
  EXPECT_EQ(rig.state.running, 0);
  const std::vector<std::string> texts = rig.messages.Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "Failed to Transmitt 3");
  EXPECT_EQ(texts[1], "Motor NOT Paused ERROR");
  EXPECT_EQ(texts[2], "Aborted at H=0, V=90 deg \xE2\x80\x94 1 of 667 points measured");
}

TEST(SequenceTest, RefusedRunStopsTheWaitAndTheSequenceWaits) {
  SequenceRig rig;
  BringTo(rig, Where::kRunRefused);
  EXPECT_EQ(rig.runner.places.size(), 1u);
  EXPECT_TRUE(rig.measured.empty());
  EXPECT_FALSE(rig.clock.FireNext());  // no timer: no move, no next stop
  EXPECT_EQ(rig.state.running, 1);
  EXPECT_EQ(rig.state.horizontal, 0);
}

TEST(SequenceTest, FailedMoveLeavesTheSequenceWaiting) {
  SequenceRig rig;
  BringTo(rig, Where::kMeasuring);
  rig.ports.lines["COM5"].failingWrites = {int(rig.ports.lines["COM5"].writes.size())};
  rig.clock.Advance(10'000);
  EXPECT_EQ(rig.messages.Texts(), std::vector<std::string>{"Motor NOT Enabled ERROR"});
  EXPECT_FALSE(rig.clock.FireNext());
  EXPECT_EQ(rig.state.running, 1);
}

TEST(SequenceTest, PreviewShowsTheVisitingOrderOnePointPer50Ms) {
  SequenceRig rig;
  rig.display.angleStep = kStep10;
  rig.sequence.StartPreview();
  EXPECT_EQ(rig.display.displayMode, kTestMode);
  EXPECT_EQ(rig.modeRadios, std::vector<DisplayMode>{kTestMode});
  EXPECT_EQ(rig.log.events, std::vector<std::string>{"preview"});

  using Stops = std::vector<std::pair<int, int>>;  // (n, h): n = 9 is the top row
  rig.clock.Advance(49);
  EXPECT_TRUE(rig.log.previewStops.empty());
  rig.clock.Advance(1);  // the first stop: top row, column 0
  EXPECT_EQ(rig.log.previewStops, (Stops{{9, 0}}));
  rig.clock.Advance(36 * 50);  // row 0 done: the next row starts at column 36
  EXPECT_EQ(rig.log.previewStops.size(), 37u);
  EXPECT_EQ(rig.log.previewStops[36], std::make_pair(9, 36));
  rig.clock.Advance(50);
  EXPECT_EQ(rig.log.previewStops.back(), std::make_pair(8, 36));

  rig.clock.Advance(666 * 50);
  EXPECT_FALSE(rig.clock.IsRunning(kPreviewTimer));
  EXPECT_FALSE(rig.sequence.PreviewRunning());
  // Every stop but the single last one; the last row, V = -80, ends at column 0.
  ASSERT_EQ(rig.log.previewStops.size(), 666u);
  EXPECT_EQ(rig.log.previewStops.back(), std::make_pair(-8, 0));
  for (int i = 0; i < 666; ++i) {
    const int row = i / 37, column = i % 37;
    ASSERT_EQ(rig.log.previewStops[std::size_t(i)],
              std::make_pair(9 - row, row % 2 == 0 ? column : 36 - column)) << i;
  }
}

TEST(SequenceTest, RowsAreAutosavedAndAStoppedRunKeepsItsPoints) {
  SequenceRig rig;
  BringTo(rig, Where::kIdle);
  rig.autosave = SequenceRig::Autosave::kWrite;
  rig.sequence.Start();
  while (rig.measured.size() < 40) rig.clock.FireNext();  // row 0 and three of row 1
  EXPECT_EQ(rig.autosaves, 1);
  rig.clock.Advance(10'000);  // the wait of the 40th stop ends
  rig.sequence.Stop();
  EXPECT_EQ(rig.autosaves, 2);

  auto saved = std::make_unique<BalloonMatrix>();
  const BalloonReadResult read = ReadBalloonFile(rig.autosavePath, *saved);
  ASSERT_EQ(read.status, BalloonReadStatus::kRead);
  EXPECT_EQ(saved->Value(0, 36, 5), std::complex<float>(365.0f, 90.0f));
  EXPECT_EQ(saved->Value(1, 34, 0), std::complex<float>(340.0f, 80.0f));  // the 40th stop
  EXPECT_EQ(saved->Value(1, 33, 0), 0.0f);
  EXPECT_EQ(read.settings.angleStep, static_cast<int>(kStep10));  // read back on the right grid
}

TEST(SequenceTest, AFailedAutosaveIsToldOncePerRunAndTheRunGoesOn) {
  SequenceRig rig;
  BringTo(rig, Where::kIdle);
  rig.autosave = SequenceRig::Autosave::kFail;
  rig.sequence.Start();
  ASSERT_TRUE(rig.RunToEnd());
  EXPECT_EQ(rig.autosaves, 19);  // 18 rows and Finish
  const std::vector<std::string> texts = rig.messages.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("No space left on device"), std::string::npos);
  EXPECT_EQ(rig.messages.shown[0].icon, MessageIcon::kWarning);
  EXPECT_EQ(texts[1], "Process Completed");
  EXPECT_EQ(int(rig.measured.size()), 667);
}

// The closed loop: a point arrives late, a run stalls, the operator answers.
class ClosedLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.display.angleStep = kStep10;
    rig.runner.completeAtOnce = false;
    rig.ConnectBoth();
    rig.sequence.Start();
  }
  SequenceRig rig;
};

TEST_F(ClosedLoopTest, APointArrivingAfterTheWaitIsStoredAtItsOwnStopAndThenTheRunMovesOn) {
  rig.clock.Advance(10'000);  // the wait is over, the point is not there
  EXPECT_FALSE(rig.clock.IsRunning(kTt1MoveTimer));
  EXPECT_EQ(rig.state.horizontal, 0);
  rig.clock.Advance(2'000);
  rig.runner.End(RunEnd::kStored);  // 12 s after the start
  EXPECT_EQ(rig.measured, (std::vector<std::pair<int, int>>{{0, 90}}));
  EXPECT_TRUE(rig.clock.IsRunning(kTt1MoveTimer));  // only now TT1 turns
  EXPECT_EQ(rig.state.horizontal, 10);
  EXPECT_TRUE(rig.messages.shown.empty());
}

TEST_F(ClosedLoopTest, APointBeforeTheWaitEndsStillDwellsTheWholeWait) {
  rig.clock.Advance(6'000);
  rig.runner.End(RunEnd::kStored);
  EXPECT_FALSE(rig.clock.IsRunning(kTt1MoveTimer));
  rig.clock.Advance(4'000);
  EXPECT_TRUE(rig.clock.IsRunning(kTt1MoveTimer));
}

// While the operator is asked about the run, it stays at its stop; it moves on when the
// question is answered, not before.
TEST_F(ClosedLoopTest, AHeldRunStaysAtItsStopUntilReleased) {
  rig.sequence.Hold();
  rig.runner.End(RunEnd::kStored);
  rig.clock.Advance(30'000);  // the wait and more
  EXPECT_FALSE(rig.clock.IsRunning(kTt1MoveTimer));
  EXPECT_EQ(rig.state.horizontal, 0);
  EXPECT_TRUE(rig.messages.shown.empty());
  rig.sequence.Release();
  EXPECT_TRUE(rig.clock.IsRunning(kTt1MoveTimer));
  EXPECT_EQ(rig.state.horizontal, 10);
  // Held with the point still out: on release it waits its margin as usual.
  rig.sequence.Hold();
  rig.clock.Advance(30'000);  // the move ends, the next stop's wait too
  rig.sequence.Release();
  EXPECT_TRUE(rig.messages.shown.empty());
  rig.runner.End(RunEnd::kStored);
  EXPECT_EQ(rig.state.horizontal, 20);
}

TEST_F(ClosedLoopTest, AStalledRunPausesWithRetrySkipStopAndEachAnswerDoesWhatItSays) {
  rig.messages.answers = {MessageAnswer::kRetry, MessageAnswer::kSkip, MessageAnswer::kStop};
  rig.clock.Advance(10'000 + kCompletionMarginMs);  // wait + margin: paused, Retry
  ASSERT_EQ(rig.messages.shown.size(), 1u);
  EXPECT_EQ(rig.messages.shown[0].buttons, MessageButtons::kRetrySkipStop);
  EXPECT_TRUE(rig.messages.shown[0].text.starts_with("No measurement arrived for H=0, V=90 deg."));
  EXPECT_EQ(rig.runner.abandoned, 1);
  ASSERT_EQ(rig.runner.places.size(), 2u);  // the same stop again
  EXPECT_EQ(rig.runner.places[1].horizontal, 0);
  EXPECT_EQ(rig.runner.places[1].vertical, 90);

  rig.clock.Advance(10'000 + kCompletionMarginMs);  // stalls again: Skip
  EXPECT_EQ(rig.state.horizontal, 10);
  EXPECT_TRUE(rig.clock.IsRunning(kTt1MoveTimer));
  EXPECT_TRUE(rig.measured.empty());  // nothing stored for the skipped stop
  rig.clock.Advance(4'000);           // the move ends: the next stop starts
  ASSERT_EQ(rig.runner.places.size(), 3u);
  EXPECT_EQ(rig.runner.places[2].horizontal, 10);

  rig.runner.End(RunEnd::kStalled);  // the engine's watchdog: paused at once, Stop
  EXPECT_EQ(rig.state.running, 0);
  EXPECT_TRUE(rig.messages.shown.back().text.starts_with("Aborted at H=10, V=90 deg"));
  EXPECT_FALSE(rig.clock.FireNext());
}

// Fast: each stop records what the order needs and dwells that long; each move waits for
// the motor's 13,890 steps with its ramps (3513 ms) and the settle. The option is read at
// every stop; the end of the run gives the engine its whole recordings back.
TEST(SequenceTest, FastSequenceRecordsTheOrderAndWaitsForTheMotorAndTheSettle) {
  using Recording = MeasurementRunner::Recording;
  SequenceRig rig;
  rig.display.angleStep = kStep10;
  rig.options.fast = true;
  rig.options.settleMs = 250;
  rig.ConnectBoth();
  rig.sequence.Start();
  EXPECT_EQ(rig.runner.recording, Recording::kOrderOnly);
  EXPECT_EQ(rig.clock.Period(kSequenceWaitTimer), 1715);
  ASSERT_TRUE(rig.clock.FireNext());
  EXPECT_EQ(rig.clock.Period(kTt1MoveTimer), 3513 + 250);
  while (!rig.clock.IsRunning(kTt2MoveTimer)) ASSERT_TRUE(rig.clock.FireNext());
  EXPECT_EQ(rig.clock.Period(kTt2MoveTimer), 3513 + 250);

  rig.options.fast = false;
  ASSERT_TRUE(rig.clock.FireNext());  // TT2 arrives: the next stop takes the fixed timing
  EXPECT_EQ(rig.runner.recording, Recording::kWholeBuffer);
  EXPECT_EQ(rig.clock.Period(kSequenceWaitTimer), MeasurementWaitMs(rig.mls.mlsLengthIndex));
  ASSERT_TRUE(rig.clock.FireNext());
  EXPECT_EQ(rig.clock.Period(kTt1MoveTimer), 4000);

  rig.options.fast = true;
  ASSERT_TRUE(rig.RunToEnd());
  EXPECT_EQ(rig.runner.recording, Recording::kWholeBuffer);
  rig.turntables.Move(TurntableId::kTt1, 10, +1);  // a jog keeps the table
  EXPECT_EQ(rig.clock.Period(kTt1MoveTimer), 4000);
}

TEST(SequenceTest, ResumeAfterStopCompletesTheBalloonAsAnUninterruptedRun) {
  SequenceRig whole;
  BringTo(whole, Where::kIdle);
  whole.sequence.Start();
  ASSERT_TRUE(whole.RunToEnd());

  struct Case {
    int stopsFirst;
    bool duringMove;
  };
  for (const Case& c : {Case{1, false}, Case{50, true}, Case{300, false}}) {
    SCOPED_TRACE(c.stopsFirst);
    SequenceRig rig;
    BringTo(rig, Where::kIdle);
    rig.sequence.Start();
    while (int(rig.measured.size()) < c.stopsFirst) rig.clock.FireNext();
    if (c.duringMove) rig.clock.Advance(10'000);
    rig.sequence.Stop();
    ASSERT_TRUE(rig.sequence.CanResume());
    ASSERT_TRUE(rig.sequence.Resume());
    ASSERT_TRUE(rig.RunToEnd());
    std::vector<std::pair<int, int>> visits = rig.measured;
    visits.erase(std::unique(visits.begin(), visits.end()), visits.end());
    EXPECT_EQ(visits, ExpectedVisits(10));
    const auto a = whole.stores->matrix.All(), b = rig.stores->matrix.All();
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
    EXPECT_EQ(rig.sequence.MeasuredStops(), 667);
    EXPECT_FALSE(rig.sequence.CanResume());
  }
}

}  // namespace
}  // namespace balloon
