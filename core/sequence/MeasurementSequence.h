#pragma once
// The automated measurement: a state machine that walks the loudspeaker through the grid
// row by row in serpentine order (TT1 sweeps 0 → 360 → 0, TT2 steps from +90 down to -90
// between rows) and starts a run of the measurement engine at every stop, at that stop's
// place. It moves on when the point is stored and its wait (timer 7000, the minimum dwell)
// is over; a point that has not arrived a margin after the wait pauses the run with Retry,
// Skip and Stop. It reacts to events only — Start, the end of a move, timer 7000, the
// engine's end of a run, Stop — and acts through its narrow interfaces, so a test steps it
// with a manual clock. What the operator sees of it goes out as SequenceEvents.
//
// It also keeps what it has measured: after every finished row (and at Finish and Stop)
// the balloon is written atomically to the autosave file beside the preferences. The
// first failed autosave of a run is told; the run goes on.

#include <cstdint>
#include <functional>
#include <string>

#include "base/AtomicFile.h"
#include "base/OperatorMessages.h"
#include "base/StationNumbers.h"
#include "base/Timers.h"
#include "engine/MeasurementEvents.h"
#include "model/Settings.h"
#include "sequence/SequenceEvents.h"
#include "turntable/Turntables.h"

namespace balloon {

constexpr int kSequenceWaitTimer = timer::kSequenceWait;
constexpr int kPreviewTimer = timer::kPreview;  // paces "Test Balloon" at one marker per 50 ms
constexpr const char* kAutosaveFileName = "Balloon_Autosave.bal";
/// How long past its wait a stop waits for its point before the run pauses.
constexpr int kCompletionMarginMs = 5000;

/// How long the sequence dwells at each stop.
struct SequenceOptions {
  /// Off: the fixed waits (10 s for "262143", 8 s for the shorter sequences) and the
  /// turntables' fixed move times. On: each stop records only what the MLS order needs and
  /// dwells for that recording; each move waits for the motor's own steps at its speed and
  /// ramps, never less, plus `settleMs` before the next recording.
  bool fast = false;
  int settleMs = 1000;
};

/// What the sequence reads and changes. Every reference must outlive the sequence.
struct SequenceServices {
  MeasurementSequenceState& state;
  DisplaySettings& display;
  const MlsSettings& mls;
  Turntables& turntables;
  OperatorMessages& messages;
  Timers& timers;
  Clock& clock;
  MeasurementRunner& runner;
  const SequenceOptions& options;
};

/// How the sequence reaches the main window and the measurement dialog.
struct SequenceHooks {
  /// Set the mode radios to m (the caller also keeps DisplayMode in step).
  std::function<void(DisplayMode mode)> setModeRadios;
  /// Progress changed: points measured so far, points in all, milliseconds left (-1 when
  /// not known yet). Called with measured == total at Finish and with total 0 at Stop.
  std::function<void(int measured, int total, std::int64_t msLeft)> progress;
  /// Where the autosave goes; empty: no autosave.
  std::string autosavePath;
  /// Writes the balloon to a path atomically and says whether (and why not) it worked.
  std::function<WriteResult(const std::string& path)> saveBalloon;
  /// The run ended: true after "Process Completed", false after Stop.
  std::function<void(bool completed)> finished;
};

/// The wait after "Run MLS" for an MLS length index: 10 s for 262143, 8 s for every
/// shorter sequence (the recording is as long for all of them).
int MeasurementWaitMs(int mlsLengthIndex);

/// The number of stops of a whole balloon: 667 with 10° steps, 2,629 with 5°.
int StopsInBalloon(GridStep angleStep);

class MeasurementSequence : public TimerTarget, private MeasurementListener {
 public:
  /// Listens to the runner for the end of each run.
  MeasurementSequence(SequenceServices services, SequenceHooks hooks);
  ~MeasurementSequence() override;
  MeasurementSequence(const MeasurementSequence&) = delete;
  MeasurementSequence& operator=(const MeasurementSequence&) = delete;

  /// "RUN Test": checks both turntables, resets the record and measures at H = 0, V = 90.
  void Start();
  /// The end of a move while the sequence runs: measure at the new position.
  void MeasureHere();
  /// Timer 7000: the next position (or Finish after the last stop).
  void Advance();
  /// "ABORT Test": stops every timer, the run and both motors; the points measured stay.
  /// A running sequence says where it stopped and how many points it has.
  void Stop();
  /// Continues an aborted run from its first stop not measured, as if it had not been
  /// stopped; the turntables must stand at ResumePlace(). False when there is nothing to
  /// resume or a turntable is busy.
  bool Resume();
  /// Whether an aborted run can be resumed, and where its next stop is.
  bool CanResume() const { return resume_.valid; }
  /// A new run is chosen instead: the aborted one can no longer be resumed.
  void ForgetResume() { resume_ = {}; }
  MeasurementPlace ResumePlace() const;
  /// The dwell at each stop for the current settings, in milliseconds.
  int DwellMs() const;
  /// The operator is being asked something about the run: it stays at its stop (a
  /// measurement begun there still arrives) and moves on only after Release. Nested
  /// holds count.
  void Hold() { ++held_; }
  void Release();
  /// "Test Balloon": tells the visiting order, one stop per 50 ms (the panel marks the
  /// point view).
  void StartPreview();
  bool PreviewRunning() const { return previewIndex_ >= 0; }

  /// Timers 7000 and 7029 (the preview); the caller routes them here.
  void OnTimer(int timerId) override;
  /// Where the events go from now on; null: nowhere.
  void SetEvents(SequenceEvents* events);

  int MeasuredStops() const { return measured_; }
  /// Points stored by the current (or last) run.
  int StoredPoints() const { return stored_; }

 private:
  void OnRunEnded(RunEnd end) override;
  void MoveOn();
  void Pause(const std::string& why);
  int Step() const;
  int LastState() const;
  void Finish();
  void ReportProgress();
  /// Sets the runner's recording and the turntables' move times for the fast sequence, or
  /// back to the whole recording and the fixed times.
  void UseFastTiming(bool fast);
  void Autosave();
  void PreviewStep();

  SequenceServices s_;
  SequenceHooks hooks_;
  SequenceEvents* events_;
  int measured_ = 0;  // stops left behind (stored or skipped)
  int stored_ = 0;    // points stored
  std::int64_t startedMs_ = 0;
  // The stop being measured: its point stored, its wait over, the margin running.
  enum class Wait { kNone, kDwell, kMargin, kRefused };
  Wait wait_ = Wait::kNone;
  bool pointStored_ = false;
  bool runInFlight_ = false;
  bool starting_ = false;           // inside the runner's StartMeasurement
  RunEnd endedWhileStarting_ = RunEnd::kRecovered;
  bool paused_ = false;
  int stopSerial_ = 0;
  struct Resumable {
    bool valid = false;
    MeasurementSequenceState state;
    int measured = 0, stored = 0;
    GridStep angleStep = kStep5;
    bool pointStored = false;  // the stop's point is in: resuming moves on from it
    std::int64_t elapsedMs = 0;
  } resume_;
  int previewIndex_ = -1;
  int held_ = 0;
  bool heldAdvance_ = false;  // the stop's wait ended (or its point came) during a hold
  bool autosaveFailureTold_ = false;  // once per run: an unattended run is not held up again
};

}  // namespace balloon
