#include "ui/SimulationPump.h"

#include <algorithm>

namespace balloon {

SimulationPump::SimulationPump(SimulationLoop& loop, QObject* parent)
    : QObject(parent), loop_(loop) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Turn(); });
}

void SimulationPump::Start() {
  wall_.start();
  timer_.start(0);
}

void SimulationPump::Turn() {
  if (turning_) {  // a message box of a simulated event is open
    timer_.start(10);
    return;
  }
  turning_ = true;
  const int waitMs = loop_.Pace(wall_.nsecsElapsed() / 1000);
  turning_ = false;
  // Look again soon: a click may have started an earlier timer meanwhile.
  timer_.start(std::min(waitMs, 10));
}

}  // namespace balloon
