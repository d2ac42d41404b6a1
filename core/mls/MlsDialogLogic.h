#pragma once
// The measurement dialog ("MLS Measurement") without its widgets: it shows the settings
// when it opens, reacts to every control, runs a measurement (play and record, or a stored
// recording), recovers the impulse responses, computes and stores the SPL curve, and draws
// its six plot areas. The Qt dialog forwards its events here; the automated sequence
// presses "Run MLS" through OnCommand. UI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Controls.h"
#include "base/FileChooser.h"
#include "base/OperatorMessages.h"
#include "base/SoundCard.h"
#include "base/Timers.h"
#include "mls/AudioRun.h"
#include "mls/DialogPlots.h"
#include "mls/MeasurementResults.h"
#include "model/FrequencyAxis.h"
#include "model/Settings.h"
#include "model/Stores.h"

namespace balloon {

constexpr const char* kRateRefusedMessage = "Allowed Sampling Rates Are 48kHz and 96kHz";
constexpr const char* kRunInProgressMessage =
    "A measurement is still running. Wait until it has finished.";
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
};

// How a control reported: most commands react to any notice, the From and To lists only
// to a double-click.
enum class CommandNotice { kChanged, kDoubleClick };

class MlsDialogLogic : public SoundCardListener {
 public:
  /// Becomes the sound card's listener. Call Initialise once the controls exist.
  explicit MlsDialogLogic(MlsDialogParts parts);
  /// Releases the capture copy and any device a run still holds; stops listening.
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

  /// The sound card finished playing. UI thread.
  void OnPlaybackDone() override;
  /// The sound card finished recording. UI thread.
  void OnRecordingDone(std::size_t bytesRecorded) override;

  /// Whether a run's devices are still open (both completions have not arrived yet).
  bool RunInProgress() const { return audio_.RunInProgress(); }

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
  void CompleteRun();
  bool ComputeAndStore();
  void AxisChange(int id);
  void WidthAction();
  void TimeAction();
  void WindowsToSlot();
  std::string ReadEdit(int id);
  void SetVolumeLabel();
  void SetFftWindowLabel();
  void SetPreEmphasisLabel();
  void Busy(bool on);

  MlsDialogParts parts_;
  Controls& controls_;
  MeasurementStores& stores_;
  MlsSettings& settings_;
  const MeasurementSequenceState& sequence_;
  AudioRun audio_;
  std::vector<std::uint8_t> captureCopy_;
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
