#pragma once
// The modeless measurement dialog "MLS Measurement": its controls, named by their numbers,
// grouped as "MLS Signal Generator", "SPL Frequency Scale [Double-Click]", "Audio Devices",
// "Optional Matched Filter" and "Calibration File", and its six plot areas. A thin shell:
// every operator action goes to MlsDialogLogic. While it is open the Station points at
// its logic, so the automated sequence can press "Run MLS".

#include <QWidget>
#include <QFont>
#include <memory>
#include <utility>
#include <vector>

#include "app/Station.h"
#include "mls/MlsDialogLogic.h"
#include "platform/QtControls.h"


namespace balloon {

class PlotAreaWidget;

class MlsDialog : public QWidget {
  Q_OBJECT

 public:
  /// Builds the dialog over the Station's stores and settings, measuring with the Station's
  /// sound card (none: a run reports that there is no sound card); a window of its own,
  /// owned by `owner`. It deletes itself when closed. Call Start after construction to show
  /// the settings and draw the plots.
  MlsDialog(Station& station, QWidget* owner = nullptr);
  ~MlsDialog() override;

  /// "Measurements": brings the open dialog of `owner` to the front, or opens a new one.
  static MlsDialog* OpenOrRaise(Station& station, QWidget* owner);

  /// Closes every open measurement dialog of `owner` without asking (the program ends;
  /// the operator has been asked already).
  static void CloseAll(QWidget* owner);

  /// Shows the settings, lists the devices, draws all six plot areas.
  void Start();

  /// The logic while the dialog is open (null once it has been closed).
  MlsDialogLogic* Logic() { return logic_.get(); }
  QtControls& ControlsOf() { return controls_; }
  /// The plot area of a control number (10000, 10017 to 10020, 20028), or nullptr.
  PlotAreaWidget* PlotArea(int id) const;
  /// The dialog is drawn as 1302 × 752 and shown at this scale: every control, text and
  /// plot, so it fits the room it gets (the window keeps that shape as it is resized).
  double Scale() const { return scale_; }
  /// Shows the dialog at `scale` (its window becomes that much of 1302 × 752).
  void ShowAtScale(double scale);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Command(int id, CommandNotice notice = CommandNotice::kChanged);
  void Scroll(int id, ScrollCode code, int thumb);
  void Shutdown();
  void BuildControls();
  void Rescale(double scale);
  MlsDialogParts PartsOf(SoundCard& card);

  Station& station_;
  std::unique_ptr<SoundCard> noCard_;  // stands in when the Station has no sound card
  QtControls controls_;
  PlotAreaWidget* meter_;
  PlotAreaWidget* impulse_;
  PlotAreaWidget* timeScale_;
  PlotAreaWidget* spl_;
  PlotAreaWidget* dbScale_;
  PlotAreaWidget* frequencyScale_;
  std::unique_ptr<MlsDialogLogic> logic_;
  std::vector<std::pair<QWidget*, QRect>> places_;  // the controls' places at scale 1
  QFont baseFont_;
  double scale_ = 1.0;
};

}  // namespace balloon
