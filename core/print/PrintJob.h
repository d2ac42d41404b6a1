#pragma once
// Printing the main window (command 103) and copying it to the clipboard.

#include "base/OperatorMessages.h"
#include "print/PrintHost.h"
#include "print/PrintSettings.h"

namespace balloon {

enum class PrintOutcome {
  kPrinted,
  kCancelled,        // in the settings dialog or the print setup dialog; no message
  kNotCaptured,      // "Screen NOT captured"
  kStartFailed,      // "Unable To Start Print Job"
  kFinishFailed,     // "Error Closing Print Job"
};

/// Reads the default printer and the colour count into `settings`, asks for the settings,
/// captures the window, asks for a printer and prints the capture on one page. Every
/// failure is told to the operator; the capture is always released. UI thread.
PrintOutcome PrintMainWindow(PrintSettings& settings, PrintHost& host, OperatorMessages& messages);

/// Copies the client area (without its bottom 40 rows) to the clipboard and says "Screen
/// Copied"; a beep when the image cannot be made. UI thread.
void CopyScreen(PrintHost& host, OperatorMessages& messages);

}  // namespace balloon
