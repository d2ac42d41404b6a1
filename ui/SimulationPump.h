#pragma once
// Drives the simulated station's virtual clock from the Qt event loop: one simulated event
// per turn, virtual time following the wall clock times the loop's time scale (unpaced at
// scale 0), so the window stays responsive while a balloon is measured. A message box
// opened by a simulated event runs its own event loop; the pump does not re-enter the
// simulation meanwhile.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "sim/SimulationLoop.h"

namespace balloon {

class SimulationPump : public QObject {
 public:
  explicit SimulationPump(SimulationLoop& loop, QObject* parent = nullptr);

  /// Starts turning; the wall clock starts now.
  void Start();

 private:
  void Turn();

  SimulationLoop& loop_;
  QTimer timer_;
  QElapsedTimer wall_;
  bool turning_ = false;
};

}  // namespace balloon
