/*
 * Drives Turntables against scripted serial lines and a manual clock, checking the exact texts
 * written to each motor, the gaps between writes, the messages shown and the events told. The
 * fixture opens ports through ScriptedPortOpener, routes every timer the clock fires back into
 * Turntables::OnTimer, and records events in EventLog as short texts so whole sequences compare as
 * vectors. Commands arrive through Press, which passes a control id and FakeControls to OnCommand.
 * Tests that need both links call ConnectBoth first, which also clears the writes and events that
 * connecting produced. Failure tests mark positions in a ScriptedLine's writes list as failing.
 */
#include "turntable/Turntables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/Doubles.h"
#include "support/SerialDoubles.h"

namespace balloon {
namespace {

using test::ManualClock;
using test::RecordingMessages;
using test::ScriptedLine;
using test::ScriptedPortOpener;

// Exact texts each motor line must receive, each ending in CR LF; kInitialisation is the order in
// which Connect writes them.
const std::string kSpeed = "S.1=40\r\n", kASetting = "A.1=20\r\n", kExecute = "^.1\r\n",
                  kPause = ").1\r\n", kReset = "|2.1\r\n", kEnable = "(.1\r\n";
const std::vector<std::string> kInitialisation = {kSpeed, kASetting, kExecute, kPause, kReset};
constexpr TurntableId kTt1 = TurntableId::kTt1, kTt2 = TurntableId::kTt2;

// The turntables' events as short texts, in order: "TT1 connected COM5", "TT1 port COM21",
// "TT1 rotating", "TT2 timing 48 0.80 1388 3735", "TT2 angle 10", "TT1 angle 40 in the
// sequence", "TT1 aborted", "TT1 aborted, angle lost", "TT2 abort failed", "TT2 link failed".
struct EventLog : TurntableEvents {
  void LinkConnected(TurntableId id, std::string_view port) override {
    Add(id, "connected " + std::string(port));
  }
  void PortChosen(TurntableId id, std::string_view port) override {
    Add(id, "port " + std::string(port));
  }
  void Rotating(TurntableId id) override { Add(id, "rotating"); }
  // TT2's timing is always logged under TT2, and rps is printed with two decimals, so 0.8 compares
  // as "0.80".
  void Tt2MoveTimed(const Tt2MoveTiming& t) override {
    char text[80];
    std::snprintf(text, sizeof text, "timing %d %.2f %d %d", t.rpm, t.rps, t.stepsPerDegree,
                  t.timeMs);
    Add(kTt2, text);
  }
  void AngleChanged(TurntableId id, int degrees, bool sequenceRunning) override {
    Add(id, "angle " + std::to_string(degrees) + (sequenceRunning ? " in the sequence" : ""));
  }
  // When reached is false the text becomes "abort failed", and angleLost appends ", angle lost" to
  // either wording.
  void Aborted(TurntableId id, bool reached, bool angleLost) override {
    Add(id, std::string(reached ? "aborted" : "abort failed") + (angleLost ? ", angle lost" : ""));
  }
  void LinkFailed(TurntableId id) override { Add(id, "link failed"); }
  // Prefixes every event with its turntable so that one log holds both motors' events in the order
  // they were told.
  void Add(TurntableId id, const std::string& what) {
    events.push_back((id == kTt1 ? "TT1 " : "TT2 ") + what);
  }
  std::vector<std::string> events;
};
using Events = std::vector<std::string>;

// The fixture is also the clock's TimerTarget, so a timer fired by ManualClock reaches the
// Turntables under test through OnTimer.
class TurntablesTest : public ::testing::Test, public TimerTarget {
 protected:
  TurntablesTest() {
    ports.lines["COM5"];  // TT1's built-in port
    ports.lines["COM4"];  // TT2's
    // COM21 is the port chosen from the port list in the reconnect test.
    ports.lines["COM21"];
    clock.target = this;
    tables.SetEvents(&log);
  }
  void OnTimer(int timerId) override { tables.OnTimer(timerId); }

  // TT1's line is COM5 and TT2's is COM4, the ports each link opens in Connect here.
  ScriptedLine& Line(TurntableId id) { return ports.lines[id == kTt1 ? "COM5" : "COM4"]; }
  // Connects both links, then clears every line's writes and the event log, so a test sees only
  // what its own steps cause; the assertion ends the test early if connecting showed any message.
  void ConnectBoth() {
    tables.Connect(kTt1);
    tables.Connect(kTt2);
    ASSERT_TRUE(messages.shown.empty());
    for (auto& [name, line] : ports.lines) line.writes.clear();
    log.events.clear();
  }
  // Returns whether Turntables handled the command id; ids that are not its own give false.
  bool Press(int id) { return tables.OnCommand(id, controls); }

  ManualClock clock;
  RecordingMessages messages;
  ScriptedPortOpener ports{clock};
  MeasurementSequenceState sequence;
  // Declared after the clock, messages and ports members it refers to, since members are
  // initialised in declaration order.
  Turntables tables{{messages, clock, clock, ports}, sequence};
  EventLog log;
  test::FakeControls controls;
};

// Connect opens the line at 9600 baud, no parity, 8 data bits and 1 stop bit, and writes the five
// initialisation texts with pauses: at least 10 ms before the execute and 100 ms before both the
// pause and the reset.
TEST_F(TurntablesTest, ConnectInitialisesTheMotorInOrderWithItsPauses) {
  tables.Connect(kTt1);

  const ScriptedLine& line = Line(kTt1);
  ASSERT_EQ(line.modeTexts, std::vector<std::string>{"COM5:9600,n,8,1"});
  ASSERT_EQ(line.Written(), kInitialisation);
  const auto& w = line.writes;
  EXPECT_GE(w[2].atMs - w[1].atMs, 10);
  EXPECT_GE(w[3].atMs - w[2].atMs, 100);
  EXPECT_GE(w[4].atMs - w[3].atMs, 100);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(tables.IsConnected(kTt1));
  EXPECT_FALSE(tables.IsConnected(kTt2));
  EXPECT_EQ(tables.Link(kTt1).lineSettings, (LineSettings{9600, Parity::kNone, 8, StopBits::kOne}));
  for (auto b : tables.Link(kTt1).commandBuffer) ASSERT_EQ(b, 0);

  EXPECT_EQ(log.events, Events{"TT1 connected COM5"});
}

// Which step fails → the message for TT1 and TT2 → the state the link is left in.
TEST_F(TurntablesTest, EachConnectFailureShowsItsMessageAndLeavesItsState) {
  // Each row names the failing step, the write index made to fail (-1 for none), the configure
  // result and whether the port exists, then the message each turntable shows, the link's
  // resulting flags and the texts the line received.
  struct Case {
    const char* what;
    int failingWrite;  // -1: none
    SerialConfigureResult configure;
    bool portMissing;
    const char* tt1Message;
    const char* tt2Message;
    bool connected, hasPort;
    std::vector<std::string> written;
  };
  const auto ok = SerialConfigureResult::kOk;
  // Written() holds only the writes that went through. A failure in speed, A setting or execute
  // stops the initialisation there, a failed pause still lets the reset follow, and the reset is
  // the last step. Write failures leave the link connected with its port open, while open, mode
  // and settings failures leave it unconnected.
  const Case cases[] = {
      {"open", -1, ok, true, "Error Opening Com Port", "Error Opening Com Port", false, false, {}},
      {"mode text", -1, SerialConfigureResult::kBadMode, false, "Error Building DCB",
       "Error Building DCB", false, true, {}},
      {"settings", -1, SerialConfigureResult::kRejected, false, "Error Setting Com State",
       "Error Setting Com State", false, true, {}},
      {"speed", 0, ok, false, "Motor Speed NOT Stored ERROR", "Motor Speed NOT Stored ERROR 1",
       true, true, {}},
      {"A setting", 1, ok, false, "Motor Speed NOT Stored ERROR",
       "Motor Speed NOT Stored ERROR 1", true, true, {kSpeed}},
      {"execute", 2, ok, false, "Failed to Transmitt 2", "Failed to Transmitt 21", true, true,
       {kSpeed, kASetting}},
      {"pause", 3, ok, false, "Motor NOT Paused ERROR", "Motor NOT Paused ERROR 1", true, true,
       {kSpeed, kASetting, kExecute, kReset}},
      {"reset", 4, ok, false, "Motor NOT Reset ERROR", "Motor NOT Reset ERROR 1", true, true,
       {kSpeed, kASetting, kExecute, kPause}},
  };
  for (const Case& c : cases) {
    for (TurntableId id : {kTt1, kTt2}) {
      // Every case gets its own clock, messages, ports and sequence, so one case's writes or
      // messages never reach the next.
      ManualClock caseClock;
      RecordingMessages caseMessages;
      ScriptedPortOpener casePorts(caseClock);
      MeasurementSequenceState caseSequence;
      Turntables t({caseMessages, caseClock, caseClock, casePorts}, caseSequence);
      const char* name = id == kTt1 ? "COM5" : "COM4";
      // With portMissing, no line is registered under the name, so opening it fails.
      if (!c.portMissing) {
        ScriptedLine& line = casePorts.lines[name];
        line.configureResult = c.configure;
        if (c.failingWrite >= 0) line.failingWrites = {c.failingWrite};
      }
      t.Connect(id);

      SCOPED_TRACE(std::string(c.what) + (id == kTt1 ? " TT1" : " TT2"));
      // Exactly one message per failure, always under the motor controller caption with the
      // information icon.
      ASSERT_EQ(caseMessages.shown.size(), 1u);
      EXPECT_EQ(caseMessages.shown[0].text, id == kTt1 ? c.tt1Message : c.tt2Message);
      EXPECT_EQ(caseMessages.shown[0].caption, "Zarn Motor Controller");
      EXPECT_EQ(caseMessages.shown[0].icon, MessageIcon::kInformation);
      EXPECT_EQ(t.IsConnected(id), c.connected);
      EXPECT_EQ(t.HasOpenPort(id), c.hasPort);
      if (!c.portMissing) {
        EXPECT_EQ(casePorts.lines[name].Written(), c.written);
      }
    }
  }
}

// Reconnecting TT2 must first close its open port; when that close fails, the message is shown and
// nothing is reopened or written, so the link keeps its old connection.
TEST_F(TurntablesTest, AnOldPortThatWillNotCloseLeavesTheLinkAsItWas) {
  ConnectBoth();
  Line(kTt2).closeFails = true;
  tables.Connect(kTt2);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error Closing Port 1"});
  EXPECT_TRUE(tables.IsConnected(kTt2));
  EXPECT_TRUE(tables.HasOpenPort(kTt2));
  EXPECT_EQ(Line(kTt2).opens, 1);
  EXPECT_TRUE(Line(kTt2).writes.empty());
}

// A second Connect closes the port, opens it again and writes the whole initialisation twice.
// Choosing another port in list 3000 only records its index and tells the event; the switch
// happens at the next Connect TT1 (1004), which closes COM5 and initialises COM21.
TEST_F(TurntablesTest, ConnectingAgainReopensAndAChosenPortWaitsForConnect) {
  tables.Connect(kTt1);
  tables.Connect(kTt1);
  EXPECT_EQ(Line(kTt1).opens, 2);
  EXPECT_EQ(Line(kTt1).closes, 1);
  EXPECT_EQ(Line(kTt1).Written().size(), 2 * kInitialisation.size());

  log.events.clear();
  controls.selections[3000] = 6;  // "COM21"
  EXPECT_TRUE(Press(3000));
  EXPECT_EQ(tables.Link(kTt1).portIndex, 6);
  EXPECT_EQ(Line(kTt1).closes, 1);  // the open port is not touched
  EXPECT_TRUE(tables.IsConnected(kTt1));
  EXPECT_EQ(log.events, Events{"TT1 port COM21"});

  Press(1004);
  EXPECT_EQ(Line(kTt1).closes, 2);
  EXPECT_EQ(ports.lines["COM21"].Written(), kInitialisation);
}

TEST_F(TurntablesTest, ANoSelectionOrOutOfRangeListCaretKeepsThePort) {
  // A caret of -1, or one beyond the list, keeps TT2's port index at 3 and tells no event.
  for (int caret : {-1, 12, 1000}) {
    controls.selections[3001] = caret;
    Press(3001);
    EXPECT_EQ(tables.Link(kTt2).portIndex, 3) << caret;
  }
  EXPECT_TRUE(log.events.empty());
}

// The angles the station has commanded, a move cut short, a port that takes no more bytes
// and an abort that never reached the motor.
TEST_F(TurntablesTest, TrackedAnglesLinkFailureAndAbortFailureAreShown) {
  // TrackedTenths counts commanded angles in tenths of a degree: TT1 starts at 0 and TT2 at 900.
  // Then +90 and -0.1 on TT1 give 900 - 1 = 899, and -5 on TT2 gives 900 - 50 = 850. The waits let
  // each move's timer fire before the next press, since a busy turntable ignores jogs.
  ConnectBoth();
  EXPECT_EQ(tables.TrackedTenths(kTt1), 0);
  EXPECT_EQ(tables.TrackedTenths(kTt2), 900);
  Press(1000);  // TT1 +90
  clock.Advance(34'000);
  Press(1011);  // TT1 -0.1
  clock.Advance(500);
  Press(1016);  // TT2 -5
  clock.Advance(3'735);
  EXPECT_EQ(tables.TrackedTenths(kTt1), 899);
  EXPECT_EQ(tables.TrackedTenths(kTt2), 850);
  EXPECT_TRUE(tables.AngleKnown(kTt1));

  // A second +90 is cut short 5 s in, well before its 34000 ms timer fires.
  Press(1000);
  clock.Advance(5'000);
  log.events.clear();
  Press(1021);  // "Abort TT1" part-way
  EXPECT_FALSE(tables.AngleKnown(kTt1));
  EXPECT_EQ(log.events, Events{"TT1 aborted, angle lost"});

  // Fails the next two writes on TT2's line, which are the abort's reset and pause.
  const int next = int(Line(kTt2).writes.size());
  Line(kTt2).failingWrites = {next, next + 1};
  log.events.clear();
  Press(1022);  // "Abort TT2": neither reset nor pause is written
  // The link is shown failed once, at its first failure, before that failure is told.
  EXPECT_EQ(log.events, (Events{"TT2 link failed", "TT2 abort failed"}));
  EXPECT_TRUE(tables.IsConnected(kTt2));
  EXPECT_TRUE(tables.LinkFailed(kTt2));
  EXPECT_FALSE(tables.LinkFailed(kTt1));
  tables.Connect(kTt2);  // connecting again clears the failure
  EXPECT_FALSE(tables.LinkFailed(kTt2));
}

// A TT1 jog writes enable, the position in steps and execute, with at least 10 ms between them,
// then runs timer 4000 for the move's time. Here -6945 is 5 × 1389 with the jog's sign, and -5
// degrees takes 2000 ms.
TEST_F(TurntablesTest, AJogSendsEnablePositionExecuteAndStartsTheTimer) {
  ConnectBoth();
  EXPECT_TRUE(Press(1003));  // TT1 "-5 Deg"

  const auto& w = Line(kTt1).writes;
  ASSERT_EQ(Line(kTt1).Written(), (std::vector<std::string>{kEnable, "P.1=-6945\r\n", kExecute}));
  EXPECT_GE(w[1].atMs - w[0].atMs, 10);
  EXPECT_GE(w[2].atMs - w[1].atMs, 10);
  EXPECT_EQ(clock.Period(4000), 2000);
  EXPECT_TRUE(tables.IsBusy(kTt1));
  EXPECT_FALSE(tables.IsBusy(kTt2));
  EXPECT_EQ(tables.Link(kTt1).jogAngle, -5);
  EXPECT_EQ(log.events, Events{"TT1 rotating"});
  EXPECT_TRUE(Line(kTt2).writes.empty());
}

// Each button's TT1 move runs timer 4000 for the time in the table; +90 (1000) takes 34000 ms.
// FireNext ends each move so that the next press is not ignored as busy.
TEST_F(TurntablesTest, Tt1MoveTimesComeFromItsTable) {
  ConnectBoth();
  const std::pair<int, int> buttons[] = {{1000, 34000}, {1041, 4000}, {1002, 2000},
                                         {1009, 1000},  {1010, 500}};
  for (auto [button, ms] : buttons) {
    Press(button);
    EXPECT_EQ(clock.Period(4000), ms) << button;
    clock.FireNext();
  }
}

// TT2 runs timer 4001 and tells its computed timing right after Rotating: 5 degrees takes 3735 ms
// at 48 rpm, 0.80 rps and 1388 steps per degree.
TEST_F(TurntablesTest, Tt2FiveDegreesTakes3735msAndTellsItsTiming) {
  ConnectBoth();
  Press(1015);  // TT2 "+5 Deg"
  EXPECT_EQ(clock.Period(4001), 3735);
  EXPECT_FALSE(clock.IsRunning(4000));
  EXPECT_EQ(log.events, (Events{"TT2 rotating", "TT2 timing 48 0.80 1388 3735"}));
}

// Presses on a busy TT1 write nothing and keep jogAngle at the first move's 90, while TT2 still
// takes its own jog.
TEST_F(TurntablesTest, AJogWhileBusyIsIgnored) {
  ConnectBoth();
  Press(1000);
  clock.Advance(1000);
  Press(1000);
  Press(1001);
  EXPECT_EQ(Line(kTt1).Written().size(), 3u);
  EXPECT_EQ(tables.Link(kTt1).jogAngle, 90);
  Press(1013);  // the other turntable is independent
  EXPECT_EQ(Line(kTt2).Written().size(), 3u);
}

TEST_F(TurntablesTest, TenthDegreeMovesAreNotCountedInTheJogAngle) {
  ConnectBoth();
  Press(1008);  // "+1 Deg"
  clock.FireNext();
  Press(1011);  // "-0.1 Deg"
  EXPECT_EQ(Line(kTt1).Written()[5], "P.1=-139\r\n");
  log.events.clear();
  clock.FireNext();
  EXPECT_EQ(tables.Link(kTt1).jogAngle, 1);
  EXPECT_EQ(log.events, Events{"TT1 angle 1"});
}

// +10 on TT2 takes 5470 ms, so at 5469 it is still busy. One more ms fires the timer, which stops
// it, writes the reset, waits 100 ms, frees TT2 and tells the final angle.
TEST_F(TurntablesTest, MoveDoneResetsShowsTheAngleAndFreesTheTurntable) {
  ConnectBoth();
  Press(1042);  // TT2 "+10 Deg"
  clock.Advance(5469);
  EXPECT_TRUE(tables.IsBusy(kTt2));
  log.events.clear();
  clock.Advance(1);
  EXPECT_FALSE(clock.IsRunning(4001));
  EXPECT_EQ(Line(kTt2).Written().back(), kReset);
  EXPECT_EQ(clock.waits.back(), 100);
  EXPECT_FALSE(tables.IsBusy(kTt2));
  EXPECT_EQ(log.events, Events{"TT2 angle 10"});
}

// While the sequence runs, a move tells no Rotating. Its end tells that turntable's sequence angle
// (horizontal 40 for TT1, vertical 80 for TT2), calls onMoveDoneWhileRunning and leaves the
// turntable busy.
TEST_F(TurntablesTest, WhileTheSequenceRunsAMoveHandsOverAndStaysBusy) {
  ConnectBoth();
  std::vector<TurntableId> handedOver;
  tables.onMoveDoneWhileRunning = [&](TurntableId id) { handedOver.push_back(id); };
  sequence.running = 1;
  sequence.horizontal = 40;
  sequence.vertical = 80;

  ASSERT_TRUE(tables.Move(kTt1, 10, +1));
  EXPECT_TRUE(log.events.empty());  // not "Rotating" while the sequence runs
  clock.FireNext();
  EXPECT_EQ(handedOver, std::vector<TurntableId>{kTt1});
  EXPECT_TRUE(tables.IsBusy(kTt1));
  EXPECT_EQ(log.events, Events{"TT1 angle 40 in the sequence"});

  ASSERT_TRUE(tables.Move(kTt2, 10, -1));
  clock.FireNext();
  EXPECT_EQ(handedOver.back(), kTt2);
  EXPECT_EQ(log.events, (Events{"TT1 angle 40 in the sequence", "TT2 timing 48 0.80 1388 5470",
                                "TT2 angle 80 in the sequence"}));
}

// Press 1008 writes indices 0 to 2, so index 3 is the reset at the move's end; its failure is
// shown, yet the turntable is still freed and the timer stopped.
TEST_F(TurntablesTest, AFailedResetAtTheEndOfAMoveIsReportedAndTheMoveStillEnds) {
  ConnectBoth();
  Press(1008);
  Line(kTt1).failingWrites = {3};
  clock.FireNext();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Failed to Transmitt 3"});
  EXPECT_FALSE(tables.IsBusy(kTt1));
  EXPECT_FALSE(clock.IsRunning(4000));
}

// Which write of a move fails → message; the move leaves busy, timer, box and angle alone.
TEST_F(TurntablesTest, AFailedMoveChangesNothingButShowsItsMessage) {
  // Write 0 is the enable, 1 the position and 2 the execute; only a failed enable has its own
  // wording.
  const std::pair<int, const char*> cases[] = {
      {0, "Motor NOT Enabled ERROR"}, {1, "Failed to Transmitt 1"}, {2, "Failed to Transmitt 2"}};
  ConnectBoth();
  for (auto [failing, message] : cases) {
    Line(kTt1).writes.clear();
    Line(kTt1).failingWrites = {failing};
    messages.shown.clear();
    log.events.clear();
    EXPECT_FALSE(tables.Move(kTt1, 5, +1));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{message});
    EXPECT_FALSE(tables.IsBusy(kTt1));
    EXPECT_FALSE(clock.IsRunning(4000));
    EXPECT_EQ(tables.Link(kTt1).jogAngle, 0);  // a move the motor never got is not counted
    // The link is shown failed at its first failure (the enable), and only then.
    EXPECT_EQ(log.events, failing == 0 ? Events{"TT1 link failed"} : Events{});
  }
}

// A move on an unconnected TT2 is still handled (true) but only asks for the link, leaving TT2
// idle and timer 4001 stopped.
TEST_F(TurntablesTest, MovingAnUnconnectedTurntableAsksForTheLink) {
  EXPECT_TRUE(Press(1017));
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Please Connect RS232 Link"});
  EXPECT_FALSE(tables.IsBusy(kTt2));
  EXPECT_FALSE(clock.IsRunning(4001));
}

// Abort stops timer 4000 and frees TT1 at once, writing reset (write 3) then pause at least 100 ms
// later. Running the clock on afterwards writes nothing, so no late move end runs.
TEST_F(TurntablesTest, AbortStopsTheMoveAtOnce) {
  ConnectBoth();
  Press(1000);
  clock.Advance(5000);
  log.events.clear();
  EXPECT_TRUE(Press(1021));
  EXPECT_FALSE(clock.IsRunning(4000));
  EXPECT_FALSE(tables.IsBusy(kTt1));
  const auto written = Line(kTt1).Written();
  EXPECT_EQ(std::vector<std::string>(written.end() - 2, written.end()),
            (std::vector<std::string>{kReset, kPause}));
  EXPECT_GE(Line(kTt1).writes.back().atMs - Line(kTt1).writes[3].atMs, 100);
  EXPECT_EQ(log.events, Events{"TT1 aborted, angle lost"});
  clock.Advance(100000);
  EXPECT_EQ(Line(kTt1).Written().size(), written.size());  // no late move end
}

// With no link, both abort writes fail and each shows its own message, yet the busy flag set by
// hand is still cleared.
TEST_F(TurntablesTest, AbortingAnUnconnectedTurntableReportsBothWritesAndFreesIt) {
  tables.SetBusy(kTt2, true);
  Press(1022);
  EXPECT_EQ(messages.Texts(),
            (std::vector<std::string>{"Failed to Transmitt 3", "Motor NOT Paused ERROR"}));
  EXPECT_FALSE(tables.IsBusy(kTt2));
}

// Shutdown closes each connected port. TT2's failed close is reported under the RS232 Transmitter
// caption, and TT2 is still left without an open port.
TEST_F(TurntablesTest, ShutdownClosesConnectedPortsAndReportsAFailure) {
  ConnectBoth();
  Line(kTt2).closeFails = true;
  tables.CloseAtShutdown();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Error Closing Port 1");
  EXPECT_EQ(messages.shown[0].caption, "RS232 Transmitter");
  EXPECT_EQ(Line(kTt1).closes, 1);
  EXPECT_FALSE(tables.IsConnected(kTt1));
  EXPECT_FALSE(tables.HasOpenPort(kTt2));
}

// Ids outside the turntables' set give false from OnCommand, as does timer 7000 from OnTimer, and
// no message is shown.
TEST_F(TurntablesTest, OtherCommandsAndTimersAreNotTheTurntables) {
  for (int id : {1024, 1027, 1030, 1044, 3002, 103}) EXPECT_FALSE(Press(id)) << id;
  EXPECT_FALSE(tables.OnTimer(7000));
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace balloon
