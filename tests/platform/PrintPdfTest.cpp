// Printing through Qt's printer onto a PDF file, checked by rendering the PDF back.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include "platform/QtPrinting.h"
#include "print/PrintJob.h"
#include "support/Doubles.h"
#include "support/TempDir.h"

namespace balloon {
namespace {

// A page of 8 × 11 inches at 600 dots per inch: 4,800 × 6,600 device units.
void UseLetterlikePage(QPrinter& printer) {
  printer.setResolution(600);
  printer.setPageSize(QPageSize(QSizeF(8, 11), QPageSize::Inch, "8x11"));
  printer.setFullPage(true);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

// The bounding box of the non-white pixels of an image: left, top, right, bottom (exclusive).
QRect InkBox(const QImage& image) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() > 200 && c.blue() > 200) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x + 1);
      bottom = std::max(bottom, y + 1);
    }
  }
  return QRect(QPoint(left, top), QPoint(right, bottom));  // corners, not a Qt size
}

class PrintPdfTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::RecordingMessages messages;
  QImage client{121, 79, QImage::Format_RGB32};
  QtPrinting host{nullptr, [this] { return client; }, [](PrintSettings&) { return true; }};

  void SetUp() override { client.fill(Qt::red); }

  // Renders page 1 of `pdf` at 60 dpi: one pixel is ten device units of the printer.
  QImage Render(const QString& pdf) {
    const QString prefix = QString::fromStdString(dir.File("page"));
    QProcess render;
    render.start("pdftoppm", {"-r", "60", "-singlefile", pdf, prefix});
    if (!render.waitForFinished(60000) || render.exitCode() != 0) return {};
    return QImage(prefix + ".ppm");
  }
};

TEST_F(PrintPdfTest, CaptureCoversThePageRectangleOfTheSettings) {
  if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) GTEST_SKIP() << "pdftoppm missing";
  struct Case {
    int scale, full;
    QRect expected;  // in 60-dpi pixels, corners as InkBox gives them
  };
  const Case cases[] = {
      {80, 0, QRect(QPoint(30, 40), QPoint(414, 304))},   // (300, 400)-(4140, 3040)
      {100, 1, QRect(QPoint(40, 40), QPoint(480, 660))},  // (400, 400)-(5200, 7000), cut by the page
  };
  for (const Case& c : cases) {
    const QString pdf = QString::fromStdString(dir.File("print" + std::to_string(c.scale) + ".pdf"));
    UseLetterlikePage(host.Printer());
    host.PrintToPdfFile(pdf);
    PrintSettings settings;
    settings.scalePercent = c.scale;
    settings.fullHeight = c.full;
    ASSERT_EQ(PrintMainWindow(settings, host, messages), PrintOutcome::kPrinted);
    ASSERT_EQ(host.Printer().width(), 4800);
    ASSERT_EQ(host.Printer().height(), 6600);
    EXPECT_EQ(host.Printer().docName().toStdString(), "Quorvella");

    const QImage page = Render(pdf);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), QSize(480, 660));
    const QRect ink = InkBox(page);
    // One pixel of slack for the edges' anti-aliasing.
    EXPECT_NEAR(ink.left(), c.expected.left(), 1) << c.scale;
    EXPECT_NEAR(ink.top(), c.expected.top(), 1) << c.scale;
    EXPECT_NEAR(ink.right(), c.expected.right(), 1) << c.scale;
    EXPECT_NEAR(ink.bottom(), c.expected.bottom(), 1) << c.scale;
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PrintPdfTest, UnwritablePdfIsUnableToStartThePrintJob) {
  host.PrintToPdfFile(QString::fromStdString(dir.File("missing/folder/out.pdf")));
  PrintSettings settings;
  EXPECT_EQ(PrintMainWindow(settings, host, messages), PrintOutcome::kStartFailed);
  ASSERT_EQ(messages.Texts(), std::vector<std::string>{"Unable To Start Print Job"});
}

TEST_F(PrintPdfTest, EmptyClientAreaIsNotCaptured) {
  client = QImage();
  PrintSettings settings;
  EXPECT_EQ(PrintMainWindow(settings, host, messages), PrintOutcome::kNotCaptured);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Screen NOT captured"});
}

}  // namespace
}  // namespace balloon
