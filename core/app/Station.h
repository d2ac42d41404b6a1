#pragma once
// The Station owns everything the program keeps for its whole life: the measurement
// stores, the frequency axis, the settings and the sequence record, and it knows the
// interfaces through which the core reaches the outside. There are no globals: tests
// build as many Stations as they like.

#include <functional>
#include <memory>
#include <string>

#include "app/StatusPanel.h"
#include "base/Canvas.h"
#include "base/FileChooser.h"
#include "base/OperatorMessages.h"
#include "base/SerialPort.h"
#include "base/SoundCard.h"
#include "base/Timers.h"
#include "display/BalloonViews.h"
#include "filters/CalibrationSettings.h"
#include "engine/BalloonPointWriter.h"
#include "engine/DistortionPointWriter.h"
#include "engine/MeasurementEngine.h"
#include "mls/MeasurementResults.h"
#include "model/FrequencyAxis.h"
#include "model/Settings.h"
#include "model/Preferences.h"
#include "model/Stores.h"
#include "sequence/MeasurementSequence.h"
#include "turntable/Turntables.h"

namespace balloon {

class MlsDialogLogic;

// The outside world as the core sees it. Every reference must outlive the Station.
struct Outside {
  OperatorMessages& messages;
  FileChooser& files;
  Timers& timers;
  Clock& clock;
  SerialPortOpener& serialPorts;
};

class Station {
 public:
  /// Builds the stores (about 95 MB; throws std::bad_alloc when memory is short) and
  /// computes the frequency axis from the built-in From/To selection. `startupDirectory`
  /// is where "Motor_Test.pre" lives.
  Station(Outside outside, std::string startupDirectory);

  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  Outside outside;
  const std::string startupDirectory;

  MeasurementStores stores;
  FrequencyAxis axis;
  DisplaySettings display;
  MeasurementSequenceState sequence;
  MlsSettings mls;
  CalibrationSettings calibration;  // the calibration dialog's rows and invert flag
  BalloonViews views;  // the balloon views' shape, screen, marker and repair grids
  Turntables turntables;  // both turntable links and their moves

  // The measurement side: what the last measurement left, the engine that makes every
  // measurement (its sound card: engine.SetSoundCard), the writer that puts each published
  // point into the balloon matrix and counts the unsaved ones, and the open dialog's logic
  // (null while the dialog is closed). All of them outlive the dialog.
  MeasurementResults measurement;
  MeasurementEngine engine;
  BalloonPointWriter pointWriter;
  /// The distortion of the points measured with a sweep, saved beside the balloon file.
  DistortionPointWriter distortionWriter;
  MlsDialogLogic* mlsDialog = nullptr;
  /// How long the automated sequence dwells at each stop ("fast sequence" off by default).
  SequenceOptions sequenceOptions;
  /// The operator has confirmed turning the loudspeaker by hand to H, V (tenths of a
  /// degree). The simulated station's operator does what was asked: its virtual
  /// turntables turn there. Null on real hardware, where the operator's hands did it.
  std::function<void(int horizontalTenths, int verticalTenths)> turnedByHand;

  /// Where a measurement made now would be stored: the sequence's stop while it runs,
  /// otherwise the turntables' tracked angles when they are known and on the grid
  /// (else an unknown place: the curve goes to the slots only).
  MeasurementPlace PlaceNow() const;

  /// Where the preferences file and the autosave live when not in the start-up folder
  /// (model/StationPaths.h finds them); set before the main window is made. Empty: the
  /// start-up folder.
  std::string preferencesFile;
  std::string autosaveFolder;

  /// Shows the status panel on `window` (the main window's client area): the turntables'
  /// events go to it from now on, and the sequence's owner hands it the sequence's events.
  StatusPanel& ShowPanelOn(Canvas& window);

  /// The full path of the preferences file.
  std::string PreferencesPath() const;
  /// The folder of the autosave.
  std::string AutosaveFolder() const {
    return autosaveFolder.empty() ? startupDirectory : autosaveFolder;
  }

 private:
  std::unique_ptr<StatusPanel> panel_;
};

}  // namespace balloon
