#pragma once
// Printing and the clipboard over Qt: the default printer through QPrinterInfo, the print
// setup dialog (QPrintDialog, which also offers printing to a PDF file), the capture
// stretched onto a QPrinter page, and the clipboard image.

#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>
#include <memory>

#include "print/PrintHost.h"

class QPrinter;
class QWidget;

namespace balloon {

class QtPrinting : public PrintHost {
 public:
  /// `owner` owns the print dialog; `clientImage` returns the main window's client area,
  /// fully painted; `editSettings` shows the settings dialog (false on Cancel).
  QtPrinting(QWidget* owner, std::function<QImage()> clientImage,
             std::function<bool(PrintSettings&)> editSettings);
  ~QtPrinting() override;

  PrinterIdentity DefaultPrinter() override;
  int ScreenBitsPerPixel() override;
  bool EditSettings(PrintSettings& settings) override;
  void UpdateWindow() override;
  bool CaptureClientArea() override;
  std::optional<PageSize> ChoosePrinter() override;
  bool StartDocument(std::string_view name) override;
  void DrawCapture(const PageRect& rect) override;
  bool FinishDocument() override;
  void Release() override;
  bool CopyToClipboard(int rowsLeftOut) override;

  /// Prints into this PDF file without showing the print setup dialog (empty: ask again).
  void PrintToPdfFile(const QString& path) { pdfPath_ = path; }
  /// The printer every print goes to; kept for the run so the operator's choice stays.
  QPrinter& Printer();

 private:
  QWidget* owner_;
  std::function<QImage()> clientImage_;
  std::function<bool(PrintSettings&)> editSettings_;
  std::unique_ptr<QPrinter> printer_;
  QPainter painter_;
  QImage capture_;
  QString pdfPath_;
};

}  // namespace balloon
