#include "sequence/MeasurementSequence.h"

#include <cstdio>
#include <cstring>

#include "display/PointView.h"
#include "model/DrawingResources.h"

namespace balloon {

namespace {

constexpr const char* kCaption = "Zarn Motor Controller";

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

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
  const int columns = angleStep == kStep10 ? 37 : 73;
  const int top = angleStep == kStep10 ? 9 : 18;
  const int row = index / columns;
  const int column = index % columns;
  const int n = top - row;
  // 10°: odd n sweeps 0 → 36; 5°: even n sweeps 0 → 72 (both start at the top row).
  const bool forward = angleStep == kStep10 ? (n % 2 != 0) : (n % 2 == 0);
  return {n, forward ? column : columns - 1 - column};
}

}  // namespace

int MeasurementWaitMs(int mlsLengthIndex) { return mlsLengthIndex >= 5 ? 10'000 : 8'000; }

int StopsInBalloon(int angleStep) { return angleStep == kStep10 ? 18 * 37 + 1 : 36 * 73 + 1; }

MeasurementSequence::MeasurementSequence(SequenceServices services, SequenceHooks hooks)
    : s_(services), hooks_(std::move(hooks)) {}

int MeasurementSequence::Step() const { return s_.display.angleStep == kStep10 ? 10 : 5; }
int MeasurementSequence::LastState() const { return s_.display.angleStep == kStep10 ? 18 : 36; }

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
  autosaveFailureTold_ = false;
  startedMs_ = s_.clock.NowMs();
  DrawPointView({window, s_.views, s_.stores.matrix, s_.display}, true, {}, false, q.stateNumber);
  ReportProgress();
  MeasureHere(window);
}

void MeasurementSequence::MeasureHere(Canvas& window) {
  MeasurementSequenceState& q = s_.state;
  const int step = Step();
  DrawPointView({window, s_.views, s_.stores.matrix, s_.display}, false,
                {q.vertical / step, q.horizontal / step}, true, q.stateNumber);
  DrawTurntableBox(window, TurntableId::kTt1, kStatusOrange,
                   Format("Current H-Angle = %d deg", q.horizontal));
  DrawTurntableBox(window, TurntableId::kTt2, kStatusOrange,
                   Format("Current V-Angle = %d deg", q.vertical));
  if (!hooks_.dialogOpen || !hooks_.dialogOpen()) {
    // The sequence stays running with nothing pending: only Stop ends it.
    s_.messages.Show("Measurement Dialoge Not Active", kCaption, MessageIcon::kInformation);
    return;
  }
  s_.timers.Start(kSequenceWaitTimer, MeasurementWaitMs(s_.mls.mlsLengthIndex));
  if (hooks_.runMeasurement) hooks_.runMeasurement();
  DrawSequenceBox(window, kStatusRed, Format("MLS H=%d, V=%d deg", q.horizontal, q.vertical));
}

void MeasurementSequence::Advance(Canvas& window) {
  s_.timers.Stop(kSequenceWaitTimer);
  MeasurementSequenceState& q = s_.state;
  if (!q.running) return;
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
  // The last row is the first row mirrored: the loudspeaker pointing straight down is
  // measured once, at the single last stop.
  const bool ten = s_.display.angleStep == kStep10;
  const int lastRow = ten ? 18 : 36;
  const int lastColumn = ten ? 36 : 72;
  BalloonMatrix& m = s_.stores.matrix;
  for (int h = 0; h <= lastColumn; ++h) {
    const auto from = m.Point(0, lastColumn - h);
    auto to = m.Point(lastRow, h);
    std::memcpy(to.data(), from.data(), kUsedValuesPerPoint * 2 * sizeof(float));
  }
  // Redraw without a new mark (the design's marking call would land outside the grid).
  DrawPointView({window, s_.views, s_.stores.matrix, s_.display}, false, {}, false,
                q.stateNumber);
  q.running = 0;
  s_.turntables.SetBusy(TurntableId::kTt2, false);
  s_.turntables.SetBusy(TurntableId::kTt1, false);
  Autosave();
  if (hooks_.progress) hooks_.progress(measured_, StopsInBalloon(s_.display.angleStep), 0);
  s_.messages.Show("Process Completed", kCaption, MessageIcon::kInformation);
}

void MeasurementSequence::Stop(Canvas& window) {
  (void)window;
  s_.timers.Stop(kSequenceWaitTimer);
  s_.timers.Stop(kTt1MoveTimer);
  s_.timers.Stop(kTt2MoveTimer);
  MeasurementSequenceState& q = s_.state;
  const bool wasRunning = q.running != 0;
  q.running = 0;
  q.horizontal = 0;
  q.vertical = 0;
  s_.turntables.SetBusy(TurntableId::kTt1, false);
  s_.turntables.SetBusy(TurntableId::kTt2, false);
  for (TurntableId id : {TurntableId::kTt1, TurntableId::kTt2}) {
    // Reset then pause, each failure told ("Failed to Transmitt 3", "Motor NOT Paused ERROR").
    s_.turntables.StopMotor(id);
  }
  if (wasRunning) Autosave();
  if (hooks_.progress) hooks_.progress(measured_, 0, -1);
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
