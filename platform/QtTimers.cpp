/*
 * Runs numbered, repeating QTimers that report each expiry to the target's OnTimer, and supplies a
 * clock that waits by sleeping.
 */
#include "platform/QtTimers.h"

#include <thread>

namespace balloon {

void QtTimers::Start(int timerId, int periodMs) {
  // Each number gets one QTimer, made on its first Start and then reused; starting it again
  // restarts it with the new period.
  auto& timer = timers_[timerId];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, [this, timerId] {
      // The target is read at each expiry, so SetTarget may come after Start.
      if (target_) target_->OnTimer(timerId);
    });
  }
  timer->start(periodMs);
}

void QtTimers::Stop(int timerId) {
  auto it = timers_.find(timerId);
  if (it != timers_.end()) it->second->stop();
}

bool QtTimers::IsRunning(int timerId) const {
  auto it = timers_.find(timerId);
  return it != timers_.end() && it->second->isActive();
}

void SteadyClock::Wait(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace balloon
