#pragma once
// Numbered timers and the millisecond clock.
//
// A timer, once started, fires every period until stopped (like a window timer); its expiry
// reaches the owner's TimerTarget on the UI thread. Starting a running timer restarts it
// with the new period. The clock's Wait is the station's busy-wait between motor commands:
// it blocks the UI thread for real in the program and advances a manual clock in tests.

#include <cstdint>

namespace balloon {

class TimerTarget {
 public:
  virtual ~TimerTarget() = default;
  /// A started timer has expired. UI thread.
  virtual void OnTimer(int timerId) = 0;
};

class Timers {
 public:
  virtual ~Timers() = default;
  /// Starts (or restarts) timer `timerId` with the period in milliseconds. UI thread.
  virtual void Start(int timerId, int periodMs) = 0;
  /// Stops the timer; stopping a timer that is not running does nothing. UI thread.
  virtual void Stop(int timerId) = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  /// Milliseconds since an arbitrary start (the tick count). Any thread.
  virtual std::int64_t NowMs() const = 0;
  /// Busy-waits until NowMs() has advanced by `ms`. UI thread; blocks it.
  virtual void Wait(int ms) = 0;
};

}  // namespace balloon
