#include "sequence/MeasurementSequence.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "base/FormatText.h"
#include "display/PointView.h"
#include "model/DrawingResources.h"
#include "model/Grid.h"

namespace balloon {

namespace {

constexpr const char* kCaption = kStationCaption;

// Turntable status boxes and where their angle read-outs go.
void DrawTurntableBox(Canvas& c, TurntableId id, Rgb fill, const std::string& text) {
  if (id == TurntableId::kTt1) {
    DrawStatusBox(c, 5, 65, 205, 88, fill);
    c.Text(10, 68, text, kPanelText);
  } else {
    DrawStatusBox(c, 5, 485, 205, 510, fill);
    c.Text(10, 488, text, kPanelText);
  }
}

// The preview's visiting order, as vertical index n (+n/2 at the top) and horizontal index.
struct PreviewStop {
  int n, h;
};
PreviewStop PreviewAt(int angleStep, int index) {
  const int columns = Grid::OfCode(angleStep).Columns();
  const int top = Grid::OfCode(angleStep).EquatorRow();
  const int row = index / columns;
  const int column = index % columns;
  const int n = top - row;
  // 10°: odd n sweeps 0 → 36; 5°: even n sweeps 0 → 72 (both start at the top row).
  const bool forward = angleStep == kStep10 ? (n % 2 != 0) : (n % 2 == 0);
  return {n, forward ? column : columns - 1 - column};
}

}  // namespace

int MeasurementWaitMs(int mlsLengthIndex) { return mlsLengthIndex >= 5 ? 10'000 : 8'000; }

int MeasurementSequence::DwellMs() const {
  if (s_.options.fast) return s_.runner.RecordingMs() + std::max(0, s_.options.settleMs);
  return MeasurementWaitMs(s_.mls.mlsLengthIndex);
}

int StopsInBalloon(int angleStep) {
  return Grid::OfCode(angleStep).LastRow() * Grid::OfCode(angleStep).Columns() + 1;
}

MeasurementSequence::MeasurementSequence(SequenceServices services, SequenceHooks hooks)
    : s_(services), hooks_(std::move(hooks)) {
  s_.runner.AddListener(this);
}

MeasurementSequence::~MeasurementSequence() { s_.runner.RemoveListener(this); }

int MeasurementSequence::Step() const { return Grid::OfCode(s_.display.angleStep).StepDegrees(); }
int MeasurementSequence::LastState() const { return Grid::OfCode(s_.display.angleStep).LastRow(); }

void MeasurementSequence::Start(Canvas& window) {
  Turntables& tt = s_.turntables;
  if (tt.IsBusy(TurntableId::kTt2) || tt.IsBusy(TurntableId::kTt1)) return;
  if (!tt.HasOpenPort(TurntableId::kTt1)) {
    s_.messages.Show("TT 1 Not Connected", kCaption, MessageIcon::kInformation);
    return;
  }
  if (!tt.HasOpenPort(TurntableId::kTt2)) {
    s_.messages.Show("TT 2 Not Connected", kCaption, MessageIcon::kInformation);
    return;
  }
  if (PreviewRunning()) {
    s_.timers.Stop(kPreviewTimer);
    previewIndex_ = -1;
  }
  if (hooks_.setModeRadios) hooks_.setModeRadios(kMeasurementMode);
  s_.display.displayMode = kMeasurementMode;
  s_.views.ClearShapeGrid();
  MeasurementSequenceState& q = s_.state;
  q.horizontal = 0;
  q.vertical = 90;
  q.stateNumber = 0;
  q.running = 1;
  q.horizontalLimit = Step() == 10 ? 355 : 360;
  measured_ = 0;
  stored_ = 0;
  resume_ = {};
  autosaveFailureTold_ = false;
  startedMs_ = s_.clock.NowMs();
  DrawPointView({window, s_.views, s_.stores.matrix, s_.display}, true, {}, false, q.stateNumber);
  ReportProgress();
  MeasureHere(window);
}

void MeasurementSequence::MeasureHere(Canvas& window) {
  MeasurementSequenceState& q = s_.state;
  const int step = Step();
  ++stopSerial_;
  DrawPointView({window, s_.views, s_.stores.matrix, s_.display}, false,
                {q.vertical / step, q.horizontal / step}, true, q.stateNumber);
  DrawTurntableBox(window, TurntableId::kTt1, kStatusOrange,
                   Format("Current H-Angle = %d deg", q.horizontal));
  DrawTurntableBox(window, TurntableId::kTt2, kStatusOrange,
                   Format("Current V-Angle = %d deg", q.vertical));
  // The dwell is the least time spent here; the stop is left once its point is stored.
  pointStored_ = false;
  wait_ = Wait::kDwell;
  s_.timers.Start(kSequenceWaitTimer, DwellMs());
  runInFlight_ = true;
  starting_ = true;
  endedWhileStarting_ = RunEnd::kRecovered;
  const MeasurementRunner::Start started = s_.runner.StartMeasurement(
      MeasurementPlace::At(q.horizontal, q.vertical, s_.display.angleStep));
  starting_ = false;
  DrawSequenceBox(window, kStatusRed, Format("MLS H=%d, V=%d deg", q.horizontal, q.vertical));
  const bool failed = started == MeasurementRunner::Start::kFailed ||
                      endedWhileStarting_ == RunEnd::kFailed ||
                      endedWhileStarting_ == RunEnd::kStalled;
  if (started == MeasurementRunner::Start::kRefused) {
    // Refused for a setting (told): the sequence waits with nothing pending; only Stop
    // ends it.
    runInFlight_ = false;
    wait_ = Wait::kRefused;
    s_.timers.Stop(kSequenceWaitTimer);
  } else if (failed) {
    runInFlight_ = false;
    s_.timers.Stop(kSequenceWaitTimer);
    Pause(window, Format("The measurement at H=%d, V=%d deg did not complete.", q.horizontal,
                         q.vertical));
  }
}

void MeasurementSequence::OnRunEnded(RunEnd end) {
  if (!runInFlight_) return;
  if (starting_) {
    endedWhileStarting_ = end;
    if (end != RunEnd::kStored) return;
  }
  runInFlight_ = false;
  if (!s_.state.running) return;
  switch (end) {
    case RunEnd::kStored:
      ++stored_;
      pointStored_ = true;
      // Stored after the wait: move on now.
      if (wait_ == Wait::kMargin && !paused_) {
        s_.timers.Stop(kSequenceWaitTimer);
        if (window_) MoveOn(*window_);
      }
      return;
    case RunEnd::kFailed:
    case RunEnd::kStalled:
      if (starting_ || paused_) return;
      s_.timers.Stop(kSequenceWaitTimer);
      if (window_)
        Pause(*window_, Format("The measurement at H=%d, V=%d deg did not complete.",
                               s_.state.horizontal, s_.state.vertical));
      return;
    case RunEnd::kRecovered:
    case RunEnd::kAbandoned:
      return;
  }
}

void MeasurementSequence::Advance(Canvas& window) {
  MeasurementSequenceState& q = s_.state;
  if (!q.running || paused_) {
    s_.timers.Stop(kSequenceWaitTimer);
    return;
  }
  switch (wait_) {
    case Wait::kDwell:
      if (pointStored_) {
        s_.timers.Stop(kSequenceWaitTimer);
        MoveOn(window);
      } else {
        // The point is late: give it a margin before asking the operator.
        wait_ = Wait::kMargin;
        s_.timers.Start(kSequenceWaitTimer, kCompletionMarginMs);
      }
      return;
    case Wait::kMargin:
      s_.timers.Stop(kSequenceWaitTimer);
      Pause(window, Format("No measurement arrived for H=%d, V=%d deg.", q.horizontal,
                           q.vertical));
      return;
    case Wait::kNone:
    case Wait::kRefused:
      s_.timers.Stop(kSequenceWaitTimer);
      return;
  }
}

void MeasurementSequence::Pause(Canvas& window, const std::string& why) {
  wait_ = Wait::kNone;
  paused_ = true;
  const int serial = stopSerial_;
  const MessageAnswer answer = s_.messages.Show(
      why + "\n\nRetry measures this point again, Skip leaves it empty and goes on, Stop "
            "ends the run (it can be resumed).",
      kCaption, MessageIcon::kWarning, MessageButtons::kRetrySkipStop);
  paused_ = false;
  if (!s_.state.running || serial != stopSerial_) return;
  // The run in progress, if any, is given up: its late result must not land anywhere.
  runInFlight_ = false;
  s_.runner.AbandonMeasurement();
  switch (answer) {
    case MessageAnswer::kRetry: MeasureHere(window); return;
    case MessageAnswer::kSkip: MoveOn(window); return;
    default: Stop(window); return;
  }
}

void MeasurementSequence::MoveOn(Canvas& window) {
  MeasurementSequenceState& q = s_.state;
  if (!q.running) return;
  wait_ = Wait::kNone;
  ++measured_;
  const int step = Step();
  const int k = q.stateNumber;
  if (k >= LastState()) {
    Finish(window);
  } else if (k % 2 == 0) {
    if (q.horizontal < q.horizontalLimit) {
      q.horizontal += step;
      s_.turntables.Move(TurntableId::kTt1, step, +1, window);
    } else {
      q.horizontal = 360;
      q.vertical -= step;
      q.stateNumber = k + 1;
      Autosave();  // a row is complete
      s_.turntables.Move(TurntableId::kTt2, step, -1, window);
    }
  } else {
    if (q.horizontal > 0) {
      q.horizontal -= step;
      s_.turntables.Move(TurntableId::kTt1, step, -1, window);
    } else {
      q.horizontal = 0;
      q.vertical -= step;
      q.stateNumber = k + 1;
      Autosave();
      s_.turntables.Move(TurntableId::kTt2, step, -1, window);
    }
  }
  DrawSequenceBox(window, kStatusGreen,
                  Format("Rotating H=%d, V=%d deg", q.horizontal, q.vertical));
  if (q.running) ReportProgress();
}

void MeasurementSequence::Finish(Canvas& window) {
  MeasurementSequenceState& q = s_.state;
  q.horizontal = 0;
  q.vertical = 0;
  // The last row needs nothing more: the single stop straight below the loudspeaker was
  // stored into every column of it when it was measured.
  // Redraw without a new mark: a mark for this stop would land outside the grid.
  DrawPointView({window, s_.views, s_.stores.matrix, s_.display}, false, {}, false,
                q.stateNumber);
  q.running = 0;
  resume_ = {};
  s_.turntables.SetBusy(TurntableId::kTt2, false);
  s_.turntables.SetBusy(TurntableId::kTt1, false);
  Autosave();
  if (hooks_.progress) hooks_.progress(measured_, StopsInBalloon(s_.display.angleStep), 0);
  s_.messages.Show("Process Completed", kCaption, MessageIcon::kInformation);
  if (hooks_.finished) hooks_.finished(true);
}

void MeasurementSequence::Stop(Canvas& window) {
  s_.timers.Stop(kSequenceWaitTimer);
  s_.timers.Stop(kTt1MoveTimer);
  s_.timers.Stop(kTt2MoveTimer);
  MeasurementSequenceState& q = s_.state;
  const bool wasRunning = q.running != 0;
  const int atH = q.horizontal, atV = q.vertical;
  if (wasRunning) {
    // Kept so that "Resume" measures from the first stop without a point.
    resume_.valid = true;
    resume_.state = q;
    resume_.measured = measured_;
    resume_.stored = stored_;
    resume_.angleStep = s_.display.angleStep;
    resume_.pointStored = pointStored_ && wait_ != Wait::kNone;
    resume_.elapsedMs = s_.clock.NowMs() - startedMs_;
  }
  q.running = 0;
  q.horizontal = 0;
  q.vertical = 0;
  wait_ = Wait::kNone;
  if (runInFlight_) {
    runInFlight_ = false;
    s_.runner.AbandonMeasurement();
  }
  s_.turntables.SetBusy(TurntableId::kTt1, false);
  s_.turntables.SetBusy(TurntableId::kTt2, false);
  for (TurntableId id : {TurntableId::kTt1, TurntableId::kTt2}) {
    // Reset then pause, each failure told ("Failed to Transmitt 3", "Motor NOT Paused ERROR").
    s_.turntables.StopMotor(id);
  }
  if (wasRunning) Autosave();
  if (hooks_.progress) hooks_.progress(measured_, 0, -1);
  if (!wasRunning) return;
  // Back to the idle look: the sequence box neutral, the turntables green with their angles.
  DrawSequenceBox(window, kBackground, "");
  for (TurntableId id : {TurntableId::kTt1, TurntableId::kTt2}) {
    const bool h = id == TurntableId::kTt1;
    const std::string text =
        !s_.turntables.AngleKnown(id)
            ? std::string(h ? "H-Angle unknown" : "V-Angle unknown")
            : Format(h ? "Current H-Angle = %d deg" : "Current V-Angle = %d deg",
                     s_.turntables.TrackedTenths(id) / 10);
    DrawTurntableBox(window, id, kStatusGreen, text);
  }
  s_.messages.Show(Format("Aborted at H=%d, V=%d deg \xE2\x80\x94 %d of %d points measured", atH,
                          atV, stored_, StopsInBalloon(s_.display.angleStep)),
                   kCaption, MessageIcon::kInformation);
  if (hooks_.finished) hooks_.finished(false);
}

MeasurementPlace MeasurementSequence::ResumePlace() const {
  return MeasurementPlace::At(resume_.state.horizontal, resume_.state.vertical,
                              resume_.angleStep);
}

bool MeasurementSequence::Resume(Canvas& window) {
  Turntables& tt = s_.turntables;
  if (!resume_.valid || s_.state.running) return false;
  if (tt.IsBusy(TurntableId::kTt2) || tt.IsBusy(TurntableId::kTt1)) return false;
  if (resume_.angleStep != s_.display.angleStep) return false;
  s_.state = resume_.state;
  s_.state.running = 1;
  measured_ = resume_.measured;
  stored_ = resume_.stored;
  startedMs_ = s_.clock.NowMs() - resume_.elapsedMs;
  const bool stored = resume_.pointStored;
  resume_ = {};
  if (hooks_.setModeRadios) hooks_.setModeRadios(kMeasurementMode);
  s_.display.displayMode = kMeasurementMode;
  ReportProgress();
  // The first stop without a point: this one, or - when its point came in before the
  // abort - the next one, to which the sequence turns as it would have.
  if (stored) {
    pointStored_ = true;
    MoveOn(window);
  } else {
    MeasureHere(window);
  }
  return true;
}

void MeasurementSequence::DrawSequenceBox(Canvas& window, Rgb fill, const std::string& text) {
  DrawStatusBox(window, 215, 65, 392, 88, fill);
  window.Text(218, 68, text, kPanelText);
}

void MeasurementSequence::ReportProgress() {
  if (!hooks_.progress) return;
  const int total = StopsInBalloon(s_.display.angleStep);
  std::int64_t left = -1;
  if (measured_ > 0) {
    const std::int64_t elapsed = s_.clock.NowMs() - startedMs_;
    left = elapsed * (total - measured_) / measured_;
  }
  hooks_.progress(measured_, total, left);
}

void MeasurementSequence::Autosave() {
  if (hooks_.autosavePath.empty() || !hooks_.saveBalloon) return;
  const WriteResult written = hooks_.saveBalloon(hooks_.autosavePath);
  if (written.ok || autosaveFailureTold_) return;
  autosaveFailureTold_ = true;
  s_.messages.Show("The measured points could not be kept in " + hooks_.autosavePath + "\n\n" +
                       written.error + "\n\nThe measurement goes on; save the data when it ends.",
                   kCaption, MessageIcon::kWarning);
}

void MeasurementSequence::StartPreview(Canvas& window) {
  if (hooks_.setModeRadios) hooks_.setModeRadios(kTestMode);
  s_.display.displayMode = kTestMode;
  s_.views.ResetMarkers();
  DrawPointView({window, s_.views, s_.stores.matrix, s_.display}, true, {}, false,
                s_.state.stateNumber);
  previewIndex_ = 0;
  s_.timers.Start(kPreviewTimer, 50);
}

void MeasurementSequence::PreviewStep(Canvas& window) {
  const int stops = StopsInBalloon(s_.display.angleStep) - 1;  // without the last single stop
  if (previewIndex_ < 0 || previewIndex_ >= stops) {
    s_.timers.Stop(kPreviewTimer);
    previewIndex_ = -1;
    return;
  }
  const PreviewStop stop = PreviewAt(s_.display.angleStep, previewIndex_++);
  DrawPointView({window, s_.views, s_.stores.matrix, s_.display}, false, {stop.n, stop.h}, true,
                s_.state.stateNumber);
  if (previewIndex_ >= stops) {
    s_.timers.Stop(kPreviewTimer);
    previewIndex_ = -1;
  }
}

void MeasurementSequence::OnTimer(int timerId) {
  if (!window_) return;
  if (timerId == kSequenceWaitTimer) Advance(*window_);
  if (timerId == kPreviewTimer) PreviewStep(*window_);
}

}  // namespace balloon
