/*
 * Runs the main window: commands, scroll events and timers come in through OnCommand, OnScroll and
 * OnTimer, controls are read and set through Controls, and drawing goes to the Canvas. The
 * constructor wires the station's callbacks: a finished turntable move measures at the new place
 * during a run or takes the next step of a trip, and a change of the unsaved state retitles the
 * window. TurnTo builds a trip as a queue of motor moves; each finished move starts the next, and
 * a callback runs when the queue is empty. Every question to the operator goes through the
 * station's message service.
 */
#include "app/MainWindowLogic.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/MainWindowLayout.h"
#include "base/FormatText.h"
#include "display/ColourScale.h"
#include "display/ColumnView.h"
#include "display/LevelLegend.h"
#include "display/PointCurves.h"
#include "display/PointView.h"
#include "display/SurfaceView.h"
#include "files/BalloonFile.h"
#include "files/TimingFile.h"
#include "mls/MlsDialogControls.h"
#include "mls/MlsDialogLogic.h"
#include "model/DrawingResources.h"
#include "model/Preferences.h"

namespace balloon {

namespace {

// Listed in DisplayMode order. SetModeRadios checks the entry whose index equals the mode, and
// OnCommand turns a radio's number into a mode by subtracting cmd::kMeasurementMode, which needs
// these numbers to follow one another.
constexpr int kModeRadios[5] = {cmd::kMeasurementMode, cmd::kRawMode, cmd::kCoarseMode,
                                cmd::kFineMode, cmd::kTestModeRadio};

}  // namespace

// The balloon-file service gets its callbacks here: retitling, setting the step radios, redrawing
// the views and the measurement plot, and clearing the unsaved state after a save. The sequence
// gets the hooks built by SequenceHooksFor.
MainWindowLogic::MainWindowLogic(Station& station, Controls& controls, Canvas& canvas)
    : station_(station),
      controls_(controls),
      canvas_(canvas),
      panel_(station.ShowPanelOn(canvas)),
      balloonFiles_({station.stores, station.mls, station.display, station.outside.messages,
                     station.outside.files, &station.distortionWriter.Storage()},
                    {[this](const std::string& title) { SetTitle(title); },
                     [this](GridStep step) {
                       // Both radios are set from the one step, so exactly one is checked when the
                       // step is 5° or 10°.
                       controls_.SetCheck(cmd::kStep5, step == kStep5);
                       controls_.SetCheck(cmd::kStep10, step == kStep10);
                     },
                     [this] { RedrawViewsByMode(); },
                     [this] { if (onRedrawMeasurementPlot) onRedrawMeasurementPlot(); },
                     [this](const std::string& path) {
                       // After a save to a path, the autosave files are removed unless they are
                       // that path, and then the unsaved count is cleared.
                       ForgetAutosave(path);
                       station_.pointWriter.MarkSaved();
                     },
                     [this](const std::string&) { station_.pointWriter.MarkSaved(); }}),
      sequence_({station.sequence, station.display, station.mls, station.turntables, station.outside.messages, station.outside.timers,
                 station.outside.clock, station.engine, station.sequenceOptions},
                SequenceHooksFor(station)) {
  sequence_.SetEvents(&panel_);
  station_.turntables.onMoveDoneWhileRunning = [this](TurntableId) { sequence_.MeasureHere(); };
  station_.turntables.onMoveDone = [this](TurntableId) { NextTripMove(); };
  // Reuses title_, so the " *" mark is added or dropped as the unsaved state changes and never
  // stacks.
  station_.pointWriter.onModifiedChanged = [this](bool) { SetTitle(title_); };
}

void MainWindowLogic::SetTitle(const std::string& title) {
  // title_ keeps the unmarked title; only the text passed to onTitle carries the mark.
  title_ = title;
  // A balloon with points not yet saved carries the usual mark.
  if (onTitle) onTitle(station_.pointWriter.UnsavedPoints() > 0 ? title_ + " *" : title_);
}

bool MainWindowLogic::Refused(const char* what) {
  // When no run is going, nothing is shown and the caller goes on. Otherwise the operator is told,
  // and the caller returns on true.
  if (!station_.sequence.running) return false;
  station_.outside.messages.Show(std::string(what) + " waits until the measurement has ended.",
                                 kStationCaption, MessageIcon::kInformation);
  return true;
}

bool MainWindowLogic::BalloonHoldsPoints() const {
  // An all-zero matrix counts as empty, which is the same state RunTest leaves when it clears the
  // balloon.
  const std::span<const float> values =
      station_.stores.matrix.All().first(kMatrixValueFloats);
  return std::any_of(values.begin(), values.end(), [](float v) { return v != 0.0f; });
}

bool MainWindowLogic::AtStart() const {
  const Turntables& t = station_.turntables;
  // Both angles must be known. TT1 at 0 tenths and TT2 at 900 tenths is H=0, V=+90, the start of a
  // run.
  return t.AngleKnown(TurntableId::kTt1) && t.AngleKnown(TurntableId::kTt2) &&
         t.TrackedTenths(TurntableId::kTt1) == 0 && t.TrackedTenths(TurntableId::kTt2) == 900;
}

namespace {

// A turn of `tenths` tenths of a degree in the moves the motors take: 180, 90, 10, 5, 1
// and 0.1 degrees (999).
void AddMoves(std::deque<MainWindowLogic::TripMove>& trip, TurntableId id, int tenths) {
  // Takes the largest steps first, all in one direction. For example, −1235 tenths gives one 90°
  // step, three of 10°, three of 1° and then five tenth steps, all turning negative.
  const int direction = tenths < 0 ? -1 : +1;
  int left = tenths < 0 ? -tenths : tenths;
  for (const int step : {180, 90, 10, 5, 1}) {
    while (left >= step * 10) {
      trip.push_back({id, step, direction});
      left -= step * 10;
    }
  }
  for (; left > 0; --left) trip.push_back({id, kTenthDegreeStep, direction});
}

}  // namespace

bool MainWindowLogic::ReturnToStart(std::function<void()> then) {
  return TurnTo(0, 900, std::move(then));
}

bool MainWindowLogic::TurnTo(int horizontalTenths, int verticalTenths,
                             std::function<void()> then) {
  const Turntables& t = station_.turntables;
  // A new trip replaces any pending one.
  trip_.clear();
  if (!t.AngleKnown(TurntableId::kTt1) || !t.AngleKnown(TurntableId::kTt2)) {
    // Nobody knows where they stand: the operator puts them there and says so.
    char text[200];
    std::snprintf(text, sizeof text,
                  "The turntables' angles are not known (a move was cut short).\n\nTurn the "
                  "loudspeaker to H=%d, V=%+d by hand, then press OK; Cancel leaves "
                  "everything as it is.",
                  horizontalTenths / 10, verticalTenths / 10);
    const MessageAnswer answer = station_.outside.messages.Show(
        text, kStationCaption, MessageIcon::kQuestion, MessageButtons::kOkCancel);
    // Cancel returns false with no moves queued, and `then` is never run.
    if (answer != MessageAnswer::kOk) return false;
    // The tracked angles become the targets, so the differences queued below are zero and `then`
    // runs at once.
    station_.turntables.SetTrackedTenths(TurntableId::kTt1, horizontalTenths);
    station_.turntables.SetTrackedTenths(TurntableId::kTt2, verticalTenths);
  }
  // H back the short way round is not an option: the cable wraps, so the way back
  // undoes the turns made.
  AddMoves(trip_, TurntableId::kTt1, horizontalTenths - t.TrackedTenths(TurntableId::kTt1));
  AddMoves(trip_, TurntableId::kTt2, verticalTenths - t.TrackedTenths(TurntableId::kTt2));
  afterTrip_ = std::move(then);
  // Starts only the first move; each later one is started by onMoveDone. With an empty trip,
  // `then` runs before TurnTo returns.
  NextTripMove();
  return true;
}

void MainWindowLogic::NextTripMove() {
  Turntables& t = station_.turntables;
  if (trip_.empty()) {
    // std::exchange empties afterTrip_ before the call, so a callback that starts a new trip (as
    // ReturnToStart followed by RunTest does) keeps the callback it sets.
    if (afterTrip_) std::exchange(afterTrip_, nullptr)();
    return;
  }
  const TripMove move = trip_.front();
  trip_.pop_front();
  if (!t.Move(move.id, move.step, move.direction)) {
    // Told by the move; the rest of the way is not taken.
    trip_.clear();
    afterTrip_ = nullptr;
  }
}

void MainWindowLogic::RunTest() {
  Turntables& t = station_.turntables;
  OperatorMessages& messages = station_.outside.messages;
  // When any of these conditions fails, every question below is skipped and sequence_.Start() is
  // still called.
  const bool ready = !station_.sequence.running && !t.IsBusy(TurntableId::kTt1) &&
                     !t.IsBusy(TurntableId::kTt2) && t.HasOpenPort(TurntableId::kTt1) &&
                     t.HasOpenPort(TurntableId::kTt2) && trip_.empty();
  if (ready && sequence_.CanResume()) {
    const MeasurementPlace at = sequence_.ResumePlace();
    char text[200];
    std::snprintf(text, sizeof text,
                  "The last run was aborted with %d points measured.\n\nResume it from "
                  "H=%d, V=%d deg (Yes), or start a new run (No)?",
                  sequence_.StoredPoints(), at.horizontal, at.vertical);
    const MessageAnswer answer =
        messages.Show(text, kStationCaption, MessageIcon::kQuestion, MessageButtons::kYesNo);
    if (answer == MessageAnswer::kYes) {
      // The station turns to the stop first; the run goes on from there.
      TurnTo(at.horizontal * 10, at.vertical * 10, [this] { sequence_.Resume(); });
      return;
    }
    // On No the stored run is dropped, so the question is not repeated when RunTest runs again
    // after a return to start.
    sequence_.ForgetResume();
  }
  if (ready && !AtStart()) {
    const MessageAnswer answer = messages.Show(
        "The turntables do not stand at the start (H=0, V=+90), where the run begins.\n\n"
        "Return them there first and then start (Yes), or cancel (No)?",
        kStationCaption, MessageIcon::kQuestion, MessageButtons::kYesNo);
    if (answer != MessageAnswer::kYes) return;
    // RunTest runs again once the turntables stand at the start, repeating every check.
    ReturnToStart([this] { RunTest(); });
    return;
  }
  if (ready && BalloonHoldsPoints()) {
    const MessageAnswer answer = messages.Show(
        "This balloon already holds measured points.\n\nContinue into it, measuring over "
        "its points (Yes), or start a new, empty balloon (No)?",
        kStationCaption, MessageIcon::kQuestion, MessageButtons::kYesNo);
    // No clears the measured values, the distortion and the timing, and marks the empty balloon
    // saved so no save is asked for. Yes keeps the values and measures over them.
    if (answer == MessageAnswer::kNo) {
      const std::span<float> values = station_.stores.matrix.All().first(kMatrixValueFloats);
      std::fill(values.begin(), values.end(), 0.0f);
      station_.distortionWriter.Storage().reset();  // its distortion goes with it
      station_.stores.balloonTiming = {};            // and its timing reference
      station_.pointWriter.MarkSaved();
      RedrawViewsByMode();
    }
  }
  // The engine measures whether or not the dialog is open; the operator sees the run in it.
  if (ready && !station_.mlsDialog && onOpenMeasurementDialog) onOpenMeasurementDialog();
  sequence_.Start();
}

void MainWindowLogic::OfferReturn() {
  // Runs when the sequence finishes (hooks.finished); nothing is asked when the turntables already
  // stand at the start.
  if (AtStart()) return;
  const MessageAnswer answer = station_.outside.messages.Show(
      "Return the turntables to the start (H=0, V=+90)?", kStationCaption, MessageIcon::kQuestion,
      MessageButtons::kYesNo);
  if (answer == MessageAnswer::kYes) ReturnToStart(nullptr);
}

// The hooks capture this, except saveBalloon, which captures the station reference directly.
SequenceHooks MainWindowLogic::SequenceHooksFor(Station& station) {
  SequenceHooks hooks;
  hooks.setModeRadios = [this](DisplayMode mode) { SetModeRadios(mode); };
  hooks.progress = [this](int measured, int total, std::int64_t msLeft) {
    if (onProgress) onProgress(measured, total, msLeft);
  };
  // The path is taken once, when the hooks are built.
  hooks.autosavePath = AutosavePath();
  // Writes the balloon file, then the timing sidecar, then the distortion sidecar. The first
  // failure is returned, and the later files are not written.
  hooks.saveBalloon = [&station](const std::string& path) {
    const WriteResult written = WriteBalloonFile(path, station.stores.matrix,
                                                 BalloonSettingsOf(station.mls, station.display));
    if (!written.ok) return written;
    if (const WriteResult timing = SaveTimingSidecar(path, station.stores.balloonTiming); !timing.ok)
      return timing;
    return SaveDistortionSidecar(path, station.distortionWriter.Balloon());
  };
  hooks.finished = [this](bool) { OfferReturn(); };
  return hooks;
}

std::string MainWindowLogic::AutosavePath() const {
  std::string path = station_.AutosaveFolder();
  // A separator is added only between a non-empty folder and the name; an empty folder gives the
  // bare file name.
  if (!path.empty() && path.back() != '/') path += '/';
  return path + kAutosaveFileName;
}

void MainWindowLogic::OfferAutosave() {
  const std::string path = AutosavePath();
  std::error_code error;
  // With no kept file nothing is asked; an error during the check counts as no file.
  if (!std::filesystem::is_regular_file(path, error)) return;
  OperatorMessages& messages = station_.outside.messages;
  const MessageAnswer answer = messages.Show(
      "Measured points of an earlier run were kept but not saved:\n" + path +
          "\n\nLoad them now? (No discards them.)",
      kStationCaption, MessageIcon::kQuestion, MessageButtons::kYesNo);
  if (answer != MessageAnswer::kYes) {
    // No discards the file and both sidecars. Each removal error goes into `error` and is ignored.
    std::filesystem::remove(path, error);
    std::filesystem::remove(DistortionSidecarPath(path), error);
    std::filesystem::remove(TimingSidecarPath(path), error);
    return;
  }
  const BalloonReadResult read = ReadBalloonFile(path, station_.stores.matrix);
  if (read.status != BalloonReadStatus::kRead) {
    // Left in place: the operator may still want to look at it.
    messages.Show("The kept points could not be read:\n" + path, kStationCaption,
                  MessageIcon::kWarning);
    return;
  }
  // Settings are applied only after a successful read; then the sidecars and the step radios
  // follow the loaded balloon.
  ApplyBalloonSettings(read.settings, station_.mls, station_.display);
  LoadDistortionSidecar(path, station_.distortionWriter.Storage());  // a bad one is dropped
  LoadTimingSidecar(path, station_.stores.balloonTiming);
  controls_.SetCheck(cmd::kStep5, station_.display.angleStep == kStep5);
  controls_.SetCheck(cmd::kStep10, station_.display.angleStep == kStep10);
  station_.pointWriter.MarkModified();  // kept, but not saved by the operator
  SetTitle(std::string(kMainWindowTitle) + " - " + path);
  RedrawViewsByMode();
}

void MainWindowLogic::ForgetAutosave(const std::string& savedPath) {
  const std::string path = AutosavePath();
  std::error_code error;
  // Saved onto the autosave file itself: that file is now the operator's.
  if (std::filesystem::equivalent(path, savedPath, error)) return;
  std::filesystem::remove(path, error);
  std::filesystem::remove(DistortionSidecarPath(path), error);
  std::filesystem::remove(TimingSidecarPath(path), error);
}

void MainWindowLogic::Start() {
  // At this point From/To hold their built-in values: preferences are read below.
  station_.axis.Compute(station_.mls.fromIndex, station_.mls.toIndex);

  // The COM names, then the serial devices by path; each list starts on its link's port.
  const std::vector<std::string>& ports = station_.turntables.PortNames();
  // The same names fill both lists. Each selection is the link's port index, and an index outside
  // the list selects nothing.
  controls_.SetListItems(kTt1PortList, ports);
  controls_.SetListItems(kTt2PortList, ports);
  controls_.SetListSelection(kTt1PortList, station_.turntables.Link(TurntableId::kTt1).portIndex);
  controls_.SetListSelection(kTt2PortList, station_.turntables.Link(TurntableId::kTt2).portIndex);
  for (const ControlPlacement& c : MainWindowControls()) {
    // The range is set before the position, so each start is clamped to its bar's range.
    if (c.kind == ControlKind::kScroll || c.kind == ControlKind::kScrollVertical) {
      controls_.SetScrollRange(c.id, c.minimum, c.maximum);
      controls_.SetScrollPosition(c.id, c.start);
    }
  }
  const DisplaySettings& d = station_.display;
  // The view bars then move from the table's starts to the stored view angles.
  controls_.SetScrollPosition(bar::kViewHorizontal, d.viewAngles.horizontal);
  controls_.SetScrollPosition(bar::kViewVertical, d.viewAngles.vertical);
  controls_.SetScrollPosition(bar::kViewSide, d.viewAngles.side);
  SetModeRadios(d.displayMode);
  controls_.SetCheck(cmd::kLeft, d.balloonHalf == kLeftHalf);
  controls_.SetCheck(cmd::kRight, d.balloonHalf == kRightHalf);
  controls_.SetCheck(cmd::kFull, d.balloonHalf == kFullBalloon);
  controls_.SetCheck(cmd::kStep5, d.angleStep == kStep5);
  controls_.SetCheck(cmd::kStep10, d.angleStep == kStep10);
}

void MainWindowLogic::ReadPreferences() {
  // A first start without a preferences file is a normal start on the built-in settings.
  const PreferencesLoad load = LoadPreferences(station_.PreferencesPath(), station_.mls,
                                               station_.stores.calibrationCurve.span());
  if (const char* warning = PreferencesWarning(load.status))
    station_.outside.messages.Show(warning, kStationCaption, MessageIcon::kWarning);
}

void MainWindowLogic::Paint() {
  // The background is filled first, and the panel, views and legend are drawn over it in this
  // order.
  canvas_.FillRect(0, 0, kMainWindowWidth, kMainWindowHeight, kBackground);
  DrawControlPanel();
  RedrawViewsByMode();
  DrawColourLegend(canvas_);
  DrawLegendLevels(canvas_, station_.display, station_.views);
}

void MainWindowLogic::DrawControlPanel() {
  Canvas& c = canvas_;
  const Pen pen = kBlackPen1;
  c.Text(20, 240, "Presentation", kPanelText);
  // Each frame starts and ends at the title's height, leaving a gap for its text: "Presentation"
  // at x 20 sits in the gap from 15 to 110.
  const Point presentation[] = {{15, 246}, {5, 246}, {5, 425}, {390, 425}, {390, 246}, {110, 246}};
  c.Polyline(presentation, pen);
  c.Text(265, 560, "Repair", kPanelText);
  const Point repair[] = {{260, 566}, {250, 566}, {250, 747}, {385, 747}, {385, 566}, {320, 566}};
  c.Polyline(repair, pen);
  c.Text(255, 575, "With This Data", kPanelText);
  c.Text(255, 660, "Replace This Data", kPanelText);

  DrawStatusBox(c, 220, 15, 390, 40, kBackground);
  panel_.DrawPortBoxes();  // "Connected", "Disconnected" or "Link failed"

  DrawReadouts();
}

void MainWindowLogic::DrawReadouts() {
  const DisplaySettings& d = station_.display;
  Readout(265, 319, Format("Slice = %d     ", d.slice));
  // Positions 0 .. 100 times 0.02 show 0.000 .. 2.000, so the start of 60 shows 1.200.
  Readout(10, 347, Format("Colour Map = %.3f    ", d.colourMap * 0.02));
  // When painting, the third figure is 0.0; OnScroll on the bin bar prints the shown radius in its
  // place.
  Readout(10, 388, Format("Bin = %d, Fr = %.1f, %.1f    ", d.bin,
                          static_cast<double>(station_.axis[d.bin]), 0.0));
  Readout(265, 354, Format("Vertical = %d    ", d.selectedPoint.vertical));
  Readout(265, 389, Format("Horizontal = %d    ", d.selectedPoint.horizontal));
  Readout(260, 591, Format("Vertical = %d    ", d.repairSource.vertical));
  Readout(260, 626, Format("Horizontal = %d    ", d.repairSource.horizontal));
  Readout(260, 675, Format("Vertical = %d    ", d.repairTarget.vertical));
  Readout(260, 711, Format("Horizontal = %d    ", d.repairTarget.horizontal));
}

void MainWindowLogic::Readout(int x, int y, const std::string& text) {
  canvas_.Text(x, y, text, kReadoutText);
}

void MainWindowLogic::SetModeRadios(DisplayMode mode) {
  // Only the radio at the mode's index is checked; a mode outside 0 .. 4 clears all five.
  for (int m = 0; m < 5; ++m) controls_.SetCheck(kModeRadios[m], m == static_cast<int>(mode));
}

void MainWindowLogic::RedrawViewsByMode() {
  const DisplayMode mode = station_.display.displayMode;
  // Raw, Coarse and Fine draw the surface. The other modes draw both point views, both cleared and
  // without the origin mark.
  if (mode == kRawMode || mode == kCoarseMode || mode == kFineMode) {
    DrawSurface();
  } else {
    DrawPoints(true, false);
    DrawPoints(false, false);
  }
  DrawLegendLevels(canvas_, station_.display, station_.views);
}

void MainWindowLogic::OnCommand(int id) {
  // Jog buttons are refused during a run, before the turntables see the command.
  for (const JogButton& jog : kJogButtons)
    if (jog.id == id && Refused("Turning the turntables by hand")) return;
  // The turntables handle their own commands first and return true when they did.
  if (station_.turntables.OnCommand(id, controls_)) return;
  DisplaySettings& d = station_.display;
  switch (id) {
    case cmd::kStep5:
    case cmd::kStep10:
      // On refusal, the radios are set back to the step still in force.
      if (Refused("Changing the grid step")) {
        controls_.SetCheck(cmd::kStep5, d.angleStep == kStep5);
        controls_.SetCheck(cmd::kStep10, d.angleStep == kStep10);
        return;
      }
      d.angleStep = id == cmd::kStep10 ? kStep10 : kStep5;
      controls_.SetCheck(cmd::kStep5, d.angleStep == kStep5);
      controls_.SetCheck(cmd::kStep10, d.angleStep == kStep10);
      return;
    case cmd::kMeasurementMode:
    case cmd::kRawMode:
    case cmd::kCoarseMode:
    case cmd::kFineMode:
    case cmd::kTestModeRadio: {
      // The radio's offset from cmd::kMeasurementMode is the mode.
      const auto mode = static_cast<DisplayMode>(id - cmd::kMeasurementMode);
      SetModeRadios(mode);
      d.displayMode = mode;
      if (mode == kMeasurementMode) {
        DrawPoints(true, false);
        DrawPoints(false, false);
      } else if (mode == kTestMode) {
        DrawPoints(true, false);
        // Test mode marks the origin on the second point view, which a redraw by mode does not do.
        DrawPoints(false, true);
      } else {
        DrawSurface();
      }
      return;
    }
    case cmd::kLeft:
    case cmd::kRight:
    case cmd::kFull:
      // As with the modes, the offset from cmd::kLeft is the BalloonHalf.
      d.balloonHalf = static_cast<BalloonHalf>(id - cmd::kLeft);
      controls_.SetCheck(cmd::kLeft, id == cmd::kLeft);
      controls_.SetCheck(cmd::kRight, id == cmd::kRight);
      controls_.SetCheck(cmd::kFull, id == cmd::kFull);
      DrawSurface();
      return;
    case cmd::kMeasurements:
      if (onOpenMeasurementDialog) onOpenMeasurementDialog();
      return;
    case cmd::kSaveData:
      balloonFiles_.SaveData();
      return;
    case cmd::kLoadData:
      if (Refused("Loading a balloon")) return;
      balloonFiles_.LoadData();
      return;
    case cmd::kPrint:
      if (onPrint) onPrint();
      return;
    case cmd::kRunTest:
      RunTest();
      return;
    case cmd::kAbortTest: {
      const bool wasRunning = station_.sequence.running != 0;
      // The trip and its callback are dropped first, so a pending return to start (with RunTest
      // after it) does not go on after the abort.
      trip_.clear();
      afterTrip_ = nullptr;
      sequence_.Stop();
      (void)wasRunning;
      return;
    }
    case cmd::kTestBalloon:
      sequence_.StartPreview();
      return;
    case cmd::kClearBalloon:
      if (Refused("Clearing the balloon view")) return;
      // The display grids only: the matrix keeps every measured value.
      station_.views.ClearBalloon();
      DrawPointView(Views(), true, {}, false, station_.sequence.stateNumber);
      DrawPointView(Views(), false, {0, 0}, true, station_.sequence.stateNumber);
      return;
    case cmd::kRepair: {
      if (Refused("Repairing a point")) return;
      const GridPoint from = d.repairSource, to = d.repairTarget;
      BalloonMatrix& m = station_.stores.matrix;
      // Copying a point onto itself is skipped. Either way the view switches to Raw and shows the
      // column and the repair.
      if (from.vertical != to.vertical || from.horizontal != to.horizontal) {
        const auto source = m.Point(from.vertical, from.horizontal);
        auto target = m.Point(to.vertical, to.horizontal);
        // The first 2 × kUsedValuesPerPoint floats of the target are replaced by the source's; the
        // rest of the target point keeps its values.
        std::copy(source.begin(), source.begin() + 2 * kUsedValuesPerPoint, target.begin());
        station_.pointWriter.MarkModified();
      }
      SetModeRadios(kRawMode);
      d.displayMode = kRawMode;
      DrawColumn();
      DrawRepair();
      return;
    }
    default:
      return;
  }
}

void MainWindowLogic::OnScroll(int id, ScrollCode code, int thumb) {
  DisplaySettings& d = station_.display;
  // Holds each bar's DisplaySettings field, its maximum, and whether Top and Bottom jump to the
  // ends.
  struct Bar {
    int* value;
    int maximum;
    bool ends;  // Home/End move to the ends
  };
  Bar b{};
  switch (id) {
    case bar::kColourMap: b = {&d.colourMap, 100, true}; break;
    case bar::kBin: b = {&d.bin, 749, true}; break;
    case bar::kSlice: b = {&d.slice, 36, true}; break;
    case bar::kPointVertical: b = {&d.selectedPoint.vertical, 36, true}; break;
    case bar::kPointHorizontal: b = {&d.selectedPoint.horizontal, 72, true}; break;
    case bar::kSourceVertical: b = {&d.repairSource.vertical, 36, true}; break;
    case bar::kSourceHorizontal: b = {&d.repairSource.horizontal, 72, true}; break;
    case bar::kTargetVertical: b = {&d.repairTarget.vertical, 36, true}; break;
    case bar::kTargetHorizontal: b = {&d.repairTarget.horizontal, 72, true}; break;
    case bar::kViewHorizontal: b = {&d.viewAngles.horizontal, 720, false}; break;
    case bar::kViewVertical: b = {&d.viewAngles.vertical, 720, false}; break;
    case bar::kViewSide: b = {&d.viewAngles.side, 180, false}; break;
    default: return;
  }

  // The step starts from the control's kept position, not from the field.
  int value = controls_.GetScrollPosition(id);
  bool effect = true;
  switch (code) {
    case ScrollCode::kLineUp: value -= 1; break;
    case ScrollCode::kLineDown: value += 1; break;
    case ScrollCode::kPageUp: value -= 10; break;
    case ScrollCode::kPageDown: value += 10; break;
    case ScrollCode::kThumbPosition:
    case ScrollCode::kThumbTrack: value = thumb; break;
    case ScrollCode::kTop:
      if (b.ends) value = 0; else effect = false;
      break;
    case ScrollCode::kBottom:
      if (b.ends) value = b.maximum; else effect = false;
      break;
    case ScrollCode::kEndScroll: effect = false; break;
  }
  // Every result is clamped to 0 .. maximum: a page down from bin 745 gives 755, then 749. An
  // end-scroll, or an ignored Top or Bottom, stores the position unchanged.
  value = std::clamp(value, 0, b.maximum);
  *b.value = value;

  const bool lineOrPage = code == ScrollCode::kLineUp || code == ScrollCode::kLineDown ||
                          code == ScrollCode::kPageUp || code == ScrollCode::kPageDown;
  switch (id) {
    case bar::kColourMap:
    case bar::kBin:
    case bar::kViewHorizontal:
    case bar::kViewVertical:
    case bar::kViewSide:
      if (effect) RedrawViewsByMode();
      break;
    case bar::kSlice:
      if (effect) DrawSurface();
      break;
    case bar::kPointVertical:
    case bar::kPointHorizontal:
      if (effect) {
        SendPointCurves();
        DrawColumn();
      }
      // Any click on these bars, even an end-scroll, switches to Raw mode.
      SetModeRadios(kRawMode);
      d.displayMode = kRawMode;
      break;
    case bar::kTargetVertical:
    case bar::kTargetHorizontal:
      // A line or page step on a target bar also sends the point curves. Every target and source
      // move switches to Raw and redraws the column and the repair.
      if (lineOrPage) SendPointCurves();
      [[fallthrough]];
    case bar::kSourceVertical:
    case bar::kSourceHorizontal:
      SetModeRadios(kRawMode);
      d.displayMode = kRawMode;
      DrawColumn();
      DrawRepair();
      break;
    default:
      break;
  }

  // The clamped value goes back to the control, so the next step starts from it.
  controls_.SetScrollPosition(id, value);
  switch (id) {
    case bar::kColourMap:
      Readout(10, 347, Format("Colour Map = %.3f    ", d.colourMap * 0.02));
      break;
    case bar::kBin: {
      // r: the shown radius of the level at point (0, 0), printed unclamped.
      const auto v = station_.stores.matrix.Value(0, 0, d.bin);
      // r is (level + 80) / 2, so a shown level of −20 gives 30.0.
      const double r = (ShownLevel(v.real(), v.imag()) + 80.0) * 0.5;
      Readout(10, 388, Format("Bin = %d, Fr = %.1f, %.1f    ", d.bin,
                              static_cast<double>(station_.axis[d.bin]), r));
      break;
    }
    case bar::kSlice: Readout(265, 319, Format("Slice = %d    ", d.slice)); break;
    case bar::kPointVertical: Readout(265, 353, Format("Vertical = %d    ", value)); break;
    case bar::kPointHorizontal: Readout(265, 388, Format("Horizontal = %d    ", value)); break;
    case bar::kSourceVertical: Readout(260, 591, Format("Vertical = %d    ", value)); break;
    case bar::kSourceHorizontal: Readout(260, 626, Format("Horizontal = %d    ", value)); break;
    case bar::kTargetVertical: Readout(260, 675, Format("Vertical = %d    ", value)); break;
    case bar::kTargetHorizontal: Readout(260, 711, Format("Horizontal = %d    ", value)); break;
    default: break;
  }
}

void MainWindowLogic::OnTimer(int timerId) {
  // Each handler returns true for its own timers; all the rest go to the sequence.
  if (station_.turntables.OnTimer(timerId)) return;
  if (station_.engine.OnTimer(timerId)) return;
  sequence_.OnTimer(timerId);
}

bool MainWindowLogic::RequestClose() {
  // Preferences are saved on every close request, even one the operator then cancels; a failure
  // only warns.
  const WriteResult saved = SavePreferences(station_.PreferencesPath(), station_.mls,
                                            station_.stores.calibrationCurve.span());
  if (!saved.ok) {
    station_.outside.messages.Show("Unable To SAVE Preferences File", kStationCaption,
                                   MessageIcon::kWarning);
  }
  // Asked only when there is something to lose.
  if (station_.pointWriter.UnsavedPoints() == 0) {
    Shutdown();
    return true;
  }
  station_.outside.messages.Beep(BeepKind::kExclamation);
  const MessageAnswer answer = station_.outside.messages.Show(
      "Last chance to save data !\n\nDO YOU WISH TO EXIT ?", kStationCaption,
      MessageIcon::kQuestion, MessageButtons::kYesNo);
  // No keeps the window open, and the turntables stay as they are.
  if (answer != MessageAnswer::kYes) return false;
  Shutdown();
  return true;
}

void MainWindowLogic::Shutdown() {
  // CloseAtShutdown is called at most once, however often Shutdown is called.
  if (shutDown_) return;
  shutDown_ = true;
  station_.turntables.CloseAtShutdown();
}

// The views and the turntable links are reached through these; each draws nothing until
// its subsystem is wired in.
bool MainWindowLogic::TurntableConnected(int which) const {
  // 0 means TT1; any other number means TT2.
  return station_.turntables.IsConnected(which == 0 ? TurntableId::kTt1 : TurntableId::kTt2);
}
// A fresh bundle of the canvas, the views, the matrix and the display settings for each drawing
// call.
ViewContext MainWindowLogic::Views() {
  return {canvas_, station_.views, station_.stores.matrix, station_.display};
}
void MainWindowLogic::DrawSurface() { DrawSurfaceView(Views(), station_.display.bin); }
void MainWindowLogic::DrawPoints(bool clear, bool markOrigin) {
  DrawPointView(Views(), clear, {0, 0}, markOrigin, station_.sequence.stateNumber);
}
void MainWindowLogic::DrawColumn() {
  DrawColumnView(Views(), station_.display.bin, station_.display.selectedPoint.horizontal);
}
void MainWindowLogic::DrawRepair() {
  const DisplaySettings& d = station_.display;
  DrawRepairView(Views(), false, d.repairSource, d.repairTarget, d.bin);
}
void MainWindowLogic::SendPointCurves() {
  SendPointCurvesToDialog(station_.stores, station_.display.selectedPoint, station_.mls,
                          onRedrawMeasurementPlot);
}

}  // namespace balloon
