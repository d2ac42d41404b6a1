#pragma once
// A whole automated balloon measurement on the simulated station, without a window or a
// dialog: the station's own sequence, turntables and measurement engine, on the same
// stores the program uses. Both turntables are connected through the virtual motors, the
// engine measures live ("Saved IR" off) at the chosen MLS order, and the sequence runs
// the grid; status boxes go to a canvas that draws nothing. Time is the simulation loop's
// virtual clock.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/NullCanvas.h"
#include "app/Station.h"
#include "sequence/MeasurementSequence.h"
#include "sim/SimulatedStation.h"

namespace balloon::cli {

struct SimulatedBalloonOptions {
  int stepDegrees = 10;        // 10 or 5
  int order = 16;              // MLS order 13..18 ("8191" .. "262143")
  double noiseDbfs = -100.0;   // microphone noise RMS, dB below full scale
  double timeScale = 0.0;      // virtual seconds per wall second; 0: as fast as possible
  bool fast = false;           // "fast sequence": record what the order needs, moves timed by the motor + settleMs
  int settleMs = 1000;
  bool sweep = false;          // measure with the exponential sweep instead of the MLS
  std::string sweepStart = "20", sweepStop = "20000";  // Hz
  std::string sweepLength = "240000";                  // samples
  DriveNonlinearity nonlinearity;  // the simulated loudspeaker's bend (off: linear)
  /// Where the points measured so far are kept after every finished row and when the run
  /// is stopped, as the window's autosave keeps them; empty: nowhere.
  std::string keepPath;
  bool soundField = false;         // the loudspeaker as a sound field (sim/SoundFieldModel.h)
  double distanceM = 2.0;          // the microphone from the turntables' axis
  std::array<double, 3> offsetM{}; // the box's reference point from the axis (sound field)
  DriverSelection drivers = DriverSelection::kBoth;
};

/// Every message box the run would have shown, answered with OK (or Yes).
class RecordedMessages : public OperatorMessages {
 public:
  MessageAnswer Show(std::string_view text, std::string_view caption, MessageIcon icon,
                     MessageButtons buttons) override;
  void Beep(BeepKind) override {}
  /// Called with each message as it is shown.
  std::function<void(const std::string& caption, const std::string& text)> onShown;
  std::vector<std::string> texts;
};

class SimulatedBalloonRun {
 public:
  /// Builds the simulated station and the headless program around it. The program's
  /// start-up folder is a fresh temporary folder, so the operator's preferences and
  /// autosave are neither read nor touched; it is removed with the run. Throws
  /// std::bad_alloc when the stores do not fit, std::filesystem::filesystem_error when
  /// no temporary folder can be made.
  explicit SimulatedBalloonRun(const SimulatedBalloonOptions& options);
  ~SimulatedBalloonRun();
  SimulatedBalloonRun(const SimulatedBalloonRun&) = delete;
  SimulatedBalloonRun& operator=(const SimulatedBalloonRun&) = delete;

  /// Connects both turntables, sets the measurement up, starts the sequence and runs the
  /// loop until it has finished or stands waiting with nothing left to happen. `progress` gets the
  /// sequence's progress (points measured, points in all). True when it finished.
  bool Run(const std::function<void(int measured, int total)>& progress = {});
  /// The run stops (as "ABORT Test" stops it, keeping the points measured) as soon as
  /// `*flag` is not zero; the flag may be set by a signal handler. Null: never.
  void StopWhen(const volatile int* flag) { stopFlag_ = flag; }
  /// Whether the last Run was stopped by that flag.
  bool Interrupted() const { return interrupted_; }

  Station& StationOf() { return *station_; }
  MeasurementSequence& Sequence() { return *sequence_; }
  SimulatedStation& Simulated() { return simulated_; }
  RecordedMessages& MessageLog() { return messages_; }
  /// Points measured by the last Run.
  int MeasuredPoints() const { return measured_; }
  /// CPU seconds the station itself spent in the last Run: its timers (the sequence, the
  /// moves, starting each measurement) and the dialog's processing of each recording. The
  /// rest of a run's time goes to the simulated world, above all rendering the recordings.
  double StationSeconds() const { return stationSeconds_; }

 private:
  struct NoFiles : FileChooser {
    std::optional<std::string> ChooseOpen(const FileChoice&) override { return std::nullopt; }
    std::optional<std::string> ChooseSave(const FileChoice&) override { return std::nullopt; }
  };

  // Routes the station's timers (moves, the engine's watchdog, the sequence) and times
  // the station's own work by standing between it and the loop or the sound card.
  struct TimedTimers : TimerTarget {
    SimulatedBalloonRun* run = nullptr;
    double* seconds = nullptr;
    void OnTimer(int timerId) override;
  };
  struct TimedListener : SoundCardListener {
    SoundCardListener* inner = nullptr;
    double* seconds = nullptr;
    void OnPlaybackDone() override;
    void OnRecordingDone(std::size_t bytesRecorded) override;
  };

  void SetUp();
  void RunPaced();
  bool StopAsked() const { return stopFlag_ && *stopFlag_ != 0; }

  SimulatedBalloonOptions options_;
  SimulatedStation simulated_;
  RecordedMessages messages_;
  NoFiles files_;
  std::filesystem::path folder_;
  std::unique_ptr<Station> station_;
  NullCanvas canvas_;
  std::unique_ptr<MeasurementSequence> sequence_;
  int measured_ = 0;
  const volatile int* stopFlag_ = nullptr;
  bool interrupted_ = false;
  std::function<void(int, int)> progress_;
  double stationSeconds_ = 0;
  TimedTimers timedTimers_;
  TimedListener timedListener_;
};

}  // namespace balloon::cli
