#pragma once
// A measurement sequence wired to doubles: two scripted motor lines ("COM5" for TT1,
// "COM4" for TT2), a log of the sequence's events, a manual clock that routes the move timers to the turntables and the
// rest to the sequence, and a stand-in for the measurement engine that records where it
// was asked to measure and stores a recognisable curve at that place - at once, or when
// the test completes the run (`completeAtOnce` false).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/BalloonFile.h"
#include "sequence/MeasurementSequence.h"
#include "support/Doubles.h"
#include "support/SerialDoubles.h"
#include "support/TempDir.h"

namespace balloon::test {

// The engine's narrow side: each run's place is kept; its end comes at once or on Complete.
struct FakeRunner : MeasurementRunner {
  Start StartMeasurement(const MeasurementPlace& place) override {
    places.push_back(place);
    if (startResult != Start::kStarted) return startResult;
    inFlight = true;
    if (onStart) onStart(place);
    if (completeAtOnce) End(RunEnd::kStored);
    return Start::kStarted;
  }
  void AbandonMeasurement() override {
    if (!inFlight) return;
    ++abandoned;
    End(RunEnd::kAbandoned);
  }
  // A whole recording, or order 16's lead-in and period at 48 kHz.
  int RecordingMs() const override { return recording == Recording::kOrderOnly ? 1715 : 5489; }
  void SetRecording(Recording r) override { recording = r; }
  void AddListener(MeasurementListener* l) override { listeners.push_back(l); }
  void RemoveListener(MeasurementListener* l) override { std::erase(listeners, l); }
  /// Ends the run in flight.
  void End(RunEnd end) {
    inFlight = false;
    if (end == RunEnd::kStored && onStored) onStored(places.back());
    for (MeasurementListener* l : std::vector<MeasurementListener*>(listeners)) l->OnRunEnded(end);
  }

  std::vector<MeasurementPlace> places;
  std::vector<MeasurementListener*> listeners;
  Recording recording = Recording::kWholeBuffer;
  Start startResult = Start::kStarted;
  bool completeAtOnce = true;
  bool inFlight = false;
  int abandoned = 0;
  std::function<void(const MeasurementPlace&)> onStart, onStored;
};

// The sequence's events as short texts, in order: "begun", "stop H=0 V=90",
// "measuring H=0 V=90", "moved on H=10 V=90", "finished", "stopped H=40 V=?", "preview",
// "preview 9 0".
struct SequenceLog : SequenceEvents {
  void RunBegun() override { events.push_back("begun"); }
  void StopReached(int h, int v) override { Add("stop", h, v); }
  void Measuring(int h, int v) override { Add("measuring", h, v); }
  void MovedOn(int h, int v) override { Add("moved on", h, v); }
  void RunFinished() override { events.push_back("finished"); }
  void RunStopped(std::optional<int> h, std::optional<int> v) override {
    const auto angle = [](std::optional<int> a) { return a ? std::to_string(*a) : "?"; };
    events.push_back("stopped H=" + angle(h) + " V=" + angle(v));
  }
  void PreviewBegun() override { events.push_back("preview"); }
  void PreviewStopShown(int n, int h) override { previewStops.emplace_back(n, h); }
  void Add(const char* what, int h, int v) {
    events.push_back(std::string(what) + " H=" + std::to_string(h) + " V=" + std::to_string(v));
  }
  std::vector<std::string> events;
  std::vector<std::pair<int, int>> previewStops;  // (n, h) of every preview stop shown
};

struct SequenceRig : TimerTarget {
  struct Progress {
    int measured, total;
    std::int64_t msLeft;
  };

  SequenceRig() {
    ports.lines["COM5"];
    ports.lines["COM4"];
    clock.target = this;
    turntables.onMoveDoneWhileRunning = [this](TurntableId) { sequence.MeasureHere(); };
    sequence.SetEvents(&log);
    runner.onStart = [this](const MeasurementPlace&) {
      if (clearLogAtRuns) log.events.clear();  // a whole balloon's events pile up otherwise
      if (onRun) onRun();
    };
    runner.onStored = [this](const MeasurementPlace& place) { Measure(place); };
  }

  void OnTimer(int timerId) override {
    if (!turntables.OnTimer(timerId)) sequence.OnTimer(timerId);
  }

  void ConnectBoth() {
    turntables.Connect(TurntableId::kTt1);
    turntables.Connect(TurntableId::kTt2);
  }

  /// Fires timers until the sequence stops or nothing is pending; false when it hangs.
  bool RunToEnd(int maxEvents = 20'000) {
    for (int i = 0; i < maxEvents && state.running; ++i)
      if (!clock.FireNext()) return false;
    return !state.running;
  }

  /// A stored point: H and V of the place its run was started at, and every used value
  /// of the grid point they address set to (H + k, V).
  void Measure(const MeasurementPlace& place) {
    measured.emplace_back(place.horizontal, place.vertical);
    const GridIndex g = place.Grid();
    if (g.v >= 0 && g.v < kGridRows - 1 && g.h >= 0 && g.h < kGridColumns - 1)
      for (int k = 0; k < kUsedValuesPerPoint; ++k)
        stores->matrix.SetValue(g.v, g.h, k,
                                {float(place.horizontal + k), float(place.vertical)});
  }

  /// The lines written to a motor after `from` writes, without their CR LF.
  std::vector<std::string> Lines(const char* port, std::size_t from = 0) {
    std::vector<std::string> out;
    const std::vector<std::string> all = ports.lines[port].Written();
    for (std::size_t i = from; i < all.size(); ++i)
      out.push_back(all[i].substr(0, all[i].size() - 2));
    return out;
  }
  std::size_t WriteCount(const char* port) { return ports.lines[port].Written().size(); }

  ManualClock clock;
  ScriptedPortOpener ports{clock};
  RecordingMessages messages;
  SequenceLog log;
  TempDir dir;
  MeasurementSequenceState state;
  DisplaySettings display;
  MlsSettings mls;
  std::unique_ptr<MeasurementStores> stores = std::make_unique<MeasurementStores>();
  Turntables turntables{{messages, clock, clock, ports}, state};
  FakeRunner runner;
  SequenceOptions options;

  bool clearLogAtRuns = false;
  std::function<void()> onRun;
  std::vector<std::pair<int, int>> measured;  // (H, V) of every run, in order
  std::vector<DisplayMode> modeRadios;
  std::vector<Progress> progress;
  std::string autosavePath = dir.File("Balloon_Autosave.bal");
  enum class Autosave { kCount, kWrite, kFail };
  Autosave autosave = Autosave::kCount;  // a whole balloon written per row is slow
  int autosaves = 0;

  MeasurementSequence sequence{
      {state, display, mls, turntables, messages, clock, clock, runner, options},
      {[this](DisplayMode mode) { modeRadios.push_back(mode); },
       [this](int n, int total, std::int64_t left) { progress.push_back({n, total, left}); },
       autosavePath,
       [this](const std::string& path) {
         ++autosaves;
         if (autosave == Autosave::kFail) return WriteResult{false, "No space left on device"};
         if (autosave == Autosave::kCount) return WriteResult{true, {}};
         return WriteBalloonFile(path, stores->matrix, BalloonSettingsOf(mls, display));
       },
       {}}};
};

}  // namespace balloon::test
