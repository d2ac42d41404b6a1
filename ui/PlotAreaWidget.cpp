#include "ui/PlotAreaWidget.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "mls/DialogPlots.h"

namespace balloon {

void ShiftedCanvas::FillRect(int left, int top, int right, int bottom, Rgb colour) {
  target_.FillRect(left + dx_, top + dy_, right + dx_, bottom + dy_, colour);
}

void ShiftedCanvas::Rectangle(int left, int top, int right, int bottom, const Pen& pen,
                              const Brush& brush) {
  target_.Rectangle(left + dx_, top + dy_, right + dx_, bottom + dy_, pen, brush);
}

void ShiftedCanvas::Line(int x1, int y1, int x2, int y2, const Pen& pen) {
  target_.Line(x1 + dx_, y1 + dy_, x2 + dx_, y2 + dy_, pen);
}

void ShiftedCanvas::Polyline(std::span<const Point> points, const Pen& pen) {
  if (points.empty()) return;
  // Consecutive pieces share their joining point, so the line stays unbroken.
  std::size_t start = 0;
  do {
    const std::size_t count = std::min(chunk_.size(), points.size() - start);
    for (std::size_t i = 0; i < count; ++i)
      chunk_[i] = {points[start + i].x + dx_, points[start + i].y + dy_};
    target_.Polyline(std::span<const Point>(chunk_.data(), count), pen);
    start += count - 1;
  } while (start + 1 < points.size());
}

void ShiftedCanvas::SetPixel(int x, int y, Rgb colour) { target_.SetPixel(x + dx_, y + dy_, colour); }

void ShiftedCanvas::Text(int x, int y, std::string_view text, const TextStyle& style) {
  target_.Text(x + dx_, y + dy_, text, style);
}

PlotAreaWidget::PlotAreaWidget(QWidget* parent, int id, int x, int y, int width, int height,
                               int leftMargin, int rightMargin)
    : QWidget(parent),
      areaWidth_(width),
      areaHeight_(height),
      base_(x - leftMargin, y, width + leftMargin + rightMargin, height),
      canvas_(image_, [this] { update(); }),
      shifted_(canvas_, leftMargin, 0) {
  setObjectName(QString::number(id));
  setGeometry(base_);
  setAttribute(Qt::WA_OpaquePaintEvent);
  MakeImage();
}

void PlotAreaWidget::MakeImage() {
  canvas_.Flush();
  // A painter does not scale an image's drawing down (a pixel ratio below 1): a plot
  // shown smaller than drawn is drawn at its own size and reduced smoothly when shown.
  pixelRatio_ = std::max(1.0, scale_ * (parentWidget() ? parentWidget()->devicePixelRatioF() : 1.0));
  const int w = static_cast<int>(std::ceil(base_.width() * pixelRatio_ - 1e-9));
  const int h = static_cast<int>(std::ceil(base_.height() * pixelRatio_ - 1e-9));
  // A format the canvas paints through QPainter only, which honours the pixel ratio.
  image_ = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_RGBX8888);
  image_.setDevicePixelRatio(pixelRatio_);
  image_.fill(QColor(kDialogFace.r, kDialogFace.g, kDialogFace.b));
}

void PlotAreaWidget::SetScale(double scale) {
  const double ratio = std::max(1.0, scale * (parentWidget() ? parentWidget()->devicePixelRatioF() : 1.0));
  const QRect place(static_cast<int>(std::lround(base_.x() * scale)),
                    static_cast<int>(std::lround(base_.y() * scale)),
                    static_cast<int>(std::lround(base_.width() * scale)),
                    static_cast<int>(std::lround(base_.height() * scale)));
  setGeometry(place);
  if (scale == scale_ && ratio == pixelRatio_) return;
  scale_ = scale;
  MakeImage();
  update();
}

const QImage& PlotAreaWidget::Image() {
  canvas_.Flush();
  return image_;
}

void PlotAreaWidget::paintEvent(QPaintEvent*) {
  canvas_.Flush();
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Device pixel for device pixel where the image was drawn at the scale it is shown.
  painter.drawImage(QRectF(0, 0, width(), height()), image_,
                    QRectF(0, 0, image_.width(), image_.height()));
}

}  // namespace balloon
