#pragma once
// A simulated turntable motor on the far end of a serial line. It reads the same bytes a
// real motor would, keeps its position in motor steps and turns at the speed its speed
// setting gives ("S.1=40" → 4000 steps per second), with the time taken from a Clock, so a
// manual clock drives it in tests and the real clock in the program.
//
// Commands (each ending in CR LF): "(.1" enable, "S.1=n" speed, "A.1=n" A setting,
// "P.1=n" / "P.1=-n" position (steps from where it stands), "^.1" execute the position,
// ").1" pause (stop where it is), "|2.1" reset (stop, forget the pending position, disable).
// Anything else is counted and ignored, as a motor ignores line noise. Acceleration is not
// modelled: a move runs at full speed from start to end.
//
// Writes come from the UI thread; the angle may be read from any thread.

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/SerialPort.h"
#include "base/Timers.h"
#include "turntable/LineSettings.h"

namespace balloon {

class VirtualMotor : public SerialPort {
 public:
  /// One line the motor received, without its CR LF.
  struct Received {
    std::string text;
    std::int64_t atMs = 0;
    bool understood = false;
  };

  explicit VirtualMotor(const Clock& clock);

  /// Takes the line settings; a mode text other than 9600,n,8,1 garbles everything after.
  SerialConfigureResult Configure(std::string_view modeText) override;
  /// Receives bytes; commands may arrive split over several writes. Always succeeds.
  bool Write(std::span<const std::uint8_t> bytes) override;
  /// The far end hangs up; the motor keeps its state and stays where it is.
  bool Close() override { return true; }

  /// The turntable's angle now, steps / 1389 degrees; mid-move angles interpolate. Any thread.
  double AngleDegrees() const;
  /// The position now in motor steps (truncated mid-move). Any thread.
  std::int64_t PositionSteps() const;
  /// Someone turns the turntable by hand to `degrees` from the power-on position: any move
  /// stops and the motor stands there (the commands it holds are kept). UI thread.
  void TurnByHand(double degrees);
  /// Whether a move is still under way now. Any thread.
  bool IsMoving() const;
  int SpeedSetting() const;
  int ASetting() const;
  bool Enabled() const;
  /// The lines received, understood or not, in order (the most recent 50,000 at least).
  /// Any thread.
  std::vector<Received> Log() const;
  /// The texts of the understood commands, in order. Any thread.
  std::vector<std::string> Commands() const;
  /// How many lines were malformed or unknown. Any thread.
  int MalformedCount() const;

 private:
  double PositionAt(std::int64_t nowMs) const;
  void Settle(std::int64_t nowMs);
  void Execute(const std::string& line, std::int64_t nowMs);
  void Record(const std::string& line, std::int64_t nowMs, bool understood);

  const Clock& clock_;
  mutable std::mutex mutex_;
  bool lineMatches_ = true;
  std::string partial_;
  std::vector<Received> log_;
  int malformed_ = 0;

  int speedSetting_ = 0;
  int aSetting_ = 0;
  bool enabled_ = false;
  std::optional<std::int64_t> pending_;

  // The current move: from `origin_` by `travel_` steps, started at `startMs_`.
  std::int64_t origin_ = 0;
  std::int64_t travel_ = 0;
  std::int64_t startMs_ = 0;
  double stepsPerMs_ = 0.0;
};

}  // namespace balloon
