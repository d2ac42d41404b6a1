#pragma once
// What the turntables tell whoever shows their state to the operator: a link connected or
// a port chosen, a move begun or ended, an abort. The turntables draw nothing themselves;
// every event has an empty default, so a listener takes only what it shows.

#include <string_view>

#include "turntable/MotorProtocol.h"
#include "turntable/TurntableLink.h"

namespace balloon {

class TurntableEvents {
 public:
  virtual ~TurntableEvents() = default;
  /// The link's port `port` was opened and configured (the motor's initialisation follows).
  virtual void LinkConnected(TurntableId, std::string_view /*port*/) {}
  /// Port `port` was chosen for the link; the next Connect takes it.
  virtual void PortChosen(TurntableId, std::string_view /*port*/) {}
  /// A move began while the sequence is not running.
  virtual void Rotating(TurntableId) {}
  /// A move of TT2 began: the speed and the time it is waited for.
  virtual void Tt2MoveTimed(const Tt2MoveTiming&) {}
  /// A move ended at `degrees`: the jog angle, or — while the sequence runs — the sequence's
  /// H or V. The turntable is free again unless the sequence runs.
  virtual void AngleChanged(TurntableId, int /*degrees*/, bool /*sequenceRunning*/) {}
  /// An abort: `reached` false when its commands never reached the motor; `angleLost` when
  /// it cut a move short.
  virtual void Aborted(TurntableId, bool /*reached*/, bool /*angleLost*/) {}
  /// A write to the link's port failed (the port vanished, say): the link no longer
  /// reaches its motor until it is connected again.
  virtual void LinkFailed(TurntableId) {}
};

}  // namespace balloon
