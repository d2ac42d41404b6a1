/*
 * Runs the print command as one fixed sequence over a PrintHost: put the printer and colour texts
 * into the settings, show the settings dialog, capture the window, choose a printer, then start,
 * draw and finish one page. Failures are warned through OperatorMessages under the print caption,
 * and Release is called on every path after a successful capture.
 */
#include "print/PrintJob.h"

#include "print/PageLayout.h"

namespace balloon {

namespace {

void Warn(OperatorMessages& messages, const char* text) {
  messages.Show(text, kPrintCaption, MessageIcon::kWarning);
}

PrintOutcome PrintCapture(const PrintSettings& settings, PageSize page, PrintHost& host) {
  const PageRect rect = PageRectangle(settings, page);
  // Returns before drawing when the document cannot start; DrawCapture itself reports no failure.
  if (!host.StartDocument(kPrintDocumentName)) return PrintOutcome::kStartFailed;
  host.DrawCapture(rect);
  if (!host.FinishDocument()) return PrintOutcome::kFinishFailed;
  return PrintOutcome::kPrinted;
}

}  // namespace

PrintOutcome PrintMainWindow(PrintSettings& settings, PrintHost& host,
                             OperatorMessages& messages) {
  const PrinterIdentity printer = host.DefaultPrinter();
  // The name is always replaced, even by an empty one.
  settings.printer.name = printer.name;
  // A printer entry without a driver or port leaves the previous one shown.
  if (!printer.driver.empty()) settings.printer.driver = printer.driver;
  if (!printer.port.empty()) settings.printer.port = printer.port;
  settings.colourCountText = ColourCountText(host.ScreenBitsPerPixel());

  if (!host.EditSettings(settings)) return PrintOutcome::kCancelled;
  host.UpdateWindow();
  if (!host.CaptureClientArea()) {
    Warn(messages, kScreenNotCaptured);
    return PrintOutcome::kNotCaptured;
  }
  const std::optional<PageSize> page = host.ChoosePrinter();
  if (!page) {
    host.Release();
    return PrintOutcome::kCancelled;
  }
  host.UpdateWindow();
  const PrintOutcome outcome = PrintCapture(settings, *page, host);
  // Cancels and a failed capture returned earlier, so only the two job failures are warned about
  // here.
  if (outcome == PrintOutcome::kStartFailed) Warn(messages, kUnableToStartPrintJob);
  if (outcome == PrintOutcome::kFinishFailed) Warn(messages, kErrorClosingPrintJob);
  host.Release();
  return outcome;
}

void CopyScreen(PrintHost& host, OperatorMessages& messages) {
  if (!host.CopyToClipboard(kScreenCopyRowsLeftOut)) {
    messages.Beep(BeepKind::kDefault);
    return;
  }
  messages.Show(kScreenCopied, kPrintCaption, MessageIcon::kInformation);
}

}  // namespace balloon
