/*
 * Prints the main window and copies it to the clipboard through a QtPrinting host, and prints a
 * one-page balloon report with its own QPainter. The host gets two callbacks: one returns the
 * window's client image, and one opens the settings dialog on the settings kept here. The
 * constructor registers the print action and points the logic's onPrint at Print. PrintReport
 * picks a PDF file or a printer, then draws the title, a cut-out of the client image and the text
 * lines. Everything it needs comes from the window's station and logic at the moment of the call.
 */
#include "ui/MainWindowPrinting.h"

#include <QAction>
#include <QDateTime>
#include <QFont>
#include <QKeySequence>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <filesystem>

#include "app/MainWindowLayout.h"
#include "print/ReportPage.h"
#include "ui/MainWindow.h"
#include "ui/PrintSettingsDialog.h"

namespace balloon {

// The host's image callback asks the window for ClientImage on every call, so each print shows the
// client area as drawn at that moment.
MainWindowPrinting::MainWindowPrinting(MainWindow& window, OperatorMessages& messages)
    : QObject(&window),
      window_(window),
      messages_(messages),
      host_(
          &window, [&window] { return window.ClientImage(); },
          [this](PrintSettings& s) { return EditSettings(s); }) {
  // No control of the window sends command 103: a shortcut and a context-menu entry do.
  auto* print = new QAction("Print...", &window);
  print->setShortcut(QKeySequence::Print);
  // With a window shortcut, Ctrl+P works while the window or any of its children has focus.
  print->setShortcutContext(Qt::WindowShortcut);
  // The action does not call Print itself. It sends command 103 to the logic, so Ctrl+P and the
  // menu entry take the same path as the command would.
  connect(print, &QAction::triggered, &window, [&window] { window.Logic().OnCommand(cmd::kPrint); });
  window.addAction(print);
  // ActionsContextMenu turns the window's actions, including this one, into its right-click menu.
  window.setContextMenuPolicy(Qt::ActionsContextMenu);
  window.Logic().onPrint = [this] { Print(); };
}

PrintOutcome MainWindowPrinting::Print() { return PrintMainWindow(settings_, host_, messages_); }

void MainWindowPrinting::ScreenCopy() { CopyScreen(host_, messages_); }

std::optional<std::string> MainWindowPrinting::PrintReport(const QString& pdfPath,
                                                          const std::string& pdfFolder) {
  Station& station = window_.StationOf();
  std::string balloonPath = window_.Logic().BalloonFiles().Path();
  // A path ending in '/' names a folder and not a balloon file, so it counts as no file. The PDF
  // name then falls back to "balloon".
  if (!balloonPath.empty() && balloonPath.back() == '/') balloonPath.clear();
  const std::string date =
      QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm").toStdString();
  const ReportText text = BuildReportText(
      {balloonPath, date, station.display, station.mls, station.axis, station.views.maxRadius});
  // Only the report's picture rectangle of the client image is copied, not the whole window.
  const PageRect area = kReportPictureArea;
  const QImage picture = window_.ClientImage().copy(
      QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));

  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(text.title));
  QString pdf = pdfPath;
  // The operator is asked for a file name only when the caller gave no PDF path and no printer is
  // installed.
  if (pdf.isEmpty() && QPrinterInfo::availablePrinters().isEmpty()) {
    // No printer installed: the page goes into a PDF file.
    const std::string stem =
        balloonPath.empty() ? "balloon" : std::filesystem::path(balloonPath).stem().string();
    std::string start = pdfFolder;
    // For example, folder "out" and balloon "/data/hall.bal" give the suggested name "out/hall
    // report.pdf".
    if (!start.empty() && start.back() != '/') start += '/';
    const auto chosen = station.outside.files.ChooseSave(
        {"Print Report to PDF", "PDF Files (*.pdf)", "pdf", start + stem + " report.pdf"});
    // A cancelled or empty choice ends the call before any page is started.
    if (!chosen || chosen->empty()) return std::nullopt;
    pdf = QString::fromStdString(*chosen);
  }
  if (!pdf.isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
  } else {
    QPrintDialog dialog(&printer, &window_);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    // With the print dialog, pdf stays empty. A file chosen there through PrintToFile is still
    // reported as an empty text.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  }

  QPainter painter;
  if (!painter.begin(&printer)) {
    messages_.Show("Unable To Start Print Job", "Test", MessageIcon::kWarning);
    return std::nullopt;
  }
  // The layout is computed in the printer's device pixels, which at HighResolution are much finer
  // than screen pixels.
  const ReportLayout layout = LayOutReport({printer.width(), printer.height()}, picture.width(),
                                           picture.height(), int(text.lines.size()));
  QFont title("DejaVu Sans");
  // With textHeight 40, the title is 60 px, the body 32 px and the line pitch 48 px. The max(1)
  // keeps the pixel size positive when textHeight is very small.
  title.setPixelSize(std::max(1, layout.textHeight * 3 / 2));
  title.setBold(true);
  painter.setFont(title);
  const PageRect& t = layout.title;
  painter.drawText(QRect(t.left, t.top, t.right - t.left, t.bottom - t.top),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(text.title));
  const PageRect& p = layout.picture;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), picture);
  QFont body("DejaVu Sans");
  body.setPixelSize(std::max(1, layout.textHeight * 4 / 5));
  painter.setFont(body);
  int y = layout.caption.top;
  for (const std::string& line : text.lines) {
    painter.drawText(QRect(layout.caption.left, y, layout.caption.right - layout.caption.left,
                           layout.textHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(line));
    y += layout.textHeight * 6 / 5;
  }
  if (!painter.end()) {
    messages_.Show("Error Closing Print Job", "Test", MessageIcon::kWarning);
    return std::nullopt;
  }
  return pdf.toStdString();
}

// The dialog edits the settings in place. The result tells the host whether the operator accepted.
bool MainWindowPrinting::EditSettings(PrintSettings& settings) {
  PrintSettingsDialog dialog(settings, &window_);
  dialog.onScreenCopy = [this] { ScreenCopy(); };
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace balloon
