#pragma once
// The modal calibration dialog "Calibration File Data" ("EnterCreateCalibration"), opened by
// the measurement dialog's "Create" button. A thin shell: its controls are named by their
// numbers and every operator action goes to CalibrationDialogLogic, which writes the
// Station's calibration curve and the SPL plot's slots 25 and 26.

#include <QDialog>
#include <functional>

#include "app/Station.h"
#include "filters/CalibrationDialogLogic.h"
#include "platform/QtControls.h"

namespace balloon {

class CalibrationDialog : public QDialog {
  Q_OBJECT

 public:
  /// Builds the dialog over the Station's calibration settings, curve and slots; message
  /// boxes and file choosers go through the Station's outside world. `redrawSplPlot` is
  /// called whenever slots 25 and 26 change (may be empty). Open it with exec().
  CalibrationDialog(Station& station, std::function<void()> redrawSplPlot,
                    QWidget* owner = nullptr);

 private:
  void Command(int id);

  QtControls controls_;
  CalibrationDialogLogic logic_;
};

}  // namespace balloon
