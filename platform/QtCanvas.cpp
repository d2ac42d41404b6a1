#include "platform/QtCanvas.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <QPen>
#include <vector>

namespace balloon {

namespace {

QColor ToQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

QPen ToQPen(const Pen& pen) {
  QPen q(ToQColor(pen.colour));
  q.setWidth(pen.width < 1 ? 1 : pen.width);
  q.setCapStyle(Qt::FlatCap);
  q.setJoinStyle(Qt::MiterJoin);
  switch (pen.style) {
    case PenStyle::kDot: q.setStyle(Qt::DotLine); break;
    case PenStyle::kDash: q.setStyle(Qt::DashLine); break;
    case PenStyle::kSolid: break;
  }
  return q;
}

// A font role's height is a cell height in pixels and its width an average character
// width. DejaVu's average width is about 0.55 of the pixel size, so the stretch follows.
QFont MakeFont(const char* family, int height, int width, bool bold) {
  QFont font(family);
  font.setPixelSize(height);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  if (width > 0) {
    const int stretch = static_cast<int>(100.0 * width / (0.55 * height));
    font.setStretch(std::clamp(stretch, 50, 200));
  }
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

}  // namespace

QFont FontFor(FontRole role) {
  switch (role) {
    case FontRole::kSmall: {
      // Never below the platform's smallest readable size (a 6-pixel font is unreadable
      // on today's screens).
      static const int readable = QFontInfo(QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont)).pixelSize();
      return MakeFont("DejaVu Sans", std::max(9, readable), 0, false);
    }
    case FontRole::kTitle: return MakeFont("DejaVu Serif", 30, 16, true);
    case FontRole::kLabel: return MakeFont("DejaVu Sans", 12, 5, false);
    case FontRole::kSystem: break;
  }
  // The stock system font is a narrow bold face: DejaVu's condensed cut keeps the panel's
  // read-outs within the room the layout gives them.
  QFont system = MakeFont("DejaVu Sans", 13, 0, true);
  system.setStretch(QFont::SemiCondensed);
  return system;
}

QtCanvas::QtCanvas(QImage& image, std::function<void()> changed)
    : image_(image), changed_(std::move(changed)) {}

QtCanvas::~QtCanvas() { Flush(); }

QPainter& QtCanvas::Painter() {
  if (!painter_.isActive()) painter_.begin(&image_);
  return painter_;
}

void QtCanvas::Flush() {
  if (painter_.isActive()) painter_.end();
  changePending_ = false;
}

void QtCanvas::Changed(int left, int top, int right, int bottom) {
  if (dirtyRight_ <= dirtyLeft_) {
    dirtyLeft_ = left, dirtyTop_ = top, dirtyRight_ = right, dirtyBottom_ = bottom;
  } else {
    dirtyLeft_ = std::min(dirtyLeft_, left);
    dirtyTop_ = std::min(dirtyTop_, top);
    dirtyRight_ = std::max(dirtyRight_, right);
    dirtyBottom_ = std::max(dirtyBottom_, bottom);
  }
  if (!changed_ || changePending_) return;
  changePending_ = true;
  changed_();
}

QRect QtCanvas::TakeDirty() {
  const QRect dirty = dirtyRight_ > dirtyLeft_
                          ? QRect(QPoint(dirtyLeft_, dirtyTop_), QPoint(dirtyRight_ - 1, dirtyBottom_ - 1))
                                .intersected(image_.rect())
                          : QRect();
  dirtyLeft_ = dirtyTop_ = dirtyRight_ = dirtyBottom_ = 0;
  changePending_ = false;
  return dirty;
}

bool QtCanvas::FillDirect(int left, int top, int right, int bottom, Rgb colour) {
  const QImage::Format format = image_.format();
  if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
      format != QImage::Format_ARGB32_Premultiplied) {
    return false;
  }
  // An image shared with a copy would be detached under the open painter: leave it to it.
  if (!image_.isDetached()) return false;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image_.width());
  bottom = std::min(bottom, image_.height());
  if (right > left && bottom > top) {
    const QRgb pixel = qRgb(colour.r, colour.g, colour.b);  // opaque: the same in all three formats
    uchar* bits = image_.bits();
    const qsizetype stride = image_.bytesPerLine();
    for (int y = top; y < bottom; ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
      std::fill(row + left, row + right, pixel);
    }
  }
  Changed(left, top, right, bottom);
  return true;
}

void QtCanvas::FillRect(int left, int top, int right, int bottom, Rgb colour) {
  if (right <= left || bottom <= top) return;
  if (FillDirect(left, top, right, bottom, colour)) return;
  Painter().fillRect(QRect(left, top, right - left, bottom - top), ToQColor(colour));
  Changed(left, top, right, bottom);
}

void QtCanvas::Rectangle(int left, int top, int right, int bottom, const Pen& pen,
                         const Brush& brush) {
  if (right <= left || bottom <= top) return;
  // A one-pixel outline in the fill's own colour covers nothing the fill does not: one
  // fill draws it (the balloon's level cells, tens of thousands per redraw).
  if (!brush.hollow && pen.width <= 1 && pen.style == PenStyle::kSolid &&
      pen.colour == brush.colour) {
    FillRect(left, top, right, bottom, brush.colour);
    return;
  }
  if (!brush.hollow) FillRect(left, top, right, bottom, brush.colour);
  QPainter& p = Painter();
  // The outline lies inside left..right-1, top..bottom-1 like a GDI rectangle.
  const int inset = pen.width / 2;
  p.setPen(ToQPen(pen));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(left + inset, top + inset, right - left - 1 - 2 * inset + (pen.width > 1 ? 1 : 0),
                   bottom - top - 1 - 2 * inset + (pen.width > 1 ? 1 : 0)));
  Changed(left - pen.width, top - pen.width, right + pen.width, bottom + pen.width);
}

void QtCanvas::Line(int x1, int y1, int x2, int y2, const Pen& pen) {
  QPainter& p = Painter();
  p.setPen(ToQPen(pen));
  p.drawLine(x1, y1, x2, y2);
  const int w = std::max(pen.width, 1);
  Changed(std::min(x1, x2) - w, std::min(y1, y2) - w, std::max(x1, x2) + w + 1,
          std::max(y1, y2) + w + 1);
}

void QtCanvas::Polyline(std::span<const Point> points, const Pen& pen) {
  if (points.empty()) return;
  std::vector<QPoint> q;
  q.reserve(points.size());
  int left = points[0].x, top = points[0].y, right = left, bottom = top;
  for (const Point& pt : points) {
    q.emplace_back(pt.x, pt.y);
    left = std::min(left, pt.x), right = std::max(right, pt.x);
    top = std::min(top, pt.y), bottom = std::max(bottom, pt.y);
  }
  QPainter& p = Painter();
  p.setPen(ToQPen(pen));
  p.drawPolyline(q.data(), static_cast<int>(q.size()));
  const int w = std::max(pen.width, 1);
  Changed(left - w, top - w, right + w + 1, bottom + w + 1);
}

void QtCanvas::SetPixel(int x, int y, Rgb colour) {
  QPainter& p = Painter();
  p.setPen(QPen(ToQColor(colour), 1));
  p.drawPoint(x, y);
  Changed(x, y, x + 1, y + 1);
}

void QtCanvas::Text(int x, int y, std::string_view text, const TextStyle& style) {
  QPainter& p = Painter();
  const QFont font = FontFor(style.font);
  const QString s = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
  const QFontMetrics metrics(font);
  const int advance = metrics.horizontalAdvance(s);
  if (style.opaque) {
    p.fillRect(QRect(x, y, advance, metrics.height()), ToQColor(style.background));
  }
  p.setFont(font);
  p.setPen(ToQColor(style.colour));
  p.drawText(x, y + metrics.ascent(), s);
  // Glyphs may overhang their advance (italics, bold): a margin of the line's height.
  const int margin = metrics.height();
  Changed(x - margin, y - margin, x + advance + margin, y + metrics.height() + margin);
}

}  // namespace balloon
