#pragma once
// The print settings dialog ("EnterScales"): scale list, full or half height, left and top
// offsets and the colour count, with the default printer shown. Its controls are named by
// their numbers; a right click on the dialog copies the main window to the clipboard.

#include <QDialog>
#include <functional>

#include "platform/QtControls.h"
#include "print/PrintSettingsDialogLogic.h"

namespace balloon {

class PrintSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  /// Edits `settings`, which must outlive the dialog.
  PrintSettingsDialog(PrintSettings& settings, QWidget* parent = nullptr);

  /// Called when the right mouse button is pressed on the dialog.
  std::function<void()> onScreenCopy;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void Command(int id);

  QtControls controls_;
  PrintSettingsDialogLogic logic_;
};

}  // namespace balloon
