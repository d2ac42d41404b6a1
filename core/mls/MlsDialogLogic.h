#pragma once
// The measurement dialog ("MLS Measurement") without its widgets: the measurement engine's
// view and controller. It shows the settings when it opens, reacts to every control, starts
// the engine's runs ("Run MLS") and its curves ("IR -> SPL"), and draws what the engine
// publishes - the level meter, the responses, each measured point - in its six plot areas,
// whoever started the run (the operator or the automated sequence). The Qt dialog forwards
// its events here. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Controls.h"
#include "base/FileChooser.h"
#include "base/OperatorMessages.h"
#include "base/SoundCard.h"
#include "base/Timers.h"
#include "engine/BalloonPointWriter.h"
#include "engine/MeasurementEngine.h"
#include "mls/AudioRun.h"
#include "mls/DialogPlots.h"
#include "mls/MeasurementResults.h"
#include "model/FrequencyAxis.h"
#include "model/Settings.h"
#include "model/Stores.h"

namespace balloon {

constexpr const char* kRateRefusedMessage = kEngineRateRefusedMessage;
constexpr const char* kRunInProgressMessage = kEngineRunInProgressMessage;
constexpr const char* kSettingLockedMessage =
    "The MLS length and sampling rate stay as they are while a balloon is being measured.";
constexpr const char* kStimulusLockedMessage =
    "The stimulus and the sweep's settings stay as they are while a balloon is being measured "
    "or a measurement runs.";
constexpr const char* kOffGridMessage =
    "Not on the grid: the curve is kept in the curve slots only.";
constexpr const char* kAxisRefusedMessage =
    "The From frequency must be below the To frequency.";

struct MlsDialogPlots {
  PlotArea levelMeter;
  PlotArea impulsePlot;
  PlotArea timeScale;
  PlotArea splPlot;
  PlotArea dbScale;
  PlotArea frequencyScale;
};

// Everything the dialog reads and writes; every reference must outlive the dialog.
struct MlsDialogParts {
  Controls& controls;
  MlsDialogPlots plots;
  OperatorMessages& messages;
  FileChooser& files;
  Timers& mainWindowTimers;
  SoundCard& card;
  MeasurementStores& stores;
  FrequencyAxis& axis;
  MlsSettings& settings;
  MeasurementResults& results;
  const MeasurementSequenceState& sequence;
  const DisplaySettings& display;
  /// The station's engine; null: the dialog measures with an engine of its own on `card`.
  MeasurementEngine* engine = nullptr;
  /// Where a run or "IR -> SPL" outside the sequence stores its point (the turntables'
  /// tracked angles); empty: the sequence record's angles.
  std::function<MeasurementPlace()> place = {};
};

// How a control reported: most commands react to any notice, the From and To lists only
// to a double-click.
enum class CommandNotice { kChanged, kDoubleClick };

class MlsDialogLogic : private MeasurementListener {
 public:
  /// Listens to the engine (its own one listens to the card). Call Initialise once the
  /// controls exist.
  explicit MlsDialogLogic(MlsDialogParts parts);
  /// Stops listening; an engine of its own releases any device a run still holds.
  ~MlsDialogLogic() override;
  MlsDialogLogic(const MlsDialogLogic&) = delete;
  MlsDialogLogic& operator=(const MlsDialogLogic&) = delete;

  /// Shows the settings in the controls, lists the audio devices, computes the windows.
  void Initialise();
  /// A button, check box, list or edit of the dialog; false when the number is not one of
  /// its commands. Frozen controls are ignored (and show their setting again) while the
  /// sequence runs.
  bool OnCommand(int id, CommandNotice notice = CommandNotice::kChanged);
  /// The volume (10006) or window-start (10021) bar moved; `thumb` for the thumb codes.
  void OnScroll(int id, ScrollCode code, int thumb);
  /// Redraws all six plot areas.
  void Paint();
  /// Redraws the SPL plot (with its grid when `background`), e.g. after new curves.
  void RedrawSplPlot(bool background = true);
  /// Redraws the impulse plot with its background.
  void RedrawImpulsePlot();

  /// Whether a run's devices are still open (both completions have not arrived yet).
  bool RunInProgress() const { return engine_.RunInProgress(); }
  /// The engine the dialog shows and controls.
  MeasurementEngine& Engine() { return engine_; }

  /// Wait cursor on (true) and off around the frequency response.
  std::function<void(bool)> onBusy;
  /// The dialog's caption changes (the sequence's description at each run).
  std::function<void(const std::string&)> onCaption;
  /// "Create" opens the calibration dialog, modal, owned by this dialog.
  std::function<void()> onOpenCalibration;

 private:
  bool Frozen() const { return sequence_.running != 0; }
  void ShowSetting(int id);
  int Order() const;
  int Rate() const;

  void Run();
  bool ComputeAndStore();
  MeasurementPlace PlaceNow() const;

  void OnRunStarted(const std::string& caption) override;
  void OnRecordingImported() override;
  void OnResponsesRecovered(const LevelPeaks& levels) override;
  void OnPointMeasured(const MeasuredPoint& point) override;
  void OnBusy(bool busy) override;
  void AxisChange(int id);
  void WidthAction();
  void TimeAction();
  void WindowsToSlot();
  std::string ReadEdit(int id);
  void SetVolumeLabel();
  void SetFftWindowLabel();
  void SetPreEmphasisLabel();
  void SetTimingLabel();
  void Busy(bool on);

  MlsDialogParts parts_;
  Controls& controls_;
  MeasurementStores& stores_;
  MlsSettings& settings_;
  const MeasurementSequenceState& sequence_;
  std::unique_ptr<MeasurementEngine> ownEngine_;
  std::unique_ptr<BalloonPointWriter> ownWriter_;  // with an engine of its own
  MeasurementEngine& engine_;
  // Keep the width and time edits from answering each other's updates.
  bool widthTextEnabled_ = true;
  bool timeTextEnabled_ = true;
  bool busy_ = false;
};

/// The time text of a window width: width × 1000 / rate as "%f", cut to 7 characters.
std::string WindowTimeText(std::string_view widthText, int rate);
/// The width text of a window time: trunc(time × rate / 1000) + 1 as "%d", cut to 7 characters.
std::string WindowWidthText(std::string_view timeText, int rate);

}  // namespace balloon
