#include "analysis/CsvExport.h"

#include "model/BalloonTiming.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>

#include "analysis/ExportRows.h"
#include "analysis/FrdExport.h"
#include "base/AtomicFile.h"
#include "base/PathText.h"

namespace balloon {

const char* const kCsvHeader = "tilt_deg,horizontal_deg,frequency_hz,level_db_spl,phase_deg\n";

namespace {

// The directions in the file's order: row by row, each row's columns left to right.
int DirectionCount(const BalloonGrid& grid) { return (grid.lastRow + 1) * (grid.seamColumn + 1); }

// Room for one direction's rows, so the buffers hardly ever grow.
constexpr std::size_t kDirectionBytes = std::size_t(FrequencyAxis::kPoints) * 48 + 128;

// Appends the rows of direction `index` (in the file's order) to `text`.
void AppendDirection(const MeasuredBalloon& balloon, int index, std::string& text) {
  const BalloonGrid& grid = balloon.Grid();
  const int v = index / (grid.seamColumn + 1), h = index % (grid.seamColumn + 1);
  char direction[32];
  const int length = std::snprintf(direction, sizeof direction, "%d,%d,", grid.TiltOfRow(v),
                                   grid.AngleOfColumn(h));
  AppendMeasuredRows(text, balloon, v, h, std::string_view(direction, std::size_t(length)), ',');
}

// Makes the rows of every second direction (those at odd places in the file) on a thread
// of its own, a few directions ahead, while the caller makes the others and writes all of
// them in order: the numbers' text is most of a CSV export's work. The thread is joined
// when the object goes, whatever ended the export.
class OddDirections {
 public:
  OddDirections(const MeasuredBalloon& balloon, int directions)
      : balloon_(balloon), directions_(directions) {
    for (Slot& slot : slots_) slot.text.reserve(kDirectionBytes);
    thread_ = std::thread([this] { Make(); });
  }
  ~OddDirections() { Stop(); }
  OddDirections(const OddDirections&) = delete;
  OddDirections& operator=(const OddDirections&) = delete;

  /// The rows of odd direction `index` once they are made; null when they cannot be (the
  /// thread ran out of memory). Hand them back with Done(index) after use.
  const std::string* Rows(int index) {
    Slot& slot = SlotOf(index);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return slot.full || failed_; });
    return slot.full ? &slot.text : nullptr;
  }
  void Done(int index) {
    {
      const std::lock_guard lock(mutex_);
      SlotOf(index).full = false;
    }
    changed_.notify_all();
  }
  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct Slot {
    std::string text;
    bool full = false;  // made and not yet handed back; the caller's while full
  };
  static constexpr int kSlots = 4;

  Slot& SlotOf(int index) { return slots_[std::size_t(index / 2 % kSlots)]; }

  void Make() {
    try {
      for (int index = 1; index < directions_; index += 2) {
        Slot& slot = SlotOf(index);
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [&] { return !slot.full || stop_; });
          if (stop_) return;
        }
        slot.text.clear();
        AppendDirection(balloon_, index, slot.text);
        {
          const std::lock_guard lock(mutex_);
          slot.full = true;
        }
        changed_.notify_all();
      }
    } catch (const std::bad_alloc&) {
      {
        const std::lock_guard lock(mutex_);
        failed_ = true;
      }
      changed_.notify_all();
    }
  }

  const MeasuredBalloon& balloon_;
  const int directions_;
  std::array<Slot, kSlots> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  bool failed_ = false;
  std::thread thread_;  // last: starts once everything it uses is made
};

}  // namespace

// The header, after comment lines with the timing reference when it is known and the
// phase origin when it is not the axis.
std::string CsvHead(const MeasuredBalloon& balloon) {
  std::string head;
  if (balloon.TimingMs()) head += "# " + TimingRemovedLine(*balloon.TimingMs()) + "\n";
  if (balloon.PhaseOrigin()) head += "# " + PhaseOriginLine(*balloon.PhaseOrigin()) + "\n";
  return head + kCsvHeader;
}

std::string CsvText(const MeasuredBalloon& balloon) {
  const BalloonGrid& grid = balloon.Grid();
  std::string text;
  text.reserve(std::size_t(grid.lastRow + 1) * std::size_t(grid.seamColumn + 1) *
               FrequencyAxis::kPoints * 40);
  text = CsvHead(balloon);
  for (int index = 0; index < DirectionCount(grid); ++index) AppendDirection(balloon, index, text);
  return text;
}

std::string WriteCsv(const MeasuredBalloon& balloon, AtomicFile& file) {
  // Each direction's rows go to the file as they are made: the whole text (60 MB for a
  // 5-degree balloon) is never in memory.
  const int directions = DirectionCount(balloon.Grid());
  bool written = file.Write(std::string_view(CsvHead(balloon)));
  OddDirections odd(balloon, directions);
  std::string rows;
  rows.reserve(kDirectionBytes);
  for (int index = 0; index < directions && written; ++index) {
    if (index % 2 == 0) {
      rows.clear();
      AppendDirection(balloon, index, rows);
      written = file.Write(std::string_view(rows));
    } else if (const std::string* made = odd.Rows(index)) {
      written = file.Write(std::string_view(*made));
      odd.Done(index);
    } else {
      return "out of memory";
    }
  }
  return written ? std::string() : file.Error();
}

ExportResult ExportCsv(const MeasuredBalloon& balloon, const std::string& path) {
  AtomicFile file(path);
  std::string error = WriteCsv(balloon, file);
  if (error.empty()) {
    const WriteResult committed = file.Commit();
    if (!committed.ok) error = committed.error;
  }
  if (!error.empty()) return {false, "Unable to write " + path + ": " + error, {}};
  return {true, {}, {path}};
}

std::string WideCsvText(const MeasuredBalloon& balloon, Plane plane) {
  std::vector<FrdDirection> directions = FrdDirections(balloon.Grid(), plane);
  std::sort(directions.begin(), directions.end(),
            [](const FrdDirection& a, const FrdDirection& b) { return a.angleDeg < b.angleDeg; });
  std::string text = "frequency_hz";
  for (const char* column : {"level_db_spl_", "phase_deg_"})
    for (const FrdDirection& d : directions) text += "," + std::string(column) + std::to_string(d.angleDeg);
  text += '\n';
  const auto& f = balloon.Frequencies();
  for (int k = balloon.BandBegin(); k < balloon.BandEnd(); ++k) {
    const bool any = std::any_of(directions.begin(), directions.end(),
                                 [&](const FrdDirection& d) { return balloon.Measured(d.v, d.h, k); });
    if (!any) continue;
    AppendFixed(text, f[std::size_t(k)], 3);
    for (const FrdDirection& d : directions) {
      text += ',';
      AppendFixed(text, balloon.Measured(d.v, d.h, k) ? balloon.SplDb(d.v, d.h, k) : NAN, 3);
    }
    for (const FrdDirection& d : directions) {
      text += ',';
      AppendFixed(text, balloon.Measured(d.v, d.h, k) ? balloon.PhaseDeg(d.v, d.h, k) : NAN, 3);
    }
    text += '\n';
  }
  return text;
}

ExportResult ExportWideCsv(const MeasuredBalloon& balloon, const std::string& folder,
                           std::string_view name) {
  ExportResult result;
  if (std::string problem = CheckExportName(name); !problem.empty()) {
    result.error = problem;
    return result;
  }
  for (Plane plane : {Plane::kHorizontal, Plane::kVertical}) {
    const std::string path = PathIn(folder, std::string(name) + "-" + PlaneName(plane) + ".csv");
    const std::string text = WideCsvText(balloon, plane);
    const WriteResult written = WriteFileAtomically(
        path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    if (!written.ok) {
      result.error = "cannot write " + path + ": " + written.error;
      return result;
    }
    result.written.push_back(path);
  }
  result.ok = true;
  return result;
}

}  // namespace balloon
