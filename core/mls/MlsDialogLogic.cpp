/*
 * Connects the measurement dialog's controls with MlsSettings and a measurement engine, which is
 * either shared or owned. Initialise limits the settings read from the preferences, fills the
 * lists and shows every setting. OnCommand and OnScroll write control changes into the settings
 * and undo changes to settings that are locked while the sequence runs or a run plays. The engine
 * performs runs and calls back the listener methods, which update labels and redraw the plots.
 * WidthAction and TimeAction keep the window width and time edits consistent, using two flags so
 * that neither edit re-triggers the other. Paint redraws all six plot areas from the stored
 * results.
 */
#include "mls/MlsDialogLogic.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "base/TextNumber.h"
#include "dsp/AnalysisWindows.h"
#include "dsp/MlsGenerator.h"
#include "mls/AudioDevices.h"
#include "mls/CurveStore.h"
#include "mls/ImpulseImport.h"
#include "mls/MlsDialogControls.h"
#include "mls/SplCurve.h"

namespace balloon {

using namespace mls;

namespace {

// The level peaks are divided by this before they reach DrawLevelMeter.
constexpr float kMeterDivisor = 1100.0f;
// The FFT window bar spans 0..400, but its right-end scroll code moves it only to 200.
constexpr int kVolumeMax = 100, kFftWindowMax = 400, kFftWindowEnd = 200;
// The text is drawn opaque on white so that a new read-out covers the old one.
constexpr TextStyle kSmallOpaque{FontRole::kSmall, kBlack, true, kWhite};

// Copies fixed list texts into the strings that SetListItems takes.
template <std::size_t N>
std::vector<std::string> Entries(const std::array<std::string_view, N>& texts) {
  return {texts.begin(), texts.end()};
}

// The new position of a bar after a scroll code, limited to lo..hi; the right-end code
// goes to `end`.
int Scrolled(int current, ScrollCode code, int thumb, int lo, int hi, int end) {
  // For example, at 395 a page-down gives 405, which is clamped to 400. The end-scroll code keeps
  // the current position.
  int p = current;
  switch (code) {
    case ScrollCode::kLineUp: p = current - 1; break;
    case ScrollCode::kLineDown: p = current + 1; break;
    case ScrollCode::kPageUp: p = current - 10; break;
    case ScrollCode::kPageDown: p = current + 10; break;
    case ScrollCode::kThumbPosition:
    case ScrollCode::kThumbTrack: p = thumb; break;
    case ScrollCode::kTop: p = lo; break;
    case ScrollCode::kBottom: p = end; break;
    case ScrollCode::kEndScroll: break;
  }
  return std::clamp(p, lo, hi);
}

// These controls are refused while Frozen(), so every point of a balloon is analysed the same way.
bool IsFrozenControl(int id) {
  switch (id) {
    case kMlsLengthList: case kRateList: case kWindowTypeList: case kAddDbEdit:
    case kSmoothingList: case kWindowWidthEdit: case kFrontWindowEdit: case kFrontWindowCheck:
    case kWindowTimeEdit: case kShowWindowCheck: case kF3dbEdit: case kQEdit: case kSlopeEdit:
    case kMatchedFilterCheck: case kInvertInCheck: case kInvertRefCheck: case kTimingEdit:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Converts a width in samples into milliseconds, cut to 7 characters: "1000" at 48000 gives
// "20.833333", which becomes "20.8333".
std::string WindowTimeText(std::string_view widthText, int rate) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", LeadingNumber(LimitText(widthText)) * 1000.0 / rate);
  return std::string(text).substr(0, 7);
}

// Converts milliseconds into samples, truncated, plus one: "20.8333" at 48000 gives 999.9984, then
// 999, then "1000". The clamp keeps the int conversion and the +1 from overflowing.
std::string WindowWidthText(std::string_view timeText, int rate) {
  const double samples = std::trunc(LeadingNumber(LimitText(timeText)) * rate * 0.001);
  const int whole = static_cast<int>(std::clamp(samples, double{INT_MIN + 1}, double{INT_MAX - 1}));
  char text[16];
  std::snprintf(text, sizeof text, "%d", whole + 1);
  return std::string(text).substr(0, 7);
}

namespace {

// Returns null when the parts bring an engine; only then does the dialog build and own one that
// uses the card.
std::unique_ptr<MeasurementEngine> EngineOfItsOwn(const MlsDialogParts& parts) {
  if (parts.engine) return nullptr;
  return std::make_unique<MeasurementEngine>(
      EngineParts{parts.messages, parts.files, parts.mainWindowTimers, parts.stores, parts.axis,
                  parts.settings, parts.results},
      &parts.card);
}

}  // namespace

// engine_ refers to the shared engine or, when none is given, to ownEngine_.
MlsDialogLogic::MlsDialogLogic(MlsDialogParts parts)
    : parts_(parts),
      controls_(parts.controls),
      stores_(parts.stores),
      settings_(parts.settings),
      sequence_(parts.sequence),
      ownEngine_(EngineOfItsOwn(parts)),
      engine_(parts.engine ? *parts.engine : *ownEngine_) {
  // Only an engine owned by this dialog gets a BalloonPointWriter on the stores' matrix as a
  // listener.
  if (ownEngine_) {
    ownWriter_ = std::make_unique<BalloonPointWriter>(parts.stores.matrix);
    engine_.AddListener(ownWriter_.get());
  }
  engine_.AddListener(this);
}

// Reports not-busy through onBusy and then detaches both listeners, so the engine never calls back
// into a destroyed object.
MlsDialogLogic::~MlsDialogLogic() {
  Busy(false);
  engine_.RemoveListener(this);
  if (ownWriter_) engine_.RemoveListener(ownWriter_.get());
}

int MlsDialogLogic::Order() const { return MlsOrder(settings_.mlsLengthIndex); }
int MlsDialogLogic::Rate() const { return SampleRate(settings_.rateIndex); }

void MlsDialogLogic::Initialise() {
  // Settings read from the preferences are limited to what the controls can show.
  if (!parts_.axis.Compute(settings_.fromIndex, settings_.toIndex)) {
    settings_.fromIndex = MlsSettings{}.fromIndex;
    settings_.toIndex = MlsSettings{}.toIndex;
    parts_.axis.Compute(settings_.fromIndex, settings_.toIndex);
  }
  settings_.mlsLengthIndex = ClampedLengthIndex(settings_.mlsLengthIndex);
  settings_.rateIndex = ClampedRateIndex(settings_.rateIndex);
  settings_.windowType = std::clamp(settings_.windowType, 0, int(kWindowTypeTexts.size()) - 1);
  settings_.smoothingIndex = std::clamp(settings_.smoothingIndex, 0, int(kSmoothingTexts.size()) - 1);
  settings_.volume = std::clamp(settings_.volume, 0, kVolumeMax);
  settings_.fftWindowStart = std::clamp(settings_.fftWindowStart, 0, kFftWindowMax);

  controls_.SetListItems(kMlsLengthList, Entries(kMlsLengthTexts));
  controls_.SetListItems(kRateList, Entries(kRateTexts));
  controls_.SetListItems(kWindowTypeList, Entries(kWindowTypeTexts));
  ShowSetting(kMlsLengthList);
  ShowSetting(kRateList);
  ShowSetting(kWindowTypeList);
  controls_.SetScrollRange(kVolumeBar, 0, kVolumeMax);
  controls_.SetScrollPosition(kVolumeBar, settings_.volume);
  SetVolumeLabel();
  ShowSetting(kAddDbEdit);
  controls_.SetListItems(kSmoothingList, Entries(kSmoothingTexts));
  ShowSetting(kSmoothingList);
  for (int id : {kSavedIrCheck, kShowPhaseCheck, kShowWindowCheck, kFrontWindowCheck,
                 kMatchedFilterCheck, kTwoChannelsCheck, kUseCalibrationCheck, kInvertInCheck,
                 kInvertRefCheck})
    ShowSetting(id);
  ShowSetting(kWindowWidthEdit);
  ShowSetting(kFrontWindowEdit);
  // The time text is derived from the width at the current rate, not taken as stored.
  settings_.windowTimeText = WindowTimeText(settings_.windowWidthText, Rate());
  ShowSetting(kWindowTimeEdit);
  controls_.SetScrollRange(kFftWindowBar, 0, kFftWindowMax);
  controls_.SetScrollPosition(kFftWindowBar, settings_.fftWindowStart);
  SetFftWindowLabel();
  ShowSetting(kPreEmphasisEdit);
  SetPreEmphasisLabel();
  controls_.SetListItems(kFromList, Entries(kFromTexts));
  controls_.SetListItems(kToList, Entries(kToTexts));
  ShowSetting(kFromList);
  ShowSetting(kToList);
  for (int id : {kF3dbEdit, kQEdit, kSlopeEdit}) ShowSetting(id);
  settings_.stimulus = std::clamp(settings_.stimulus, 0, int(kStimulusTexts.size()) - 1);
  controls_.SetListItems(kStimulusList, Entries(kStimulusTexts));
  for (int id : {kStimulusList, kSweepStartEdit, kSweepStopEdit, kSweepLengthEdit,
                 kSweepFadeInEdit, kSweepFadeOutEdit, kTimingEdit})
    ShowSetting(id);
  SetTimingLabel();
  ListAudioDevices(parts_.card, controls_, stores_.inputDeviceNames, stores_.outputDeviceNames, settings_);
  // Builds the analysis windows for the loaded settings and shows them in the window slot.
  WindowsToSlot();
}

// Copies one setting into its control. The invert boxes are ticked when the sign is negative;
// unknown ids do nothing.
void MlsDialogLogic::ShowSetting(int id) {
  const MlsSettings& s = settings_;
  switch (id) {
    case kMlsLengthList: controls_.SetListSelection(id, s.mlsLengthIndex); break;
    case kRateList: controls_.SetListSelection(id, s.rateIndex); break;
    case kWindowTypeList: controls_.SetListSelection(id, s.windowType); break;
    case kSmoothingList: controls_.SetListSelection(id, s.smoothingIndex); break;
    case kFromList: controls_.SetListSelection(id, s.fromIndex); break;
    case kToList: controls_.SetListSelection(id, s.toIndex); break;
    case kStimulusList: controls_.SetListSelection(id, s.stimulus); break;
    case kSweepStartEdit: controls_.SetText(id, s.sweepStartText); break;
    case kSweepStopEdit: controls_.SetText(id, s.sweepStopText); break;
    case kSweepLengthEdit: controls_.SetText(id, s.sweepLengthText); break;
    case kSweepFadeInEdit: controls_.SetText(id, s.sweepFadeInText); break;
    case kSweepFadeOutEdit: controls_.SetText(id, s.sweepFadeOutText); break;
    case kTimingEdit: controls_.SetText(id, s.timingText); break;
    case kAddDbEdit: controls_.SetText(id, s.addDbText); break;
    case kWindowWidthEdit: controls_.SetText(id, s.windowWidthText); break;
    case kFrontWindowEdit: controls_.SetText(id, s.frontWindowText); break;
    case kWindowTimeEdit: controls_.SetText(id, s.windowTimeText); break;
    case kPreEmphasisEdit: controls_.SetText(id, s.preEmphasisText); break;
    case kF3dbEdit: controls_.SetText(id, s.f3dbText); break;
    case kQEdit: controls_.SetText(id, s.qText); break;
    case kSlopeEdit: controls_.SetText(id, s.slopeText); break;
    case kSavedIrCheck: controls_.SetCheck(id, s.savedIrOn); break;
    case kShowPhaseCheck: controls_.SetCheck(id, s.showPhase); break;
    case kShowWindowCheck: controls_.SetCheck(id, s.showWindowCurve); break;
    case kFrontWindowCheck: controls_.SetCheck(id, s.frontWindowOn); break;
    case kMatchedFilterCheck: controls_.SetCheck(id, s.matchedFilterOn); break;
    case kTwoChannelsCheck: controls_.SetCheck(id, s.twoChannels); break;
    case kUseCalibrationCheck: controls_.SetCheck(id, s.useCalibration); break;
    case kInvertInCheck: controls_.SetCheck(id, s.inSign < 0); break;
    case kInvertRefCheck: controls_.SetCheck(id, s.refSign < 0); break;
    default: break;
  }
}

// Edit text passes through LimitText before it is stored.
std::string MlsDialogLogic::ReadEdit(int id) {
  return std::string(LimitText(controls_.GetText(id)));
}

// Returns true when the id is one of this dialog's controls.
bool MlsDialogLogic::OnCommand(int id, CommandNotice notice) {
  // The length and the rate also stay while a run plays: its recording is recovered with
  // the sequence it was made with.
  const bool lengthOrRate = id == kMlsLengthList || id == kRateList;
  const bool runFixed = lengthOrRate && engine_.RunInProgress();
  // A refused change is undone by showing the stored setting again.
  if ((IsFrozenControl(id) && Frozen()) || runFixed) {
    ShowSetting(id);
    // Said in one line, for the two settings a balloon's points must share.
    if (lengthOrRate && Frozen())
      parts_.messages.Show(kSettingLockedMessage, kMlsCaption, MessageIcon::kInformation);
    return true;
  }
  // The stimulus and the sweep are kept like the length: a run is recovered with the
  // signal it played, and a balloon's points share one.
  const bool stimulusSetting = id == kStimulusList || id == kSweepStartEdit || id == kSweepStopEdit ||
                               id == kSweepLengthEdit || id == kSweepFadeInEdit || id == kSweepFadeOutEdit;
  // Stimulus settings are refused both while Frozen() and while a run plays, always with a
  // message.
  if (stimulusSetting && (Frozen() || engine_.RunInProgress())) {
    ShowSetting(id);
    parts_.messages.Show(kStimulusLockedMessage, kMlsCaption, MessageIcon::kInformation);
    return true;
  }
  MlsSettings& s = settings_;
  // A list with no selection (-1) leaves the setting unchanged.
  const auto caret = [&](int& setting) {
    const int index = controls_.GetListSelection(id);
    if (index >= 0) setting = index;
  };
  // Flips the stored value rather than reading the box, then shows it again.
  const auto toggle = [&](bool& setting) {
    setting = !setting;
    ShowSetting(id);
  };
  switch (id) {
    case kMlsLengthList: caret(s.mlsLengthIndex); return true;
    case kRateList: caret(s.rateIndex); return true;
    // The window type affects the analysis windows, so WidthAction rebuilds them and redraws the
    // impulse plot.
    case kWindowTypeList: caret(s.windowType); WidthAction(); return true;
    case kRunMlsButton: Run(); return true;
    case kClearSplButton:
      ClearSplCurves(stores_, s);
      RedrawSplPlot();
      return true;
    case kIrToSplButton: ComputeAndStore(); return true;
    case kAddDbEdit: s.addDbText = ReadEdit(id); return true;
    case kSmoothingList: caret(s.smoothingIndex); return true;
    // WidthAction reads the width edit itself.
    case kWindowWidthEdit: WidthAction(); return true;
    case kFrontWindowEdit: s.frontWindowText = ReadEdit(id); WidthAction(); return true;
    case kFrontWindowCheck: toggle(s.frontWindowOn); WidthAction(); return true;
    case kWindowTimeEdit: TimeAction(); return true;
    case kShowWindowCheck:
      toggle(s.showWindowCurve);
      // The window curve's shown flag follows the box; the impulse plot picks it up on redraw.
      stores_.curves.Slot(kWindowSlot).look.shown = s.showWindowCurve;
      RedrawImpulsePlot();
      return true;
    case kPreEmphasisEdit: s.preEmphasisText = ReadEdit(id); SetPreEmphasisLabel(); return true;
    case kTwoChannelsCheck: toggle(s.twoChannels); return true;
    case kFromList:
    case kToList:
      // The axis changes only on a double click, because each change clears the SPL curves.
      if (notice == CommandNotice::kDoubleClick) AxisChange(id);
      return true;
    case kInputDeviceList:
      ShowSelectedDevice(AudioDirection::kInput, parts_.card, controls_, s);
      return true;
    case kOutputDeviceList:
      ShowSelectedDevice(AudioDirection::kOutput, parts_.card, controls_, s);
      return true;
    case kShowPhaseCheck: toggle(s.showPhase); RedrawSplPlot(); return true;
    case kSavedIrCheck: toggle(s.savedIrOn); return true;
    case kF3dbEdit: s.f3dbText = ReadEdit(id); return true;
    case kQEdit: s.qText = ReadEdit(id); return true;
    case kSlopeEdit: s.slopeText = ReadEdit(id); return true;
    case kMatchedFilterCheck: toggle(s.matchedFilterOn); RedrawSplPlot(); return true;
    case kUseCalibrationCheck: toggle(s.useCalibration); return true;
    case kCreateCalibrationButton:
      if (onOpenCalibration) onOpenCalibration();
      return true;
    // The sign alternates between 1 and -1.
    case kInvertInCheck: s.inSign = s.inSign < 0 ? 1 : -1; ShowSetting(id); return true;
    case kInvertRefCheck: s.refSign = s.refSign < 0 ? 1 : -1; ShowSetting(id); return true;
    case kStimulusList: caret(s.stimulus); return true;
    case kSweepStartEdit: s.sweepStartText = ReadEdit(id); return true;
    case kSweepStopEdit: s.sweepStopText = ReadEdit(id); return true;
    case kSweepLengthEdit: s.sweepLengthText = ReadEdit(id); return true;
    case kSweepFadeInEdit: s.sweepFadeInText = ReadEdit(id); return true;
    case kSweepFadeOutEdit: s.sweepFadeOutText = ReadEdit(id); return true;
    case kTimingEdit: s.timingText = ReadEdit(id); return true;
    default: return false;
  }
}

void MlsDialogLogic::OnScroll(int id, ScrollCode code, int thumb) {
  if (id == kVolumeBar) {
    settings_.volume = Scrolled(settings_.volume, code, thumb, 0, kVolumeMax, kVolumeMax);
    controls_.SetScrollPosition(kVolumeBar, settings_.volume);
    SetVolumeLabel();
  } else if (id == kFftWindowBar) {
    settings_.fftWindowStart =
        Scrolled(settings_.fftWindowStart, code, thumb, 0, kFftWindowMax, kFftWindowEnd);
    controls_.SetScrollPosition(kFftWindowBar, settings_.fftWindowStart);
    SetFftWindowLabel();
    RedrawImpulsePlot();
  }
}

// At 50% the label reads -6.0dB. The 1e-7 keeps log10 finite at 0%, which reads -140.0dB.
void MlsDialogLogic::SetVolumeLabel() {
  char text[64];
  std::snprintf(text, sizeof text, "Output = %.1fdB (%d%%)",
                20.0 * std::log10(settings_.volume * 0.01 + 1e-7), settings_.volume);
  controls_.SetText(kVolumeLabel, text);
}

void MlsDialogLogic::SetFftWindowLabel() {
  char text[32];
  std::snprintf(text, sizeof text, "FFT Window = %d ", settings_.fftWindowStart);
  controls_.SetText(kFftWindowLabel, text);
}

void MlsDialogLogic::SetPreEmphasisLabel() {
  // Pre-emphasis is ON for any leading number above 0; an empty or non-numeric text is OFF.
  controls_.SetText(kPreEmphasisLabel, LeadingNumber(settings_.preEmphasisText) <= 0
                                           ? "Pre-emphasis OFF"
                                           : "Pre-emphasis ON");
}

void MlsDialogLogic::WindowsToSlot() {
  UpdateAnalysisWindows(settings_, stores_.windows);
  // The slot shows the first kFrequencyPoints values of the In window.
  stores_.curves.Slot(kWindowSlot).ShowValues(stores_.windows.in.span().first(kFrequencyPoints));
}

// Setting the time edit's text may come back as a kWindowTimeEdit command; the cleared flag makes
// TimeAction ignore it.
void MlsDialogLogic::WidthAction() {
  if (Frozen() || !widthTextEnabled_) return;
  settings_.windowWidthText = ReadEdit(kWindowWidthEdit);
  settings_.windowTimeText = WindowTimeText(settings_.windowWidthText, Rate());
  timeTextEnabled_ = false;
  controls_.SetText(kWindowTimeEdit, settings_.windowTimeText);
  timeTextEnabled_ = true;
  WindowsToSlot();
  RedrawImpulsePlot();
}

// The mirror of WidthAction: the width is derived from the time, and the width edit's echo is
// blocked.
void MlsDialogLogic::TimeAction() {
  if (Frozen() || !timeTextEnabled_) return;
  settings_.windowTimeText = ReadEdit(kWindowTimeEdit);
  settings_.windowWidthText = WindowWidthText(settings_.windowTimeText, Rate());
  widthTextEnabled_ = false;
  controls_.SetText(kWindowWidthEdit, settings_.windowWidthText);
  widthTextEnabled_ = true;
  WindowsToSlot();
  RedrawImpulsePlot();
}

// onBusy is told only about changes of state.
void MlsDialogLogic::Busy(bool on) {
  if (on == busy_) return;
  busy_ = on;
  if (onBusy) onBusy(on);
}

MeasurementPlace MlsDialogLogic::PlaceNow() const {
  // While the sequence runs it holds the place; otherwise the station says where the
  // turntables stand (an unknown place stores the curve in the slots only).
  if (Frozen() || !parts_.place)
    return MeasurementPlace::At(sequence_.horizontal, sequence_.vertical,
                                parts_.display.angleStep);
  return parts_.place();
}

// When Frozen(), the engine is told to store each completed recording at once.
void MlsDialogLogic::Run() {
  // While the sequence runs every completed recording is stored at once.
  engine_.Begin(PlaceNow(), Frozen());
}

void MlsDialogLogic::OnRunStarted(const std::string& caption) {
  if (onCaption) onCaption(caption);
}

// An import sets the rate and length indexes, so both lists are shown again.
void MlsDialogLogic::OnRecordingImported() {
  ShowSetting(kRateList);
  ShowSetting(kMlsLengthList);
}

void MlsDialogLogic::OnResponsesRecovered(const LevelPeaks& levels) {
  DrawLevelMeter(parts_.plots.levelMeter, levels.ref / kMeterDivisor, levels.in / kMeterDivisor);
  RedrawImpulsePlot();
}

void MlsDialogLogic::OnBusy(bool busy) { Busy(busy); }

// Returns the engine's result for the current place.
bool MlsDialogLogic::ComputeAndStore() { return engine_.ComputeAndPublish(PlaceNow()); }

// Both parts can appear, for example "Removed 0.125 ms, Balloon 0.250 ms". The Removed part needs
// both peaks to be non-zero.
void MlsDialogLogic::SetTimingLabel() {
  // What the last curve took out, and the one reference the balloon's points share.
  std::string text;
  char part[64];
  if (parts_.results.peaks.refPeak != 0 && parts_.results.peaks.inPeak != 0) {
    std::snprintf(part, sizeof part, "Removed %.3f ms", parts_.results.timingMs);
    text = part;
  }
  if (stores_.balloonTiming.ms) {
    std::snprintf(part, sizeof part, "%sBalloon %.3f ms", text.empty() ? "" : ", ", *stores_.balloonTiming.ms);
    text += part;
  }
  controls_.SetText(kTimingLabel, text.empty() ? "Balloon: not yet measured" : text);
}

// The read-outs go to the SPL plot at x 500 and 650; the trailing spaces cover longer earlier
// text.
void MlsDialogLogic::OnPointMeasured(const MeasuredPoint& point) {
  SetTimingLabel();
  RedrawSplPlot();
  Canvas& canvas = parts_.plots.splPlot.canvas;
  const MeasurementPlace& place = point.place;
  char text[80];
  if (!place.known) {
    canvas.Text(500, 2, kOffGridMessage, kSmallOpaque);
    return;
  }
  std::snprintf(text, sizeof text, "V-Angle %d, H-Angle %d       ", place.vertical,
                place.horizontal);
  canvas.Text(500, 2, text, kSmallOpaque);
  const GridIndex grid = place.Grid();
  std::snprintf(text, sizeof text, "[%d][%d]    ", grid.v, grid.h);
  canvas.Text(650, 2, text, kSmallOpaque);
}

// The new pair is tested before the settings change, and a refused pair puts the list back.
void MlsDialogLogic::AxisChange(int id) {
  const int index = controls_.GetListSelection(id);
  if (index < 0) return;
  int from = settings_.fromIndex, to = settings_.toIndex;
  (id == kFromList ? from : to) = index;
  if (!FrequencyAxisLimits(from, to)) {
    parts_.messages.Show(kAxisRefusedMessage, kMlsCaption, MessageIcon::kWarning);
    ShowSetting(id);
    return;
  }
  settings_.fromIndex = from;
  settings_.toIndex = to;
  parts_.axis.Compute(from, to);
  // Curves computed on the old axis are cleared and the plot and scale are drawn again.
  ClearSplCurves(stores_, settings_);
  RedrawSplPlot();
  DrawFrequencyScale(parts_.plots.frequencyScale, settings_);
  // The last responses are shown again on the new axis (and stored again).
  ComputeAndStore();
}

// The dB scale is redrawn here only when it follows the curves; otherwise it stays fixed at 110
// dB.
void MlsDialogLogic::RedrawSplPlot(bool background) {
  DrawSplPlot(parts_.plots.splPlot, background, stores_, settings_, sequence_,
              parts_.display.selectedPoint);
  if (settings_.splAxisFollows) DrawDbScale(parts_.plots.dbScale, &settings_, &stores_);
}

void MlsDialogLogic::RedrawImpulsePlot() {
  DrawImpulsePlot(parts_.plots.impulsePlot, stores_, settings_);
}

// The meter uses the level peaks kept in the process-wide results, so it survives reopening the
// dialog.
void MlsDialogLogic::Paint() {
  const MeasurementResults& results = parts_.results;
  DrawLevelMeter(parts_.plots.levelMeter, results.levels.ref / kMeterDivisor,
                 results.levels.in / kMeterDivisor);
  RedrawImpulsePlot();
  DrawTimeScale(parts_.plots.timeScale, settings_);
  RedrawSplPlot();
  DrawDbScale(parts_.plots.dbScale, &settings_, &stores_);
  DrawFrequencyScale(parts_.plots.frequencyScale, settings_);
}

}  // namespace balloon
