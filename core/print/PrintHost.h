#pragma once
// What printing needs from the window system: the default printer, the settings dialog, a
// capture of the main window's client area, the print setup dialog, a page to stretch the
// capture onto, and the clipboard. Called on the UI thread only.

#include <optional>
#include <string_view>

#include "print/PageLayout.h"
#include "print/PrintSettings.h"

namespace balloon {

class PrintHost {
 public:
  virtual ~PrintHost() = default;

  /// The default printer's name, driver and port; empty texts for what is unknown.
  virtual PrinterIdentity DefaultPrinter() = 0;
  /// The screen's bits per pixel (colour planes × bits per plane).
  virtual int ScreenBitsPerPixel() = 0;
  /// Shows the print settings dialog on `settings`; false when the operator cancels.
  virtual bool EditSettings(PrintSettings& settings) = 0;
  /// Makes sure the main window is fully painted.
  virtual void UpdateWindow() = 0;
  /// Captures the main window's client area; false when no capture could be made.
  virtual bool CaptureClientArea() = 0;
  /// The print setup dialog: the chosen page's size in device units, nullopt on Cancel.
  virtual std::optional<PageSize> ChoosePrinter() = 0;
  /// Starts the document `name` and its one page; false when the job cannot start.
  virtual bool StartDocument(std::string_view name) = 0;
  /// Stretches the whole capture onto `rect` of the page.
  virtual void DrawCapture(const PageRect& rect) = 0;
  /// Ends the page and the document; false when the platform reports a failure.
  virtual bool FinishDocument() = 0;
  /// Frees the capture and lets go of the printer.
  virtual void Release() = 0;
  /// Puts the client area without its bottom `rowsLeftOut` rows on the clipboard as an
  /// image; false when the image cannot be made (the clipboard is then unchanged).
  virtual bool CopyToClipboard(int rowsLeftOut) = 0;
};

}  // namespace balloon
