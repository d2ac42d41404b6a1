#pragma once
// The calibration dialog ("Calibration File Data") without its widgets: it fills the
// controls when the dialog opens, keeps the five filter rows up to date as the operator
// edits them, and on "Show" turns the chain into the calibration curve and the two
// calibration curves of the measurement dialog's SPL plot. Modal, UI thread only.

#include <array>
#include <functional>
#include <span>

#include "base/Controls.h"
#include "base/StationNumbers.h"
#include "base/FileChooser.h"
#include "base/OperatorMessages.h"
#include "filters/CalibrationSettings.h"
#include "model/CurveSlots.h"
#include "model/FrequencyAxis.h"
#include "model/Stores.h"

namespace balloon {

static_assert(kFilterRowControls.size() == kFilterRows);

// Everything the dialog reads and writes; every reference must outlive the dialog.
struct CalibrationDialogParts {
  Controls& controls;
  OperatorMessages& messages;
  FileChooser& files;
  const FrequencyAxis& axis;
  CalibrationSettings& settings;
  std::span<LevelPhase> curve;  // the calibration curve, 750 records
  CurveSlot& levelSlot;  // curve slot 25
  CurveSlot& phaseSlot;  // curve slot 26
  std::function<void()> redrawSplPlot;  // may be empty when no SPL plot is open
};

class CalibrationDialogLogic {
 public:
  explicit CalibrationDialogLogic(CalibrationDialogParts parts);

  /// Fills the lists, edits and the check box from the kept settings.
  void Open();
  /// Handles a command from control `id`; returns true when the dialog is to close.
  bool OnCommand(int id);

  /// Computes the chain into the calibration curve and slots 25 and 26 and redraws the
  /// SPL plot; refuses odd-order Linkwitz rows with a message and changes nothing then.
  void Show();
  /// Saves the calibration curve to a target file the operator chooses.
  void Save();
  /// Loads a target file the operator chooses, then shows the curve (also when cancelled).
  void Load();
  /// Hides and zeroes slots 25 and 26; the calibration curve stays.
  void Clear();
  /// Toggles "Invert Response".
  void ToggleInvert();

 private:
  void ReadEdit(int id, float& field);
  void ShowCurveInSlots();
  void Redraw();

  CalibrationDialogParts parts_;
};

}  // namespace balloon
