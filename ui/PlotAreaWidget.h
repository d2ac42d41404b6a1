#pragma once
// One plot area of the measurement dialog: a persistent image the core draws into through
// a canvas, shown by the widget. The image reaches past the area by the margins its labels
// need (the impulse plot's scale at negative x), so the widget covers the area plus them
// and the canvas puts the area's (0, 0) after the left margin.
//
// The core draws in the area's own pixels; the image holds the device's pixels of the
// area as shown (the dialog's scale times the screen's pixel ratio) and its painter maps
// one onto the other, so lines and text are drawn sharp at 1.5 or 2, not stretched. Shown
// smaller than its own size, an area is drawn at that size and reduced smoothly.

#include <QImage>
#include <QWidget>
#include <array>

#include "base/Canvas.h"
#include "platform/QtCanvas.h"

namespace balloon {

// A canvas that moves everything by (dx, dy) before passing it on.
class ShiftedCanvas : public Canvas {
 public:
  ShiftedCanvas(Canvas& target, int dx, int dy) : target_(target), dx_(dx), dy_(dy) {}

  void FillRect(int left, int top, int right, int bottom, Rgb colour) override;
  void Rectangle(int left, int top, int right, int bottom, const Pen& pen,
                 const Brush& brush) override;
  void Line(int x1, int y1, int x2, int y2, const Pen& pen) override;
  void Polyline(std::span<const Point> points, const Pen& pen) override;
  void SetPixel(int x, int y, Rgb colour) override;
  void Text(int x, int y, std::string_view text, const TextStyle& style) override;

 private:
  Canvas& target_;
  int dx_, dy_;
  std::array<Point, 256> chunk_;  // a polyline is passed on in pieces, without allocating
};

class PlotAreaWidget : public QWidget {
  Q_OBJECT

 public:
  /// An area of `width` × `height` pixels named by its control number, with room for
  /// labels `leftMargin` pixels to its left and `rightMargin` to its right. `x`, `y` place
  /// the area itself in the parent.
  PlotAreaWidget(QWidget* parent, int id, int x, int y, int width, int height, int leftMargin = 0,
                 int rightMargin = 0);

  /// The canvas with (0, 0) at the area's top-left corner.
  Canvas& AreaCanvas() { return shifted_; }
  int AreaWidth() const { return areaWidth_; }
  int AreaHeight() const { return areaHeight_; }
  /// The image as drawn so far, margins included, in device pixels.
  const QImage& Image();
  /// Shows the area `scale` times its size, placed at `scale` times its place in the
  /// dialog. The image is cleared: the caller redraws the plots.
  void SetScale(double scale);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void MakeImage();

  int areaWidth_, areaHeight_;
  QRect base_;          // the widget's place at scale 1
  double scale_ = 1.0;
  double pixelRatio_ = 1.0;  // of the image: the scale times the screen's pixel ratio
  QImage image_;
  QtCanvas canvas_;
  ShiftedCanvas shifted_;
};

}  // namespace balloon
