#pragma once
// The automated measurement: a state machine that walks the loudspeaker through the grid
// row by row in serpentine order (TT1 sweeps 0 → 360 → 0, TT2 steps from +90 down to -90
// between rows), asks the measurement dialog for a run at every stop, waits on timer 7000
// and moves on. It reacts to events only — Start, the end of a move, timer 7000, Stop —
// and acts through its narrow interfaces, so a test steps it with a manual clock.
//
// It also keeps what it has measured: after every finished row (and at Finish and Stop)
// the balloon is written atomically to the autosave file beside the preferences. The
// first failed autosave of a run is told; the run goes on.

#include <cstdint>
#include <functional>
#include <string>

#include "base/AtomicFile.h"
#include "base/Canvas.h"
#include "base/OperatorMessages.h"
#include "base/Timers.h"
#include "display/BalloonViews.h"
#include "model/Settings.h"
#include "model/Stores.h"
#include "turntable/Turntables.h"

namespace balloon {

constexpr int kSequenceWaitTimer = 7000;
constexpr int kPreviewTimer = 7029;  // paces "Test Balloon" at one marker per 50 ms
constexpr const char* kAutosaveFileName = "Balloon_Autosave.bal";

/// What the sequence reads and changes. Every reference must outlive the sequence.
struct SequenceServices {
  MeasurementSequenceState& state;
  DisplaySettings& display;
  const MlsSettings& mls;
  MeasurementStores& stores;
  BalloonViews& views;
  Turntables& turntables;
  OperatorMessages& messages;
  Timers& timers;
  Clock& clock;
};

/// How the sequence reaches the main window and the measurement dialog.
struct SequenceHooks {
  /// Set the mode radios to m (the caller also keeps DisplayMode in step).
  std::function<void(int mode)> setModeRadios;
  /// Whether the measurement dialog is open.
  std::function<bool()> dialogOpen;
  /// Presses the dialog's "Run MLS" (command 10007); returns when the call returns.
  std::function<void()> runMeasurement;
  /// Progress changed: points measured so far, points in all, milliseconds left (-1 when
  /// not known yet). Called with measured == total at Finish and with total 0 at Stop.
  std::function<void(int measured, int total, std::int64_t msLeft)> progress;
  /// Where the autosave goes; empty: no autosave.
  std::string autosavePath;
  /// Writes the balloon to a path atomically and says whether (and why not) it worked.
  std::function<WriteResult(const std::string& path)> saveBalloon;
};

/// The wait after "Run MLS" for an MLS length index: 10 s for 262143, 8 s for every
/// shorter sequence (the recording is as long for all of them).
int MeasurementWaitMs(int mlsLengthIndex);

/// The number of stops of a whole balloon: 667 with 10° steps, 2,629 with 5°.
int StopsInBalloon(int angleStep);

class MeasurementSequence : public TimerTarget {
 public:
  MeasurementSequence(SequenceServices services, SequenceHooks hooks);

  /// "RUN Test": checks both turntables, resets the record and measures at H = 0, V = 90.
  void Start(Canvas& window);
  /// The end of a move while the sequence runs: measure at the new position.
  void MeasureHere(Canvas& window);
  /// Timer 7000: the next position (or Finish after the last stop).
  void Advance(Canvas& window);
  /// "ABORT Test": stops every timer and both motors; the points measured stay.
  void Stop(Canvas& window);
  /// "Test Balloon": shows the visiting order on the point view, one marker per 50 ms.
  void StartPreview(Canvas& window);
  bool PreviewRunning() const { return previewIndex_ >= 0; }

  /// Timers 7000 and 7029 (the preview); the caller routes them here.
  void OnTimer(int timerId) override;
  /// The canvas timer events draw on (the main window's client area).
  void SetWindowCanvas(Canvas* canvas) { window_ = canvas; }

  int MeasuredStops() const { return measured_; }

 private:
  int Step() const;
  int LastState() const;
  void Finish(Canvas& window);
  void DrawSequenceBox(Canvas& window, Rgb fill, const std::string& text);
  void ReportProgress();
  void Autosave();
  void PreviewStep(Canvas& window);

  SequenceServices s_;
  SequenceHooks hooks_;
  Canvas* window_ = nullptr;
  int measured_ = 0;
  std::int64_t startedMs_ = 0;
  int previewIndex_ = -1;
  bool autosaveFailureTold_ = false;  // once per run: an unattended run is not held up again
};

}  // namespace balloon
