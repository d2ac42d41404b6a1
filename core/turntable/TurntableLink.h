#pragma once
// The state of one turntable's serial link, kept for the whole run, and sending one command
// over it. The link is write-only: nothing is ever read back from a motor.

#include <array>
#include <memory>
#include <string_view>

#include "base/SerialPort.h"
#include "turntable/LineSettings.h"
#include "turntable/MotorProtocol.h"

namespace balloon {

enum class TurntableId : int {
  kTt1 = 0,  // turns the loudspeaker horizontally
  kTt2 = 1,  // tilts it vertically
};

/// The port names both port lists show, in list order (not sorted).
inline constexpr std::array<std::string_view, 12> kPortNameTable = {
    "COM1",  "COM2",  "COM3",  "COM4",  "COM5",  "COM6",
    "COM21", "COM22", "COM23", "COM24", "COM25", "COM26"};
constexpr int kTt1BuiltInPort = 4;  // "COM5"
constexpr int kTt2BuiltInPort = 3;  // "COM4"

/// The name of port table entry `index`; empty when the index is outside the table.
std::string_view PortName(int index);

struct TurntableLink {
  /// A move or the automated sequence is using the turntable; jogs are refused meanwhile.
  bool busy = false;
  /// Index into kPortNameTable of the port Connect opens.
  int portIndex = 0;
  /// The port is open and its line settings were applied.
  bool connected = false;
  /// The open port; empty while none is open.
  std::unique_ptr<SerialPort> port;
  /// The settings applied to the open port.
  LineSettings lineSettings;
  /// The text of the command being sent; cleared before each command is composed.
  CommandBuffer commandBuffer{};
  /// Running sum of the jog moves in whole degrees (0.1° moves are not counted).
  int jogAngle = 0;

  /// Where the station has turned the turntable, in tenths of a degree from its start
  /// position (TT1: H = 0; TT2: V = +90, positive upward), from every move it commanded.
  int trackedTenths = 0;
  /// False once a move was cut short (an abort while it ran): the angle is then uncertain.
  bool angleKnown = true;
  /// A move was sent and its time has not run out.
  bool moving = false;
  /// A write to the port failed: the link is shown as failed until the next Connect.
  bool writeFailed = false;
  /// The failure has been shown (TurntableEvents::LinkFailed); cleared by the next Connect.
  bool failureShown = false;
};

/// Composes `command` into the link's buffer and writes it in one synchronous write.
/// False when the link has no port or the write failed. UI thread.
bool Send(TurntableLink& link, MotorCommand command);

/// Composes and writes the position command for `steps` in `direction` (+1 / -1).
/// False when the link has no port or the write failed. UI thread.
bool SendPosition(TurntableLink& link, int steps, int direction);

}  // namespace balloon
