#include "sim/SimulationLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace balloon {
namespace {
// How long the GUI may sleep between two turns when nothing is due soon.
constexpr int kIdleTurnMs = 20;
// A GUI that falls further behind the scaled wall clock than this (a slow machine, a long
// computation) stops catching up and lets virtual time run on from where it is.
constexpr std::int64_t kMaxLagWallUs = 2'000'000;
}  // namespace

void SimulationLoop::Wait(int ms) {
  if (ms > 0) AdvanceTo(NowUs() + std::int64_t{ms} * 1000);
}

void SimulationLoop::AdvanceTo(std::int64_t us) { nowUs_.store(us, std::memory_order_relaxed); }

SimulationLoop::EventId SimulationLoop::Schedule(std::int64_t dueUs, Event event) {
  const EventId id = nextId_++;
  const Key key{dueUs, id};
  queue_.emplace(key, std::move(event));
  keys_.emplace(id, key);
  return id;
}

SimulationLoop::EventId SimulationLoop::ScheduleAfterUs(std::int64_t delayUs, Work work) {
  return Schedule(NowUs() + std::max<std::int64_t>(delayUs, 0), Event{std::move(work)});
}

void SimulationLoop::Cancel(EventId id) {
  const auto key = keys_.find(id);
  if (key == keys_.end()) return;
  queue_.erase(key->second);
  keys_.erase(key);
}

void SimulationLoop::Post(Work work) { posted_.push_back(std::move(work)); }

void SimulationLoop::Start(int timerId, int periodMs) {
  Stop(timerId);
  const int period = std::max(periodMs, 1);
  const EventId event = Schedule(NowUs() + std::int64_t{period} * 1000, Event{{}, timerId});
  timers_[timerId] = Timer{period, event};
}

void SimulationLoop::Stop(int timerId) {
  const auto timer = timers_.find(timerId);
  if (timer == timers_.end()) return;
  Cancel(timer->second.event);
  timers_.erase(timer);
}

void SimulationLoop::FireTimer(int timerId) {
  const auto timer = timers_.find(timerId);
  if (timer == timers_.end()) return;
  // The next expiry counts from now, so a timer that fired late fires once, not in a burst
  // for every period it missed (expiries do not pile up).
  timer->second.event =
      Schedule(NowUs() + std::int64_t{timer->second.periodMs} * 1000, Event{{}, timerId});
  if (timerTarget_) timerTarget_->OnTimer(timerId);
}

std::optional<std::int64_t> SimulationLoop::NextDeadlineUs() const {
  if (queue_.empty()) return std::nullopt;
  return queue_.begin()->first.first;
}

bool SimulationLoop::Step(std::int64_t limitUs) {
  if (!posted_.empty()) {
    while (!posted_.empty()) {
      Work work = std::move(posted_.front());
      posted_.pop_front();
      work();
    }
    return true;
  }
  if (queue_.empty() || queue_.begin()->first.first > limitUs) return false;
  auto first = queue_.begin();
  const std::int64_t due = first->first.first;
  Event event = std::move(first->second);
  keys_.erase(first->first.second);
  queue_.erase(first);
  // A busy-wait may have carried time past the deadline: the event then runs late.
  if (due > NowUs()) AdvanceTo(due);
  if (event.timerId >= 0) {
    FireTimer(event.timerId);
  } else {
    event.work();
  }
  return true;
}

void SimulationLoop::RunUntil(std::int64_t limitUs) {
  while (Step(limitUs)) {
  }
  if (NowUs() < limitUs) AdvanceTo(limitUs);
}

bool SimulationLoop::RunUntil(const std::function<bool()>& done, std::int64_t limitUs) {
  while (!done()) {
    if (!Step(limitUs)) break;
  }
  return done();
}

void SimulationLoop::SetTimeScale(double scale) {
  timeScale_ = std::isfinite(scale) ? scale : 0.0;
  anchored_ = false;
}

int SimulationLoop::Pace(std::int64_t wallUs) {
  if (!anchored_) {
    anchored_ = true;
    anchorWallUs_ = wallUs;
    anchorVirtualUs_ = NowUs();
  }
  if (timeScale_ <= 0) return Step(std::numeric_limits<std::int64_t>::max()) ? 0 : kIdleTurnMs;

  const double elapsed = static_cast<double>(wallUs - anchorWallUs_) * timeScale_;
  const std::int64_t target =
      anchorVirtualUs_ + static_cast<std::int64_t>(std::clamp(elapsed, 0.0, 1e15));
  if (Step(target)) {
    if (static_cast<double>(target - NowUs()) > kMaxLagWallUs * timeScale_) {
      anchorWallUs_ = wallUs;
      anchorVirtualUs_ = NowUs();
    }
    return 0;
  }
  if (NowUs() < target) AdvanceTo(target);
  const auto next = NextDeadlineUs();
  if (!next) return kIdleTurnMs;
  const double wallMs = static_cast<double>(*next - NowUs()) / timeScale_ / 1000.0;
  return static_cast<int>(std::clamp(std::ceil(wallMs), 1.0, double{kIdleTurnMs}));
}

}  // namespace balloon
