#pragma once
// Numbered timers over QTimer, and the real millisecond clock.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>

#include "base/Timers.h"

namespace balloon {

class QtTimers : public Timers {
 public:
  /// Expiries go to `target` on the UI thread; it may be set later.
  explicit QtTimers(TimerTarget* target = nullptr) : target_(target) {}
  void SetTarget(TimerTarget* target) { target_ = target; }

  void Start(int timerId, int periodMs) override;
  void Stop(int timerId) override;
  bool IsRunning(int timerId) const;

 private:
  TimerTarget* target_;
  std::map<int, std::unique_ptr<QTimer>> timers_;
};

class SteadyClock : public Clock {
 public:
  SteadyClock() { started_.start(); }
  std::int64_t NowMs() const override { return started_.elapsed(); }
  /// Blocks the UI thread, as the pauses between motor commands must.
  void Wait(int ms) override;

 private:
  QElapsedTimer started_;
};

}  // namespace balloon
