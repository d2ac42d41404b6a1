#pragma once
// The turntable motors' command language and the timing of their moves. Pure code: composing
// a command touches no port, and the move times are what the station waits, since it never
// hears back from a motor.
//
// Every command is plain ASCII ending in CR LF and is sent in one write of exactly its
// length. Both turntables understand the same texts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace balloon {

enum class MotorCommand {
  kSpeed,     // "S.1=40"
  kASetting,  // "A.1=20"
  kExecute,   // "^.1"   start the pending position command
  kPause,     // ").1"
  kReset,     // "|2.1"  sent after every move
  kEnable,    // "(.1"   first command of every move
};

constexpr std::size_t kCommandBufferSize = 256;
using CommandBuffer = std::array<std::uint8_t, kCommandBufferSize>;

/// Clears `buffer` and writes the bytes of `command`, CR LF included; returns their count.
/// Any thread; allocates nothing.
std::size_t ComposeCommand(MotorCommand command, CommandBuffer& buffer);

/// Clears `buffer` and writes the position command "P.1=<steps>" (direction +1) or
/// "P.1=-<steps>" (direction -1), CR LF included; returns its length. `steps` must be > 0.
/// Any thread; allocates nothing.
std::size_t ComposePosition(int steps, int direction, CommandBuffer& buffer);

/// The composed bytes as a span of `length` bytes of `buffer`.
inline std::span<const std::uint8_t> CommandBytes(const CommandBuffer& buffer, std::size_t length) {
  return std::span<const std::uint8_t>(buffer.data(), length);
}

// Move sizes are whole degrees; 999 stands for the 0.1-degree move.
constexpr int kTenthDegreeStep = 999;
constexpr int kStepsPerDegree = 1389;
constexpr int kTenthDegreeSteps = 139;

/// Whether `step` is a move size the turntables know: 1, 5, 10, 90, 180 or 999 (0.1°).
bool IsMoveStep(int step);

/// Motor steps of a move: 139 for the 0.1-degree move, else step × 1389.
int StepsForMove(int step);

/// TT1's move time from its fixed table (1° 1 s … 180° 68 s, 0.1° 0.5 s); 0 for an
/// unknown step.
int Tt1MoveTimeMs(int step);

/// TT2's move time and the figures its read-out shows, worked out from the speed setting.
struct Tt2MoveTiming {
  int rpm = 0;             // motor revolutions per minute at speed 40
  double rps = 0.0;        // revolutions per second
  int stepsPerDegree = 0;  // the steps per degree the timing assumes (1388)
  int timeMs = 0;          // the move time
};

/// TT2's timing for a move of `step`: 2 s of settling plus the travel time at the motor's
/// speed, except 0.1° → 500 ms and 1° → 1000 ms. 5° gives 3735 ms.
Tt2MoveTiming Tt2MoveTimeMs(int step);

/// The motor's top speed at the speed setting the station sends ("S.1=40"): 4000 steps/s.
constexpr int kMotorStepsPerSecond = 4000;
/// Its acceleration and deceleration at the A setting the station sends ("A.1=20"), taken
/// as 20 revolutions/s² of the 5000-step motor: 100,000 steps/s², a 40 ms ramp each way.
constexpr int kMotorStepsPerSecondSquared = 100'000;

/// The time the motor itself needs for the steps of a move of `step` (as Move takes it),
/// in microseconds: up the ramp, at top speed, down the ramp (a triangle when the move is
/// too short to reach top speed). 10° (13,890 steps): 3,512,500 µs. 0 for an unknown step.
std::int64_t MotorTravelUs(int step);

/// MotorTravelUs rounded up to whole milliseconds: a wait this long is never shorter than
/// the move.
int MotorTravelMs(int step);

}  // namespace balloon
