// The canvas of a window paints into the window's image at once and asks the window for a
// repaint: once per redraw, not once per cell.

#include "platform/QtCanvas.h"

#include <gtest/gtest.h>

#include <QImage>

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

}  // namespace
}  // namespace balloon
