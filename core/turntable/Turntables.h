#pragma once
// Both turntables as the main window and the automated sequence drive them: connecting a
// link (with the motor's initialisation), choosing its port, timed open-loop moves, the end
// of a move and abort. What the operator sees of them goes out as TurntableEvents.
//
// Moves are timed, not observed: a move is over when its main-window timer (4000 for TT1,
// 4001 for TT2) fires. The short pauses between commands block the UI thread through the
// Clock, so tests step them with a manual clock. Everything here runs on the UI thread.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Controls.h"
#include "base/OperatorMessages.h"
#include "base/SerialPort.h"
#include "base/StationNumbers.h"
#include "base/Timers.h"
#include "model/Settings.h"
#include "turntable/TurntableEvents.h"
#include "turntable/TurntableLink.h"

namespace balloon {

// Main-window control numbers the turntables answer.
namespace turntable_control {
using cmd::kConnectTt1, cmd::kConnectTt2, cmd::kAbortTt1, cmd::kAbortTt2;
using balloon::kTt1PortList, balloon::kTt2PortList;
}  // namespace turntable_control

constexpr int kTt1MoveTimer = timer::kTt1Move;
constexpr int kTt2MoveTimer = timer::kTt2Move;

/// One jog button: which turntable it turns, by how much (999 = 0.1°) and which way.
struct JogButton {
  int id;
  TurntableId turntable;
  int step;
  int direction;
};
/// The twenty jog buttons of the main window.
extern const std::array<JogButton, 20> kJogButtons;

/// The outside world the turntables reach. Every reference must outlive the Turntables.
struct TurntableServices {
  OperatorMessages& messages;
  Timers& timers;
  Clock& clock;
  SerialPortOpener& ports;
};

class Turntables {
 public:
  /// `sequence` tells whether the automated sequence runs and where it stands; the
  /// turntables only read it.
  Turntables(TurntableServices services, const MeasurementSequenceState& sequence);

  Turntables(const Turntables&) = delete;
  Turntables& operator=(const Turntables&) = delete;

  /// A main-window command: jog buttons, Connect, Abort and the port lists (read through
  /// `controls`). False when the command is not a turntable's.
  bool OnCommand(int id, const Controls& controls);
  /// A main-window timer: 4000 / 4001 end a move. False for any other timer.
  bool OnTimer(int timerId);
  /// Where the events go from now on; null: nowhere.
  void SetEvents(TurntableEvents* events);
  /// Closes both ports as the program ends ("RS232 Transmitter" on a failure).
  void CloseAtShutdown();

  /// Closes any open port, opens the chosen one, applies the line settings and
  /// initialises the motor: speed, A setting, execute, pause, reset.
  void Connect(TurntableId id);
  /// Makes port table entry `index` the link's port (taken at the next Connect) and tells
  /// it (PortChosen). An index outside the table changes nothing.
  void ChoosePort(TurntableId id, int index);
  /// Starts a move of `step` (1, 5, 10, 90, 180, or 999 for 0.1°) in `direction` (+1/-1)
  /// and its timer, and marks the turntable busy. Shows the message and returns false
  /// when a write fails. Does not look at the busy flag: the jog buttons do.
  bool Move(TurntableId id, int step, int direction);
  /// The move timer fired: resets the motor, tells the angle, then clears busy, or — while
  /// the sequence runs — keeps it and hands over to `onMoveDoneWhileRunning`.
  void MoveDone(TurntableId id);
  /// Stops the move timer and the motor, tells the abort and clears busy. The sequence is
  /// not stopped by this.
  void Abort(TurntableId id);
  /// Sends reset, waits 100 ms, sends pause; each failure is reported. Abort uses it, and
  /// so does stopping the sequence. False when either command did not reach the motor.
  /// A move still running is cut short: its angle becomes uncertain.
  bool StopMotor(TurntableId id);

  bool IsBusy(TurntableId id) const { return LinkOf(id).busy; }
  /// While the sequence runs, time its moves by the motor's own travel (MotorTravelMs)
  /// plus `settleMs` instead of the fixed tables ("fast sequence"); nullopt: the tables.
  /// Jog moves always keep the tables.
  void TimeSequenceMovesByTravel(std::optional<int> settleMs) { travelSettleMs_ = settleMs; }

  /// Sets or clears the busy flag (the sequence holds both turntables busy while it runs).
  void SetBusy(TurntableId id, bool busy) { LinkOf(id).busy = busy; }
  bool IsConnected(TurntableId id) const { return LinkOf(id).connected; }
  /// Whether a port is open, configured or not.
  bool HasOpenPort(TurntableId id) const { return LinkOf(id).port != nullptr; }
  const TurntableLink& Link(TurntableId id) const { return LinkOf(id); }
  /// The entries of both port lists: the COM names, then the serial devices the port
  /// opener offers by path. A link's port index points into it.
  const std::vector<std::string>& PortNames() const { return portNames_; }

  /// The angle the station has turned a turntable to, in tenths of a degree: TT1 from
  /// H = 0, TT2 as V (+900 at the start position). Meaningful while AngleKnown.
  int TrackedTenths(TurntableId id) const;
  /// False after a move was cut short by an abort, until the angle is set again.
  bool AngleKnown(TurntableId id) const { return LinkOf(id).angleKnown; }
  /// The operator (or a test) states where the turntable stands: angle known again.
  void SetTrackedTenths(TurntableId id, int tenths);
  /// Whether a move's time is still running.
  bool Moving(TurntableId id) const { return LinkOf(id).moving; }
  /// A write to the link's port failed since it was connected.
  bool LinkFailed(TurntableId id) const { return LinkOf(id).writeFailed; }

  /// Called at the end of a move outside the sequence, once the turntable is free again.
  std::function<void(TurntableId)> onMoveDone;

  /// Called at the end of a move while the sequence runs: the sequence measures at the new
  /// position. The turntable stays busy.
  std::function<void(TurntableId)> onMoveDoneWhileRunning;

 private:
  TurntableLink& LinkOf(TurntableId id) { return links_[static_cast<int>(id)]; }
  const TurntableLink& LinkOf(TurntableId id) const { return links_[static_cast<int>(id)]; }
  void Tell(const char* text);

  TurntableServices services_;
  const MeasurementSequenceState& sequence_;
  std::array<TurntableLink, 2> links_;
  std::vector<std::string> portNames_;
  TurntableEvents* events_;
  std::optional<int> travelSettleMs_;
  std::string_view PortNameOf(int index) const;
};

}  // namespace balloon
