// The canvas of a window paints into the window's image at once and asks the window for a
// repaint: once per redraw, not once per cell.

#include "platform/QtCanvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <random>

namespace balloon {
namespace {

TEST(QtCanvas, AsksForOneRepaintPerRedrawUntilTheImageIsShown) {
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  int asked = 0;
  QtCanvas canvas(image, [&] { ++asked; });
  const Rgb red{255, 0, 0}, blue{0, 0, 255};
  const Pen redPen{red, 1, PenStyle::kSolid};
  const Brush redBrush{red, false};
  for (int x = 0; x < 200; x += 2) canvas.Rectangle(x, 0, x + 2, 50, redPen, redBrush);
  canvas.Line(0, 60, 199, 60, Pen{blue, 1, PenStyle::kSolid});
  canvas.SetPixel(5, 80, blue);
  EXPECT_EQ(asked, 1);

  canvas.Flush();  // the paint event shows the image
  EXPECT_EQ(image.pixelColor(101, 10), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(5, 80), QColor(0, 0, 255));
  canvas.FillRect(0, 0, 10, 10, blue);
  canvas.FillRect(10, 0, 20, 10, blue);
  EXPECT_EQ(asked, 2);
  canvas.FillRect(5, 5, 5, 20, red);  // empty: nothing drawn
  canvas.Flush();
  canvas.FillRect(30, 30, 30, 40, red);
  EXPECT_EQ(asked, 2);
}

// The window repaints only the rectangle a redraw drew: every pixel that changed lies in
// it, it stays within the image, and it is forgotten once taken.
TEST(QtCanvas, DirtyRectangleHoldsEveryChangedPixelAndIsTakenOnce) {
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::white);
  int asked = 0;
  QtCanvas canvas(image, [&] { ++asked; });
  EXPECT_TRUE(canvas.TakeDirty().isEmpty());
  const QImage before = image.copy();
  const Rgb red{255, 0, 0}, blue{0, 0, 255};
  canvas.FillRect(40, 10, 60, 20, red);
  canvas.Line(70, 30, 90, 50, Pen{blue, 3, PenStyle::kSolid});
  canvas.Rectangle(190, 90, 230, 130, Pen{blue, 1, PenStyle::kSolid}, Brush{red, true});
  canvas.Text(100, 60, "Bin", TextStyle{});
  canvas.Flush();
  const QRect dirty = canvas.TakeDirty();
  EXPECT_TRUE(image.rect().contains(dirty));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != before.pixel(x, y)) {
        ASSERT_TRUE(dirty.contains(x, y)) << x << "," << y;
      }
  EXPECT_TRUE(dirty.contains(QRect(40, 10, 20, 10)));
  EXPECT_TRUE(canvas.TakeDirty().isEmpty());
  EXPECT_EQ(asked, 1);
  canvas.SetPixel(3, 4, red);  // after the rectangle was taken, the next drawing tells again
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(canvas.TakeDirty(), QRect(3, 4, 1, 1));
}

// Fills go straight into the image's rows; they must be the pixels QPainter's fill gives,
// cut at the image's edges, interleaved with what the painter draws, in every format.
TEST(QtCanvas, FillsArePaintersPixelsInEveryFormat) {
  for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_ARGB32, QImage::Format_RGB888}) {
    SCOPED_TRACE(format);
    QImage canvasImage(61, 37, format), painterImage(61, 37, format);
    canvasImage.fill(Qt::gray);
    painterImage.fill(Qt::gray);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-20, 80), channel(0, 255);
    {
      QtCanvas canvas(canvasImage);
      QPainter painter(&painterImage);
      for (int i = 0; i < 300; ++i) {
        const int x1 = coordinate(random), y1 = coordinate(random);
        const int x2 = coordinate(random), y2 = coordinate(random);
        const Rgb colour{static_cast<std::uint8_t>(channel(random)),
                         static_cast<std::uint8_t>(channel(random)),
                         static_cast<std::uint8_t>(channel(random))};
        canvas.FillRect(x1, y1, x2, y2, colour);
        if (x2 > x1 && y2 > y1) painter.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), QColor(colour.r, colour.g, colour.b));
        if (i % 50 == 0) {  // the painter's own drawing between the fills
          canvas.Line(0, i % 37, 60, 36 - i % 37, Pen{colour, 1, PenStyle::kSolid});
          painter.setPen(QPen(QColor(colour.r, colour.g, colour.b), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
          painter.drawLine(0, i % 37, 60, 36 - i % 37);
        }
      }
    }
    EXPECT_EQ(canvasImage, painterImage);
  }
}

TEST(QtCanvas, AnImageSharedWithACopyLeavesTheCopyAsItWas) {
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QtCanvas canvas(image);
  const QImage copy = image;
  canvas.FillRect(0, 0, 10, 10, Rgb{255, 0, 0});
  canvas.Flush();
  EXPECT_EQ(copy.pixelColor(5, 5), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 0, 0));
}

}  // namespace
}  // namespace balloon
