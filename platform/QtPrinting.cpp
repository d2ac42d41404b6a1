/*
 * Carries out the print host's steps with Qt. ChoosePrinter sets up the one long-lived QPrinter,
 * StartDocument opens a painter on it, and DrawCapture stretches the image taken by
 * CaptureClientArea onto the page. FinishDocument or Release then ends the painter. The capture
 * and painter persist between calls, so CaptureClientArea comes before DrawCapture, and
 * StartDocument comes before drawing or finishing. CopyToClipboard stands apart from this sequence
 * and fetches a fresh image.
 */
#include "platform/QtPrinting.h"

#include <QApplication>
#include <QClipboard>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QWidget>
#include <climits>

namespace balloon {

QtPrinting::QtPrinting(QWidget* owner, std::function<QImage()> clientImage,
                       std::function<bool(PrintSettings&)> editSettings)
    : owner_(owner), clientImage_(std::move(clientImage)), editSettings_(std::move(editSettings)) {}

QtPrinting::~QtPrinting() {
  // The painter may still be open if printing stopped between StartDocument and FinishDocument.
  if (painter_.isActive()) painter_.end();
}

QPrinter& QtPrinting::Printer() {
  // The printer is created on first use at high resolution and then reused, so choices made in the
  // dialog carry over to later prints.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

PrinterIdentity QtPrinting::DefaultPrinter() {
  // Printers are known by name, make and model, and location here; these stand in for the
  // name, driver and port the dialog shows.
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  // No default printer gives an empty identity.
  if (info.isNull()) return {};
  return {info.printerName().toStdString(), info.makeAndModel().toStdString(),
          info.location().toStdString()};
}

int QtPrinting::ScreenBitsPerPixel() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, 32 bits per pixel is assumed.
  return screen ? screen->depth() : 32;
}

bool QtPrinting::EditSettings(PrintSettings& settings) {
  // Without a dialog, printing goes on with the current settings.
  return editSettings_ ? editSettings_(settings) : true;
}

void QtPrinting::UpdateWindow() {
  if (owner_) owner_->repaint();
}

bool QtPrinting::CaptureClientArea() {
  capture_ = clientImage_ ? clientImage_() : QImage();
  // A missing image source or an empty image counts as a failed capture.
  return !capture_.isNull() && capture_.width() > 0 && capture_.height() > 0;
}

std::optional<PageSize> QtPrinting::ChoosePrinter() {
  QPrinter& printer = Printer();
  printer.setCopyCount(1);
  // Each print starts from one copy of page 1, whatever the last dialog left.
  printer.setFromTo(1, 1);
  if (!pdfPath_.isEmpty()) {
    // With a PDF path set, output goes straight to that file and no dialog appears.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath_);
  } else {
    QPrintDialog dialog(&printer, owner_);
    // One page, no selection; printing to a file stays offered, so a station without a
    // printer can still print to PDF.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, 1);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  }
  // The size is in the printer's device pixels, at its high resolution.
  return PageSize{printer.width(), printer.height()};
}

bool QtPrinting::StartDocument(std::string_view name) {
  QPrinter& printer = Printer();
  printer.setDocName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  // Returns false when the painter cannot open on the printer.
  return painter_.begin(&printer);
}

void QtPrinting::DrawCapture(const PageRect& rect) {
  if (!painter_.isActive()) return;
  const qint64 width = qint64{rect.right} - rect.left;
  const qint64 height = qint64{rect.bottom} - rect.top;
  // Extents are computed in 64 bits so that a span between extreme ints cannot overflow. An empty,
  // inverted or oversized rectangle draws nothing; for example, left 100 and right 2100 give a
  // width of 2000.
  if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) return;
  painter_.setRenderHint(QPainter::SmoothPixmapTransform);
  painter_.drawImage(QRect(rect.left, rect.top, int(width), int(height)), capture_);
}

bool QtPrinting::FinishDocument() { return painter_.end(); }

void QtPrinting::Release() {
  if (painter_.isActive()) painter_.end();
  // The captured image is dropped along with the painter.
  capture_ = QImage();
}

bool QtPrinting::CopyToClipboard(int rowsLeftOut) {
  const QImage client = clientImage_ ? clientImage_() : QImage();
  // Bottom rows are left out of the copy: a client area 600 rows high with 20 left out copies rows
  // 0 to 579.
  const int height = client.height() - rowsLeftOut;
  if (client.isNull() || client.width() <= 0 || height <= 0) return false;
  const QImage copy = client.copy(0, 0, client.width(), height);
  if (copy.isNull()) return false;
  QGuiApplication::clipboard()->setImage(copy);
  return true;
}

}  // namespace balloon
