#pragma once
// The behaviour of the print settings dialog ("EnterScales"), reached through its controls
// by number: the Qt dialog only forwards its events here.

#include "base/Controls.h"
#include "print/PrintSettings.h"

namespace balloon {

enum class DialogOutcome { kStayOpen, kOk, kCancel };

class PrintSettingsDialogLogic {
 public:
  /// `settings` and `controls` must outlive the logic.
  PrintSettingsDialogLogic(PrintSettings& settings, Controls& controls);

  /// Fills the dialog from the settings: printer texts, scale list, height radios, edits.
  /// UI thread.
  void Open();
  /// A control of the dialog was used (the scale list, a radio, OK or Cancel). UI thread.
  DialogOutcome OnCommand(int id);

 private:
  PrintSettings& settings_;
  Controls& controls_;
};

}  // namespace balloon
