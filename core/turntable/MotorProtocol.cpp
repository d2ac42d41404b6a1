#include "turntable/MotorProtocol.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace balloon {
namespace {

constexpr std::string_view CommandText(MotorCommand command) {
  switch (command) {
    case MotorCommand::kSpeed: return "S.1=40";
    case MotorCommand::kASetting: return "A.1=20";
    case MotorCommand::kExecute: return "^.1";
    case MotorCommand::kPause: return ").1";
    case MotorCommand::kReset: return "|2.1";
    case MotorCommand::kEnable: return "(.1";
  }
  return "";
}

std::size_t Put(CommandBuffer& buffer, std::size_t at, std::string_view text) {
  std::memcpy(buffer.data() + at, text.data(), text.size());
  return at + text.size();
}

// The speed the connect sequence sets ("S.1=40"), the motor's encoder steps per revolution
// and its gear ratio: TT2's move times are worked out from them.
constexpr int kSpeedSetting = 40;
constexpr int kEncoderSteps = 5000;
constexpr int kGearRatio = 100;
constexpr int kSettleMs = 2000;

}  // namespace

std::size_t ComposeCommand(MotorCommand command, CommandBuffer& buffer) {
  buffer.fill(0);
  std::size_t n = Put(buffer, 0, CommandText(command));
  return Put(buffer, n, "\r\n");
}

std::size_t ComposePosition(int steps, int direction, CommandBuffer& buffer) {
  buffer.fill(0);
  std::size_t n = Put(buffer, 0, direction < 0 ? "P.1=-" : "P.1=");
  char* first = reinterpret_cast<char*>(buffer.data() + n);
  // 16 bytes hold any int's digits; the buffer has 256.
  const auto [end, ec] = std::to_chars(first, first + 16, steps < 0 ? -steps : steps);
  (void)ec;
  n += static_cast<std::size_t>(end - first);
  return Put(buffer, n, "\r\n");
}

bool IsMoveStep(int step) {
  switch (step) {
    case 1: case 5: case 10: case 90: case 180: case kTenthDegreeStep: return true;
    default: return false;
  }
}

int StepsForMove(int step) {
  return step == kTenthDegreeStep ? kTenthDegreeSteps : step * kStepsPerDegree;
}

int Tt1MoveTimeMs(int step) {
  switch (step) {
    case 1: return 1000;
    case 5: return 2000;
    case 10: return 4000;
    case 90: return 34000;
    case 180: return 68000;
    case kTenthDegreeStep: return 500;
    default: return 0;
  }
}

Tt2MoveTiming Tt2MoveTimeMs(int step) {
  Tt2MoveTiming t;
  t.rpm = kSpeedSetting * kGearRatio * 60 / kEncoderSteps;  // 48
  t.rps = t.rpm / 60.0;                                     // 0.8
  t.stepsPerDegree = kEncoderSteps * kGearRatio / 360;      // 1388
  if (step == kTenthDegreeStep) {
    t.timeMs = 500;
  } else if (step == 1) {
    t.timeMs = 1000;
  } else {
    // Travel time = revolutions / RPS. Dividing by RPS = rpm / 60 is done as × 60 / rpm in
    // integers, so 1388 / 0.8 gives exactly 1735 and never 1734.99…
    const long long milliRevolutions =
        static_cast<long long>(step) * t.stepsPerDegree * 1000 / kEncoderSteps;
    t.timeMs = kSettleMs + static_cast<int>(milliRevolutions * 60 / t.rpm);
  }
  return t;
}

std::int64_t MotorTravelUs(int step) {
  if (!IsMoveStep(step)) return 0;
  const double steps = StepsForMove(step);
  const double v = kMotorStepsPerSecond, a = kMotorStepsPerSecondSquared;
  // A trapezoid covers v²/a steps on its two ramps; a shorter move is a triangle.
  const double seconds = steps >= v * v / a ? steps / v + v / a : 2.0 * std::sqrt(steps / a);
  return static_cast<std::int64_t>(std::ceil(seconds * 1e6 - 1e-6));
}

int MotorTravelMs(int step) { return static_cast<int>((MotorTravelUs(step) + 999) / 1000); }

}  // namespace balloon
