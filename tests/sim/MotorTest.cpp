/*
 * Drives simulated stepper motors in two ways, with a manual clock in place of real time. The
 * first way goes through the turntable controller's jog buttons, with the fixture passing every
 * fired timer to the controller. The second writes command lines straight to a motor, or to the
 * named ports that reach one. The tests check the steps and angles a series of moves produces,
 * that a motor has stopped before its move timer ends, how bad or split input is counted, when a
 * motor may move, what wrong line settings do, and that a port has one user at a time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/VirtualMotor.h"
#include "sim/VirtualSerialPorts.h"
#include "support/Doubles.h"
#include "turntable/Turntables.h"

namespace balloon {
namespace {

using test::ManualClock;

// Writes the text's bytes unchanged, so each test spells out the CR LF that ends a command.
void Send(SerialPort& port, std::string_view text) {
  port.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The station's jog buttons drive two virtual turntables through the port opener.
class MotorStationTest : public ::testing::Test, public TimerTarget {
 protected:
  MotorStationTest() { clock.target = this; }
  // Every timer the clock fires goes to the turntables; the constructor makes the fixture the
  // clock's target.
  void OnTimer(int timerId) override { tables.OnTimer(timerId); }
  void Press(int id) { tables.OnCommand(id, controls); }
  void PressAndWait(int id) {
    Press(id);
    // Fires only the one earliest pending timer after the press.
    clock.FireNext();
  }

  // Declared first because the motors, the ports and the turntables below all take the clock, and
  // members are built in declaration order.
  ManualClock clock;
  VirtualMotor horizontal{clock}, vertical{clock};
  VirtualSerialPorts ports{horizontal, vertical};
  test::RecordingMessages messages;
  MeasurementSequenceState sequence;
  Turntables tables{{messages, clock, clock, ports}, sequence};
  test::FakeControls controls;
};

TEST_F(MotorStationTest, JogMovesTurnTheTurntablesByTheStepsSent) {
  Press(1004);
  Press(1012);
  EXPECT_EQ(horizontal.SpeedSetting(), 40);
  EXPECT_EQ(horizontal.ASetting(), 20);
  EXPECT_DOUBLE_EQ(horizontal.AngleDegrees(), 0.0);

  for (int button : {1000, 1003, 1008, 1010, 1010, 1041}) PressAndWait(button);  // TT1
  for (int button : {1014, 1043, 1020}) PressAndWait(button);                     // TT2
  EXPECT_TRUE(messages.shown.empty());

  // +90 − 5 + 1 − 10 whole degrees and two 0.1° moves of 139 steps each.
  const long double tt1Steps = (90.0L - 5 + 1 - 10) * 1389 + 2 * 139;
  // The TT2 presses add up to −90 and −10 whole degrees and one 0.1° move back: −100 × 1389 − 139
  // = −139039 steps.
  const long double tt2Steps = (-90.0L - 10) * 1389 - 139;
  // At 1389 steps a degree, TT1's 76 × 1389 + 278 = 105842 steps come to about 76.2°.
  EXPECT_NEAR(horizontal.AngleDegrees(), static_cast<double>(tt1Steps / 1389), 1e-12);
  EXPECT_NEAR(vertical.AngleDegrees(), static_cast<double>(tt2Steps / 1389), 1e-12);
  EXPECT_EQ(horizontal.PositionSteps(), static_cast<std::int64_t>(tt1Steps));
  EXPECT_EQ(tables.Link(TurntableId::kTt1).jogAngle, 76);  // the station's count skips 0.1°
  EXPECT_EQ(horizontal.MalformedCount(), 0);
  EXPECT_EQ(vertical.MalformedCount(), 0);
}

TEST_F(MotorStationTest, AMoveTurnsAtTheSpeedSettingAndAbortStopsItWhereItIs) {
  Press(1012);
  Press(1042);  // TT2 +10°: 13890 steps at 4000 steps/s
  // At 4000 steps a second, one second gives 4000 steps, short of the 13890 the move needs, so the
  // motor is still turning.
  clock.Advance(1000);
  EXPECT_NEAR(vertical.AngleDegrees(), 4000.0 / 1389, 1e-12);
  EXPECT_TRUE(vertical.IsMoving());
  clock.Advance(500);
  Press(1022);  // abort: reset, 100 ms, pause
  // The abort comes 1500 ms into the move: 1.5 × 4000 = 6000 steps. The motor stays there however
  // far the clock runs afterwards.
  EXPECT_EQ(vertical.PositionSteps(), 6000);
  EXPECT_FALSE(vertical.IsMoving());
  clock.Advance(10000);
  EXPECT_EQ(vertical.PositionSteps(), 6000);
  EXPECT_DOUBLE_EQ(horizontal.AngleDegrees(), 0.0);
}

TEST_F(MotorStationTest, EveryMoveEndsBeforeItsTimerFires) {
  Press(1004);
  Press(1012);
  const std::pair<int, int> buttons[] = {
      {1000, 1013}, {1041, 1043}, {1002, 1016}, {1009, 1017}, {1011, 1019}};
  // Both tables get a move before any timer fires, so the two moves overlap.
  for (auto [tt1, tt2] : buttons) {
    Press(tt1);
    Press(tt2);
    // Timer 4000 belongs to TT1 and 4001 to TT2. Once either timer no longer runs, its motor must
    // already stand still.
    while (clock.FireNext()) {
      if (!clock.IsRunning(4000)) {
        EXPECT_FALSE(horizontal.IsMoving()) << tt1;
      }
      if (!clock.IsRunning(4001)) {
        EXPECT_FALSE(vertical.IsMoving()) << tt2;
      }
    }
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST(Motor, MalformedAndUnknownCommandsAreCountedAndIgnored) {
  ManualClock clock;
  VirtualMotor motor(clock);
  // Three well-formed commands come first, so the noise below is checked against a motor that
  // already has speed 40.
  Send(motor, "S.1=40\r\n(.1\r\nP.1=100\r\n");
  const char* noise[] = {"X.1\r\n",      "P.1=\r\n",    "P.1=12a\r\n", "P.1=+5\r\n",
                         "\r\n",         "S.1=-5\r\n",  "(.1 \r\n",    "p.1=5\r\n",
                         "P.1=1234567890\r\n", "^.1\n\r\n", "\xff\xfe\r\n"};
  for (const char* line : noise) Send(motor, line);
  // Each noise line is counted once, and the negative speed among them leaves the setting at 40.
  EXPECT_EQ(motor.MalformedCount(), static_cast<int>(std::size(noise)));
  EXPECT_EQ(motor.SpeedSetting(), 40);

  Send(motor, "P.1=");  // a command split over two writes still counts
  Send(motor, "-2000\r\n^.1\r\n");
  // At 40 × 100 = 4000 steps a second, the 2000-step move takes 500 ms, so one second lets it end
  // at −2000.
  clock.Advance(1000);
  EXPECT_EQ(motor.PositionSteps(), -2000);
  // Only accepted commands are listed, without their CR LF.
  EXPECT_EQ(motor.Commands(),
            (std::vector<std::string>{"S.1=40", "(.1", "P.1=100", "P.1=-2000", "^.1"}));

  Send(motor, std::string(200, 'x'));  // a runaway line is dropped, not kept growing
  EXPECT_EQ(motor.MalformedCount(), static_cast<int>(std::size(noise)) + 1);
  // After the runaway line is dropped, the next well-formed line is accepted again.
  Send(motor, "|2.1\r\n");
  EXPECT_EQ(motor.Commands().back(), "|2.1");
}

TEST(Motor, ItMovesOnlyWhenEnabledAndAfterExecute) {
  ManualClock clock;
  VirtualMotor motor(clock);
  Send(motor, "S.1=20\r\nP.1=5000\r\n^.1\r\n");  // not enabled
  clock.Advance(5000);
  EXPECT_EQ(motor.PositionSteps(), 0);
  Send(motor, "(.1\r\nP.1=5000\r\n");
  clock.Advance(5000);
  // Enabled and given a target but not yet executed, the motor still stays at 0.
  EXPECT_EQ(motor.PositionSteps(), 0);
  Send(motor, "^.1\r\n");
  clock.Advance(1000);
  EXPECT_EQ(motor.PositionSteps(), 2000);  // 20 → 2000 steps a second
  Send(motor, ").1\r\n");
  clock.Advance(5000);
  // After `).1` no further steps are taken, although the 5000-step target was not reached.
  EXPECT_EQ(motor.PositionSteps(), 2000);
}

TEST(Motor, WrongLineSettingsGarbleEverything) {
  ManualClock clock;
  VirtualMotor motor(clock);
  // Only the mode is refused here. An unexpected baud rate is accepted, and it garbles every
  // command sent until the line is set back.
  EXPECT_EQ(motor.Configure("COM5:9600,x,8,1"), SerialConfigureResult::kBadMode);
  ASSERT_EQ(motor.Configure("COM5:19200,n,8,1"), SerialConfigureResult::kOk);
  Send(motor, "S.1=40\r\n");
  EXPECT_EQ(motor.MalformedCount(), 1);
  ASSERT_EQ(motor.Configure("COM5:9600,n,8,1"), SerialConfigureResult::kOk);
  Send(motor, "S.1=40\r\n");
  EXPECT_EQ(motor.SpeedSetting(), 40);
}

TEST(MotorPorts, TheBuiltInPortsReachTheTwoMotorsOneUserAtATime) {
  ManualClock clock;
  VirtualMotor tt1(clock), tt2(clock);
  VirtualSerialPorts ports(tt1, tt2);

  auto com5 = ports.Open("COM5");
  auto com4 = ports.Open("COM4");
  ASSERT_TRUE(com5 && com4);
  // An open port cannot be opened a second time; names must match exactly, so lowercase, empty and
  // unknown names fail.
  EXPECT_EQ(ports.Open("COM5"), nullptr);
  for (const char* absent : {"COM1", "COM26", "", "com5"}) EXPECT_EQ(ports.Open(absent), nullptr);

  Send(*com5, "S.1=11\r\n");
  Send(*com4, "S.1=22\r\n");
  EXPECT_EQ(tt1.SpeedSetting(), 11);
  EXPECT_EQ(tt2.SpeedSetting(), 22);

  EXPECT_TRUE(com5->Close());
  // A closed port refuses writes, even empty ones, and its name can be opened again.
  EXPECT_FALSE(com5->Write(std::span<const std::uint8_t>()));
  auto again = ports.Open("COM5");
  ASSERT_NE(again, nullptr);
  com4.reset();  // dropping a port closes it
  EXPECT_FALSE(ports.IsOpen("COM4"));

  // Wire gives a motor another port name; here COM21 reaches TT2 as well.
  ports.Wire("COM21", &tt2);
  EXPECT_NE(ports.Open("COM21"), nullptr);
}

}  // namespace
}  // namespace balloon
