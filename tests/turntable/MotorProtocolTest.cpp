/*
 * Checks the turntable motor's command bytes, move timing and serial line settings against fixed
 * expected values. The command tests compose into a buffer and compare only the bytes up to the
 * returned length. The timing tests compare both turntable types' move times and the motor's own
 * travel time for each accepted step. The line-settings tests round-trip the mode text and refuse
 * malformed texts.
 */
#include "turntable/MotorProtocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "turntable/LineSettings.h"

namespace balloon {
namespace {

std::vector<std::uint8_t> Bytes(const CommandBuffer& buffer, std::size_t length) {
  // Copies only the first length bytes, so bytes past the command are left out of the comparison.
  return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + static_cast<long>(length));
}

struct CommandCase {
  const char* name;
  MotorCommand command;
  std::vector<std::uint8_t> bytes;
};

TEST(MotorProtocol, EveryCommandHasItsExactBytesAndNothingAfterThem) {
  const CommandCase cases[] = {
      {"speed", MotorCommand::kSpeed, {0x53, 0x2E, 0x31, 0x3D, 0x34, 0x30, 0x0D, 0x0A}},
      {"A setting", MotorCommand::kASetting, {0x41, 0x2E, 0x31, 0x3D, 0x32, 0x30, 0x0D, 0x0A}},
      {"execute", MotorCommand::kExecute, {0x5E, 0x2E, 0x31, 0x0D, 0x0A}},
      {"pause", MotorCommand::kPause, {0x29, 0x2E, 0x31, 0x0D, 0x0A}},
      {"reset", MotorCommand::kReset, {0x7C, 0x32, 0x2E, 0x31, 0x0D, 0x0A}},
      {"enable", MotorCommand::kEnable, {0x28, 0x2E, 0x31, 0x0D, 0x0A}},
  };
  CommandBuffer buffer;
  buffer.fill(0xEE);  // left-overs of a longer earlier command must not survive
  for (const auto& c : cases) {
    const std::size_t n = ComposeCommand(c.command, buffer);
    EXPECT_EQ(Bytes(buffer, n), c.bytes) << c.name;
    // ComposeCommand must zero the whole tail of the buffer, so no 0xEE filler and no byte of an
    // earlier command remains past n.
    for (std::size_t i = n; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0) << c.name << ' ' << i;
  }
}

TEST(MotorProtocol, PositionCommandsCarryTheStepCountAndSign) {
  struct Case {
    int step, direction;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      // -5°: P.1=-6945
      {5, -1, {0x50, 0x2E, 0x31, 0x3D, 0x2D, 0x36, 0x39, 0x34, 0x35, 0x0D, 0x0A}},
      // +0.1°: P.1=139
      {kTenthDegreeStep, +1, {0x50, 0x2E, 0x31, 0x3D, 0x31, 0x33, 0x39, 0x0D, 0x0A}},
      // +1°: P.1=1389
      {1, +1, {0x50, 0x2E, 0x31, 0x3D, 0x31, 0x33, 0x38, 0x39, 0x0D, 0x0A}},
      // -180°: P.1=-250020, the longest command sent
      {180, -1, {0x50, 0x2E, 0x31, 0x3D, 0x2D, 0x32, 0x35, 0x30, 0x30, 0x32, 0x30, 0x0D, 0x0A}},
  };
  CommandBuffer buffer;
  for (const auto& c : cases) {
    // StepsForMove turns a step into motor steps, and the direction gives the sign; for example 5
    // with -1 gives the "P.1=-6945" command above.
    const std::size_t n = ComposePosition(StepsForMove(c.step), c.direction, buffer);
    EXPECT_EQ(Bytes(buffer, n), c.bytes) << c.step << ' ' << c.direction;
  }
}

TEST(MotorProtocol, MoveTimesFollowTt1TableAndTt2Speed) {
  struct Case {
    int step, tt1Ms, tt2Ms;
  };
  // TT2: 2000 + trunc((step × 1388 × 1000 / 5000) / 0.8), except 1° and 0.1°.
  const Case cases[] = {{1, 1000, 1000},     {5, 2000, 3735},     {10, 4000, 5470},
                        {90, 34000, 33230},  {180, 68000, 64460}, {kTenthDegreeStep, 500, 500}};
  // Worked TT2 example for 10°: 10 × 1388 × 1000 / 5000 = 2776, / 0.8 = 3470, + 2000 = 5470 ms.
  for (const auto& c : cases) {
    EXPECT_EQ(Tt1MoveTimeMs(c.step), c.tt1Ms) << c.step;
    const Tt2MoveTiming t = Tt2MoveTimeMs(c.step);
    EXPECT_EQ(t.timeMs, c.tt2Ms) << c.step;
    EXPECT_EQ(t.rpm, 48);
    EXPECT_DOUBLE_EQ(t.rps, 0.8);
    EXPECT_EQ(t.stepsPerDegree, 1388);
  }
  // Steps outside the accepted set, such as 0, 2, 45, 360 and a negative value, are refused.
  for (int step : {0, 2, 45, 360, -5}) EXPECT_FALSE(IsMoveStep(step)) << step;
}

// The motor's own time for a move: steps / 4000 per second plus one 40 ms ramp
// (4000 / 100,000 s) for a move long enough to reach top speed (160 steps), else the
// triangle 2 sqrt(steps / 100,000) s.
TEST(MotorProtocol, TravelTimeIsTheStepsAtTopSpeedWithTheRamps) {
  struct Case {
    int step;
    std::int64_t us;
    int ms;
  };
  // Example for 5°: 6945 steps / 4000 = 1.73625 s, plus the 0.04 s ramp, gives 1,776,250 µs. For
  // 0.1°, 139 steps is under 160, so the time is 2·sqrt(139 / 100,000) s, which is 74,566 µs. Step
  // 7 is not a move step and gives 0.
  const Case cases[] = {{10, 3'512'500, 3513},    {5, 1'776'250, 1777},
                        {1, 387'250, 388},        {90, 31'292'500, 31'293},
                        {180, 62'545'000, 62'545}, {kTenthDegreeStep, 74'566, 75},
                        {7, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(MotorTravelUs(c.step), c.us) << c.step;
    // The expected milliseconds are the microseconds rounded up, so 387,250 µs gives 388 ms and
    // 62,545,000 µs gives exactly 62,545 ms.
    EXPECT_EQ(MotorTravelMs(c.step), c.ms) << c.step;
  }
}

TEST(LineSettingsText, TurntableModeTextReadsAs9600N81) {
  EXPECT_EQ(TurntableModeText("COM5"), "COM5:9600,n,8,1");
  // The composed text must parse back to the same settings for a port with a two-digit number.
  const auto s = ParseModeText(TurntableModeText("COM23"));
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(*s, (LineSettings{9600, Parity::kNone, 8, StopBits::kOne}));
}

TEST(LineSettingsText, OtherValidTextsAreReadAndJunkIsRefused) {
  // Spaces around fields, even parity, 7 data bits and 1.5 stop bits are accepted.
  const auto s = ParseModeText("COM1: 19200 , E , 7 , 1.5");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(*s, (LineSettings{19200, Parity::kEven, 7, StopBits::kOneAndHalf}));
  for (const char* bad : {"", "COM1:", "COM1:9600,n,8", "COM1:9600,n,8,1,", "COM1:9600,x,8,1",
                          "COM1:0,n,8,1", "COM1:-9600,n,8,1", "COM1:9600,n,9,1",
                          "COM1:9600,n,8,3", "COM1:96OO,n,8,1", "COM1:99999999999,n,8,1",
                          "COM1:9600,nn,8,1"})
    EXPECT_FALSE(ParseModeText(bad).has_value()) << bad;
  // The view is 16 characters long and includes a trailing NUL, so the parser must refuse that
  // character rather than stop at it the way a C string would.
  EXPECT_FALSE(ParseModeText(std::string_view("COM1:9600,n,8,1\0", 16)).has_value());
}

}  // namespace
}  // namespace balloon
