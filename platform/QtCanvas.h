#pragma once
// The canvas of a persistent image: every drawing operation paints into the image at
// once (as the station draws at any moment, not only when asked to paint), and the widget
// that owns the image shows it in its paint event.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <functional>

#include "base/Canvas.h"

namespace balloon {

/// The installed face and metrics standing in for each of the station's fonts.
QFont FontFor(FontRole role);

class QtCanvas : public Canvas {
 public:
  /// Paints into `image`, which must outlive the canvas. `changed` is called after the
  /// first drawing operation since the image was last flushed (the widget schedules one
  /// repaint, whose paint event flushes): once per redraw, however many cells it draws.
  explicit QtCanvas(QImage& image, std::function<void()> changed = {});
  ~QtCanvas() override;

  void FillRect(int left, int top, int right, int bottom, Rgb colour) override;
  void Rectangle(int left, int top, int right, int bottom, const Pen& pen,
                 const Brush& brush) override;
  void Line(int x1, int y1, int x2, int y2, const Pen& pen) override;
  void Polyline(std::span<const Point> points, const Pen& pen) override;
  void SetPixel(int x, int y, Rgb colour) override;
  void Text(int x, int y, std::string_view text, const TextStyle& style) override;

  /// Ends the open painter so the image can be shown or copied; the next drawing
  /// operation calls `changed` again.
  void Flush();

  /// The part of the image drawn since the last TakeDirty (every operation's bounds, pen
  /// widths included), and forgets it; empty when nothing was drawn. The widget repaints
  /// only this rectangle. The next drawing operation calls `changed` again.
  QRect TakeDirty();

 private:
  QPainter& Painter();
  /// The operation drew within left..right-1, top..bottom-1 (clipped to the image later).
  void Changed(int left, int top, int right, int bottom);
  /// Fills the rectangle by writing the image's rows (the pixels an aliased QPainter fill
  /// writes, without its per-call set-up: a 5-degree surface fills about 41,500 cells);
  /// false, with nothing drawn, for an image format or a shared image it leaves to QPainter.
  bool FillDirect(int left, int top, int right, int bottom, Rgb colour);

  QImage& image_;
  QPainter painter_;
  std::function<void()> changed_;
  bool changePending_ = false;  // `changed` was called and the image not flushed since
  int dirtyLeft_ = 0, dirtyTop_ = 0, dirtyRight_ = 0, dirtyBottom_ = 0;  // empty: right <= left
};

}  // namespace balloon
