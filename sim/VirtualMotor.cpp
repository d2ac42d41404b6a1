/*
 * Emulates one turntable motor behind a serial port: Write gathers bytes into CR LF-terminated
 * lines and Execute applies each one to the motor's state. A move starts on "^.1" and runs at a
 * constant step rate. Its position is never stepped forward; PositionAt works it out from the
 * start time, the travel and the virtual clock. Every line is logged with its time and whether it
 * was understood. A mutex guards all state because the clock's readers may be on any thread.
 */
#include "sim/VirtualMotor.h"

#include <cmath>
#include <cstdlib>

namespace balloon {
namespace {

// Degrees and steps convert through this factor: 90 degrees is llround(90 × 1389) = 125010 steps.
constexpr double kStepsPerDegree = 1389.0;
// The speed setting is in hundreds of steps per second: "S.1=40" turns 4000 steps a second.
constexpr double kStepsPerSecondPerSpeedUnit = 100.0;
// A line longer than any command without its CR LF is noise; it is dropped as one bad line.
constexpr std::size_t kLongestLine = 64;
// The log keeps the most recent lines; a full unattended balloon sends about 15,000.
constexpr std::size_t kLogLimit = 100000;

// The whole text as a count: 1 to 9 decimal digits, nothing else.
std::optional<std::int64_t> Count(std::string_view text) {
  // With at most 9 digits the value stays below 10^9, so the later casts to int cannot overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

VirtualMotor::VirtualMotor(const Clock& clock) : clock_(clock) {}

SerialConfigureResult VirtualMotor::Configure(std::string_view modeText) {
  const auto settings = ParseModeText(modeText);
  if (!settings) return SerialConfigureResult::kBadMode;
  std::lock_guard lock(mutex_);
  // Only the default line settings let commands be understood; any other mode makes every line
  // count as malformed.
  lineMatches_ = *settings == LineSettings{};
  return SerialConfigureResult::kOk;
}

bool VirtualMotor::Write(std::span<const std::uint8_t> bytes) {
  const std::int64_t now = clock_.NowMs();
  std::lock_guard lock(mutex_);
  partial_.append(bytes.begin(), bytes.end());
  for (;;) {
    // Each complete line runs in arrival order, and an unfinished tail waits in partial_ for the
    // next write.
    const std::size_t end = partial_.find("\r\n");
    if (end == std::string::npos) break;
    Execute(partial_.substr(0, end), now);
    partial_.erase(0, end + 2);
  }
  // The length check comes after the complete lines are taken out, so only an unterminated
  // remainder can be dropped.
  if (partial_.size() > kLongestLine) {
    Record(partial_, now, false);
    partial_.clear();
  }
  return true;
}

void VirtualMotor::Execute(const std::string& line, std::int64_t nowMs) {
  bool understood = lineMatches_;
  if (understood) {
    if (line == "(.1") {
      enabled_ = true;
    } else if (line == "^.1") {
      // The current move is settled first, so a new move starts from where the motor stands. The
      // pending target is used up even if no move starts. For example, speed 40 gives 4 steps per
      // ms, so 1389 steps take about 347 ms.
      Settle(nowMs);
      // Only an enabled motor with somewhere to go and a speed moves.
      if (enabled_ && pending_ && speedSetting_ > 0) {
        travel_ = *pending_;
        startMs_ = nowMs;
        stepsPerMs_ = speedSetting_ * kStepsPerSecondPerSpeedUnit / 1000.0;
      }
      pending_.reset();
    } else if (line == ").1") {
      Settle(nowMs);
    } else if (line == "|2.1") {
      // The motor stops where it stands, drops its pending target and must be enabled again before
      // it can move.
      Settle(nowMs);
      pending_.reset();
      enabled_ = false;
    } else if (StartsWith(line, "S.1=") && Count(line.substr(4))) {
      speedSetting_ = static_cast<int>(*Count(line.substr(4)));
    } else if (StartsWith(line, "A.1=") && Count(line.substr(4))) {
      aSetting_ = static_cast<int>(*Count(line.substr(4)));
    } else if (StartsWith(line, "P.1=-") && Count(line.substr(5))) {
      // A P value is a relative travel that is added to the settled origin.
      pending_ = -*Count(line.substr(5));
    } else if (StartsWith(line, "P.1=") && Count(line.substr(4))) {
      pending_ = *Count(line.substr(4));
    } else {
      understood = false;
    }
  }
  Record(line, nowMs, understood);
}

void VirtualMotor::Record(const std::string& line, std::int64_t nowMs, bool understood) {
  if (!understood) ++malformed_;
  // When the log is full, the older half is dropped in one erase, so trimming happens rarely.
  if (log_.size() >= kLogLimit) log_.erase(log_.begin(), log_.begin() + kLogLimit / 2);
  log_.push_back({line, nowMs, understood});
}

double VirtualMotor::PositionAt(std::int64_t nowMs) const {
  if (travel_ == 0) return static_cast<double>(origin_);
  const double distance = std::abs(static_cast<double>(travel_));
  // Times before the move's start count as no progress.
  const double done = stepsPerMs_ * static_cast<double>(std::max<std::int64_t>(0, nowMs - startMs_));
  const double covered = std::min(done, distance);
  return static_cast<double>(origin_) + (travel_ < 0 ? -covered : covered);
}

void VirtualMotor::Settle(std::int64_t nowMs) {
  // A motor stopped mid-move stands on a whole step.
  origin_ = static_cast<std::int64_t>(std::trunc(PositionAt(nowMs)));
  travel_ = 0;
}

void VirtualMotor::TurnByHand(double degrees) {
  std::lock_guard lock(mutex_);
  // A turn by hand sets an absolute position and ends any move, but it leaves the pending target
  // and enable state unchanged.
  origin_ = std::llround(degrees * kStepsPerDegree);
  travel_ = 0;
}

double VirtualMotor::AngleDegrees() const {
  const std::int64_t now = clock_.NowMs();
  std::lock_guard lock(mutex_);
  return PositionAt(now) / kStepsPerDegree;
}

std::int64_t VirtualMotor::PositionSteps() const {
  const std::int64_t now = clock_.NowMs();
  std::lock_guard lock(mutex_);
  return static_cast<std::int64_t>(std::trunc(PositionAt(now)));
}

bool VirtualMotor::IsMoving() const {
  const std::int64_t now = clock_.NowMs();
  std::lock_guard lock(mutex_);
  // The motor counts as moving until the computed position reaches origin plus travel.
  return travel_ != 0 && PositionAt(now) != static_cast<double>(origin_ + travel_);
}

int VirtualMotor::SpeedSetting() const {
  std::lock_guard lock(mutex_);
  return speedSetting_;
}

int VirtualMotor::ASetting() const {
  std::lock_guard lock(mutex_);
  return aSetting_;
}

bool VirtualMotor::Enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

std::vector<VirtualMotor::Received> VirtualMotor::Log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<std::string> VirtualMotor::Commands() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const Received& r : log_)
    if (r.understood) texts.push_back(r.text);
  return texts;
}

int VirtualMotor::MalformedCount() const {
  std::lock_guard lock(mutex_);
  return malformed_;
}

}  // namespace balloon
