#pragma once
// The line settings of a turntable port, and the mode text they are given as: the port name
// with ":9600,n,8,1" appended. Every serial adapter reads the mode text with ParseModeText,
// so the real port and the virtual motor accept and refuse the same texts.

#include <optional>
#include <string>
#include <string_view>

namespace balloon {

enum class Parity { kNone, kEven, kOdd, kMark, kSpace };
enum class StopBits { kOne, kOneAndHalf, kTwo };

struct LineSettings {
  int baud = 9600;
  Parity parity = Parity::kNone;
  int dataBits = 8;
  StopBits stopBits = StopBits::kOne;
  friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

/// The mode text for a port: "COM5" → "COM5:9600,n,8,1".
std::string TurntableModeText(std::string_view portName);

/// Reads "[name:]baud,parity,data,stop" (blanks allowed around fields; parity n/e/o/m/s in
/// either case; data 5..8; stop 1, 1.5 or 2; baud 1..4000000). nullopt for anything else.
/// Any thread.
std::optional<LineSettings> ParseModeText(std::string_view modeText);

}  // namespace balloon
