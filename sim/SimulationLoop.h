#pragma once
// The simulated station's clock: a discrete-event loop on virtual time. Timers, sound-card
// completions and any other scheduled work wait in one queue ordered by their deadline;
// time moves to the next deadline only when all work posted for the UI thread is done.
// So however slow or fast the machine is, events keep their real order: a sequence's
// 10 s wait never expires before the 5.5 s recording it waits for has been processed.
//
// Headless runs step through the queue as fast as the processor allows. The GUI calls
// Pace with the wall clock: virtual time then follows the wall clock times the time scale,
// one event per call, so the toolkit's own events run between two simulated ones.
//
// Everything runs on the UI thread, except NowMs/NowUs, which any thread may read.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/Timers.h"

namespace balloon {

class SimulationLoop : public Clock, public Timers {
 public:
  using Work = std::function<void()>;
  using EventId = std::uint64_t;

  /// Virtual milliseconds since the loop was made. Any thread.
  std::int64_t NowMs() const override { return NowUs() / 1000; }
  /// Virtual microseconds since the loop was made. Any thread.
  std::int64_t NowUs() const { return nowUs_.load(std::memory_order_relaxed); }
  /// The busy-wait between motor commands: moves virtual time on at once. Nothing fires
  /// meanwhile, as nothing could while the real program holds its UI thread.
  void Wait(int ms) override;

  /// Starts (or restarts) a periodic timer whose expiries reach the timer target.
  void Start(int timerId, int periodMs) override;
  void Stop(int timerId) override;
  /// Where timer expiries go; nullptr drops them.
  void SetTimerTarget(TimerTarget* target) { timerTarget_ = target; }

  /// Runs `work` at virtual time now + `delayUs` (ties run in the order scheduled).
  EventId ScheduleAfterUs(std::int64_t delayUs, Work work);
  /// Removes a scheduled event; an unknown or finished id does nothing.
  void Cancel(EventId id);
  /// Queues work for the UI thread, to run before time moves on.
  void Post(Work work);

  /// Runs the posted work; if there was none, moves to the next deadline not after
  /// `limitUs` and runs that one event. False when nothing was run.
  bool Step(std::int64_t limitUs);
  /// Runs everything due until `limitUs`, then sets the time to `limitUs` if it is behind.
  void RunUntil(std::int64_t limitUs);
  /// Runs as fast as possible until `done` holds, nothing is left, or the next deadline
  /// lies past `limitUs`. Returns done().
  bool RunUntil(const std::function<bool()>& done, std::int64_t limitUs);
  /// The earliest deadline in the queue, if any.
  std::optional<std::int64_t> NextDeadlineUs() const;
  bool HasPostedWork() const { return !posted_.empty(); }

  /// Virtual seconds per wall second for Pace; 0 or less runs without pacing.
  void SetTimeScale(double scale);
  /// One turn of the GUI's pacing: runs the posted work or at most one event due by the
  /// wall clock `wallUs` (microseconds from any fixed start). Returns how many wall
  /// milliseconds to wait before the next call: 0 when more is due at once.
  int Pace(std::int64_t wallUs);

 private:
  struct Event {
    Work work;
    int timerId = -1;  // >= 0: a timer expiry rather than work
  };
  using Key = std::pair<std::int64_t, EventId>;  // deadline, order of scheduling

  EventId Schedule(std::int64_t dueUs, Event event);
  void FireTimer(int timerId);
  void AdvanceTo(std::int64_t us);

  std::atomic<std::int64_t> nowUs_{0};
  EventId nextId_ = 1;
  std::map<Key, Event> queue_;
  std::unordered_map<EventId, Key> keys_;
  std::deque<Work> posted_;

  struct Timer {
    int periodMs = 0;
    EventId event = 0;
  };
  std::map<int, Timer> timers_;
  TimerTarget* timerTarget_ = nullptr;

  double timeScale_ = 1.0;
  bool anchored_ = false;
  std::int64_t anchorWallUs_ = 0;
  std::int64_t anchorVirtualUs_ = 0;
};

}  // namespace balloon
