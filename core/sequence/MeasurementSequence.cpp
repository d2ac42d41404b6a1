#include "sequence/MeasurementSequence.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "base/FormatText.h"
#include "model/Grid.h"

namespace balloon {

namespace {

constexpr const char* kCaption = kStationCaption;

// Listens to nothing: the events of a sequence nobody shows.
SequenceEvents kNoEvents;

// The preview's visiting order, as vertical index n (+n/2 at the top) and horizontal index.
struct PreviewStop {
  int n, h;
};
PreviewStop PreviewAt(GridStep angleStep, int index) {
  const int columns = Grid(angleStep).Columns();
  const int top = Grid(angleStep).EquatorRow();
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
  if (s_.options.fast) return s_.runner.RecordingMs();  // the settle is in the move's wait
  return MeasurementWaitMs(s_.mls.mlsLengthIndex);
}

int StopsInBalloon(GridStep angleStep) {
  return Grid(angleStep).LastRow() * Grid(angleStep).Columns() + 1;
}

MeasurementSequence::MeasurementSequence(SequenceServices services, SequenceHooks hooks)
    : s_(services), hooks_(std::move(hooks)), events_(&kNoEvents) {
  s_.runner.AddListener(this);
}

MeasurementSequence::~MeasurementSequence() { s_.runner.RemoveListener(this); }

void MeasurementSequence::SetEvents(SequenceEvents* events) {
  events_ = events ? events : &kNoEvents;
}

int MeasurementSequence::Step() const { return Grid(s_.display.angleStep).StepDegrees(); }
int MeasurementSequence::LastState() const { return Grid(s_.display.angleStep).LastRow(); }

void MeasurementSequence::Start() {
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
  events_->RunBegun();
  ReportProgress();
  MeasureHere();
}

void MeasurementSequence::MeasureHere() {
  MeasurementSequenceState& q = s_.state;
  ++stopSerial_;
  events_->StopReached(q.horizontal, q.vertical);
  // The fast sequence's timing, as the option stands at this stop; undone when the run ends.
  UseFastTiming(s_.options.fast);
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
  events_->Measuring(q.horizontal, q.vertical);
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
    Pause(Format("The measurement at H=%d, V=%d deg did not complete.", q.horizontal,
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
        if (held_ > 0) {
          heldAdvance_ = true;
          return;
        }
        MoveOn();
      }
      return;
    case RunEnd::kFailed:
    case RunEnd::kStalled:
      if (starting_ || paused_) return;
      s_.timers.Stop(kSequenceWaitTimer);
      Pause(Format("The measurement at H=%d, V=%d deg did not complete.", s_.state.horizontal,
                   s_.state.vertical));
      return;
    case RunEnd::kRecovered:
    case RunEnd::kAbandoned:
      return;
  }
}

void MeasurementSequence::Advance() {
  MeasurementSequenceState& q = s_.state;
  if (!q.running || paused_) {
    s_.timers.Stop(kSequenceWaitTimer);
    return;
  }
  if (held_ > 0) {
    s_.timers.Stop(kSequenceWaitTimer);
    heldAdvance_ = true;
    return;
  }
  switch (wait_) {
    case Wait::kDwell:
      if (pointStored_) {
        s_.timers.Stop(kSequenceWaitTimer);
        MoveOn();
      } else {
        // The point is late: give it a margin before asking the operator.
        wait_ = Wait::kMargin;
        s_.timers.Start(kSequenceWaitTimer, kCompletionMarginMs);
      }
      return;
    case Wait::kMargin:
      s_.timers.Stop(kSequenceWaitTimer);
      Pause(Format("No measurement arrived for H=%d, V=%d deg.", q.horizontal, q.vertical));
      return;
    case Wait::kNone:
    case Wait::kRefused:
      s_.timers.Stop(kSequenceWaitTimer);
      return;
  }
}

void MeasurementSequence::Release() {
  if (held_ > 0) --held_;
  if (held_ > 0 || !heldAdvance_) return;
  heldAdvance_ = false;
  if (!s_.state.running || paused_) return;
  // The wait that ended meanwhile: on with a stored point, else on to its margin.
  if (pointStored_ && wait_ != Wait::kNone) {
    MoveOn();
  } else {
    Advance();
  }
}

void MeasurementSequence::Pause(const std::string& why) {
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
    case MessageAnswer::kRetry: MeasureHere(); return;
    case MessageAnswer::kSkip: MoveOn(); return;
    default: Stop(); return;
  }
}

void MeasurementSequence::MoveOn() {
  MeasurementSequenceState& q = s_.state;
  if (!q.running) return;
  wait_ = Wait::kNone;
  ++measured_;
  const int step = Step();
  const int k = q.stateNumber;
  if (k >= LastState()) {
    Finish();
  } else if (k % 2 == 0) {
    if (q.horizontal < q.horizontalLimit) {
      q.horizontal += step;
      s_.turntables.Move(TurntableId::kTt1, step, +1);
    } else {
      q.horizontal = 360;
      q.vertical -= step;
      q.stateNumber = k + 1;
      Autosave();  // a row is complete
      s_.turntables.Move(TurntableId::kTt2, step, -1);
    }
  } else {
    if (q.horizontal > 0) {
      q.horizontal -= step;
      s_.turntables.Move(TurntableId::kTt1, step, -1);
    } else {
      q.horizontal = 0;
      q.vertical -= step;
      q.stateNumber = k + 1;
      Autosave();
      s_.turntables.Move(TurntableId::kTt2, step, -1);
    }
  }
  events_->MovedOn(q.horizontal, q.vertical);
  if (q.running) ReportProgress();
}

void MeasurementSequence::Finish() {
  MeasurementSequenceState& q = s_.state;
  q.horizontal = 0;
  q.vertical = 0;
  // The last row needs nothing more: the single stop straight below the loudspeaker was
  // stored into every column of it when it was measured.
  // Shown without a new mark: a mark for this stop would land outside the grid.
  events_->RunFinished();
  q.running = 0;
  UseFastTiming(false);
  resume_ = {};
  s_.turntables.SetBusy(TurntableId::kTt2, false);
  s_.turntables.SetBusy(TurntableId::kTt1, false);
  Autosave();
  if (hooks_.progress) hooks_.progress(measured_, StopsInBalloon(s_.display.angleStep), 0);
  s_.messages.Show("Process Completed", kCaption, MessageIcon::kInformation);
  if (hooks_.finished) hooks_.finished(true);
}

void MeasurementSequence::Stop() {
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
  UseFastTiming(false);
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
  const auto angle = [this](TurntableId id) -> std::optional<int> {
    if (!s_.turntables.AngleKnown(id)) return std::nullopt;
    return s_.turntables.TrackedTenths(id) / 10;
  };
  events_->RunStopped(angle(TurntableId::kTt1), angle(TurntableId::kTt2));
  s_.messages.Show(Format("Aborted at H=%d, V=%d deg \xE2\x80\x94 %d of %d points measured", atH,
                          atV, stored_, StopsInBalloon(s_.display.angleStep)),
                   kCaption, MessageIcon::kInformation);
  if (hooks_.finished) hooks_.finished(false);
}

MeasurementPlace MeasurementSequence::ResumePlace() const {
  return MeasurementPlace::At(resume_.state.horizontal, resume_.state.vertical,
                              resume_.angleStep);
}

bool MeasurementSequence::Resume() {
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
  UseFastTiming(s_.options.fast);
  // The first stop without a point: this one, or - when its point came in before the
  // abort - the next one, to which the sequence turns as it would have.
  if (stored) {
    pointStored_ = true;
    MoveOn();
  } else {
    MeasureHere();
  }
  return true;
}

void MeasurementSequence::UseFastTiming(bool fast) {
  s_.runner.SetRecording(fast ? MeasurementRunner::Recording::kOrderOnly
                              : MeasurementRunner::Recording::kWholeBuffer);
  s_.turntables.TimeSequenceMovesByTravel(fast ? std::optional<int>(std::max(0, s_.options.settleMs))
                                               : std::nullopt);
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
  // A notice, not a box waiting for an answer: nobody may be there, and the run goes on.
  s_.messages.Notify("The measured points could not be kept in " + hooks_.autosavePath + "\n\n" +
                         written.error + "\n\nThe measurement goes on; save the data when it ends.",
                     kCaption, MessageIcon::kWarning);
}

void MeasurementSequence::StartPreview() {
  if (hooks_.setModeRadios) hooks_.setModeRadios(kTestMode);
  s_.display.displayMode = kTestMode;
  events_->PreviewBegun();
  previewIndex_ = 0;
  s_.timers.Start(kPreviewTimer, 50);
}

void MeasurementSequence::PreviewStep() {
  const int stops = StopsInBalloon(s_.display.angleStep) - 1;  // without the last single stop
  if (previewIndex_ < 0 || previewIndex_ >= stops) {
    s_.timers.Stop(kPreviewTimer);
    previewIndex_ = -1;
    return;
  }
  const PreviewStop stop = PreviewAt(s_.display.angleStep, previewIndex_++);
  events_->PreviewStopShown(stop.n, stop.h);
  if (previewIndex_ >= stops) {
    s_.timers.Stop(kPreviewTimer);
    previewIndex_ = -1;
  }
}

void MeasurementSequence::OnTimer(int timerId) {
  if (timerId == kSequenceWaitTimer) Advance();
  if (timerId == kPreviewTimer) PreviewStep();
}

}  // namespace balloon
