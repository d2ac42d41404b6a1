#pragma once
// Printing the main window: the operator reaches command 103 with Ctrl+P or the window's
// context menu ("Print..."); this object answers it with the settings dialog, the print
// setup dialog and the printed page, and keeps the print settings for the whole run.

#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "base/OperatorMessages.h"
#include "platform/QtPrinting.h"
#include "print/PrintJob.h"
#include "print/PrintSettings.h"

namespace balloon {

class MainWindow;

class MainWindowPrinting : public QObject {
  Q_OBJECT

 public:
  /// Adds the print action to `window` and answers its command 103. UI thread.
  MainWindowPrinting(MainWindow& window, OperatorMessages& messages);

  /// Prints the main window (command 103).
  PrintOutcome Print();
  /// Copies the main window to the clipboard.
  void ScreenCopy();

  /// Prints the balloon report (view, legend in dB, file, frequency, view angles, date,
  /// measurement settings) on one page: into `pdfPath` when given; else, with no printer
  /// installed, into a PDF file the operator names (starting at `pdfFolder`); else on the
  /// printer chosen in the print dialog. Returns the PDF written, or an empty text for a
  /// printer; nothing when cancelled or failed (a failure is told).
  std::optional<std::string> PrintReport(const QString& pdfPath = {},
                                         const std::string& pdfFolder = {});

  PrintSettings& Settings() { return settings_; }
  QtPrinting& Host() { return host_; }

 private:
  bool EditSettings(PrintSettings& settings);

  MainWindow& window_;
  OperatorMessages& messages_;
  PrintSettings settings_;
  QtPrinting host_;
};

}  // namespace balloon
