/*
 * Draws three kinds of directivity picture onto in-memory images, and can save a picture as PNG.
 * Each drawing function starts from BlankPicture, paints it with one QPainter, places frequencies
 * on the x-axis through a FrequencyScale from PlotAxes, and returns the image by value.
 * DrawPolarMap writes its colour field straight into the image's pixels by bilinear interpolation
 * over the map's angle rows and axis points, then paints contours, axes and a colour bar over it.
 * DrawPolarPlots draws one polar diagram per plane with a shared legend. DrawDirectivityCurves
 * stacks a directivity-index panel above a beamwidth panel on one frequency scale.
 */
#include "platform/DirectivityPlots.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "analysis/Beamwidth.h"
#include "analysis/Contours.h"
#include "model/Stores.h"
#include "platform/PlotAxes.h"

namespace balloon {

namespace {

constexpr int kPoints = FrequencyAxis::kPoints;
// The alpha byte must be FF because this value is written straight into RGB32 scan lines.
constexpr QRgb kMissingColour = 0xFFD8D8D8;  // light grey: nothing measured here

// The fractional axis index of a frequency: the axis is log-uniform.
double AxisIndex(const std::array<float, kPoints>& f, double hz) {
  // Inverts the log-uniform spacing. For example, with an axis from 20 Hz to 20 kHz, 632.5 Hz (the
  // geometric mean) gives (kPoints − 1) / 2. Frequencies outside the axis give indices below 0 or
  // above kPoints − 1, so callers clamp the result.
  return (kPoints - 1) * std::log(hz / f.front()) / std::log(double(f.back()) / f.front());
}

// The frequency of a fractional axis index.
double AxisFrequency(const std::array<float, kPoints>& f, double index) {
  // Index 0 gives the first axis frequency and kPoints − 1 gives the last. Contour segments come
  // back in fractional indices, and this turns them into frequencies for the scale.
  return f.front() * std::pow(double(f.back()) / f.front(), index / (kPoints - 1));
}

// std::clamp would pass a NaN through unchanged, and casting NaN to int is undefined, so NaN is
// sent to the low end instead.
double Clamp(double x, double lo, double hi) { return std::isnan(x) ? lo : std::clamp(x, lo, hi); }

// Cycles through the table with a modulo, so if there are more curves than entries, the colours
// repeat from the start.
QColor CurveQColour(std::size_t i) {
  const CurveColour& c = kCurveColourTable[i % kCurveColourTable.size()];
  return QColor(c.red, c.green, c.blue);
}

// "497 Hz", "1.01 kHz": the axis point's own frequency, three digits.
QString LegendFrequency(double hz) {
  // Three significant digits also shorten larger values: 12345 Hz becomes "12.3 kHz".
  return hz >= 1000 ? QString::number(hz / 1000, 'g', 3) + " kHz" : QString::number(hz, 'g', 3) + " Hz";
}

QString PlaneTitle(Plane plane) { return plane == Plane::kHorizontal ? "Horizontal" : "Vertical"; }

}  // namespace

// Below 400 × 300 pixels no room is left for the plot between its labels; above 8000 the
// image alone would take hundreds of megabytes.
QImage BlankPicture(const PlotOptions& options) {
  // The two dimensions are clamped separately: a request for 300 × 100 gives 400 × 300. QImage
  // does not initialise its pixels, so every drawing function fills the picture white before
  // painting on it.
  return QImage(std::clamp(options.width, 400, 8000), std::clamp(options.height, 300, 8000),
                QImage::Format_RGB32);
}

QRect PolarMapPlotArea(QSize size) {
  // The margins hold the title (48 px above), the angle labels and axis name (80 px left), the
  // colour bar with its labels (120 px right) and the frequency labels (62 px below). At the
  // smallest picture, 400 × 300, the field is 200 × 190 pixels.
  return QRect(80, 48, size.width() - 80 - 120, size.height() - 48 - 62);
}

QImage DrawPolarMap(const PolarMap& map, const QString& title, const PlotOptions& options,
                    const QString& barLabel) {
  QImage image = BlankPicture(options);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect plot = PolarMapPlotArea(image.size());
  DrawPlotFrame(painter, image.rect(), plot, title, "Frequency (Hz)", "Angle (degrees)");
  // The plotted range can be narrower than the map's axis. Pixel columns are spread over
  // fMin..fMax, not over the whole axis.
  const auto [fMin, fMax] = PlotFrequencyRange(map.frequencies, options.fMin, options.fMax);
  const FrequencyScale scale{fMin, fMax, double(plot.left()), double(plot.width())};
  // A zero or negative range falls back to 30 dB, so the divisions by range below stay finite.
  const double range = options.rangeDb > 0 ? options.rangeDb : 30;
  const int rows = map.Rows();
  // The rows are evenly spaced from −180° to +180° with both ends included. For example, 73 rows
  // gives a 5° step.
  const double step = rows > 1 ? 360.0 / (rows - 1) : 360.0;

  // The field, pixel by pixel: bilinear between grid angles and axis points.
  std::vector<double> columnIndex(std::size_t(plot.width()));
  // Each column's fractional axis index depends only on x, so it is computed once per column.
  // Pixel centres (x + 0.5) are spaced log-uniformly, so the middle column of a 900-pixel field
  // falls at the geometric mean of fMin and fMax.
  for (int x = 0; x < plot.width(); ++x)
    columnIndex[std::size_t(x)] = Clamp(
        AxisIndex(map.frequencies, fMin * std::pow(fMax / fMin, (x + 0.5) / plot.width())), 0,
        kPoints - 1);
  // With a single row there is nothing to interpolate between, and r0 would be −1. The field is
  // then left as the white that DrawPlotFrame filled in.
  for (int y = 0; y < plot.height() && rows > 1; ++y) {
    // The top pixel row is +180° and angles fall going down, the same mapping the contours and
    // angle ticks use.
    const double angle = 180.0 - 360.0 * (y + 0.5) / plot.height();
    // Turns the angle into a fractional row. With a 5° step, −172.5° gives r = 1.5.
    const double r = Clamp((angle + 180.0) / step, 0, rows - 1);
    // Capping r0 at rows − 2 keeps r0 + 1 in range on the last row. There r0 = rows − 2 and ry =
    // 1, so all the weight goes to the top row.
    const int r0 = std::min(int(r), rows - 2);
    const double ry = r - r0;
    // Writes pixels directly rather than through the painter. This relies on the RGB32 format's
    // one QRgb per pixel.
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(plot.top() + y));
    for (int x = 0; x < plot.width(); ++x) {
      const double c = columnIndex[std::size_t(x)];
      // The same cap as for rows: the last axis point is reached with cx = 1.
      const int c0 = std::min(int(c), kPoints - 2);
      const double cx = c - c0;
      // Corners never measured (NaN) drop out; a pixel with none left is shown as missing.
      const double weights[4] = {(1 - ry) * (1 - cx), (1 - ry) * cx, ry * (1 - cx), ry * cx};
      const float values[4] = {map.At(r0, c0), map.At(r0, c0 + 1), map.At(r0 + 1, c0),
                               map.At(r0 + 1, c0 + 1)};
      double sum = 0, weight = 0;
      for (int i = 0; i < 4; ++i)
        if (!std::isnan(values[i]) && weights[i] > 0) {
          sum += weights[i] * values[i];
          weight += weights[i];
        }
      // Maps relative dB onto the palette: with range 30, 0 dB gives 1, −6 dB gives 0.8 and −30 dB
      // gives 0. Values beyond these ends are clamped by LevelColour.
      line[plot.left() + x] =
          weight > 0 ? LevelColour((sum / weight + range) / range).rgb() : kMissingColour;
    }
  }

  // Contours every 3 dB, clipped to the plot.
  std::vector<double> levels;
  // The 0.01 tolerance keeps −range itself when it is a multiple of 3. Range 30 gives the ten
  // levels −3 .. −30.
  for (double l = -3; l > -range - 0.01; l -= 3) levels.push_back(l);
  // Clipping keeps segments that fall outside a narrowed frequency range, or outside the angles,
  // from spilling into the margins.
  painter.setClipRect(plot);
  const double yScale = plot.height() / 360.0;
  // Segment ends come in grid units: x as a fractional axis index and y as a fractional row index.
  for (const ContourSegment& s : ContourSegments(map.relativeDb, rows, kPoints, levels)) {
    // The −6 dB level is found with a tolerance, since levels are built by repeated subtraction.
    // It is drawn solid and twice as thick; the other levels are translucent.
    const bool six = std::abs(s.level + 6) < 0.01;
    painter.setPen(QPen(six ? QColor(0, 0, 0) : QColor(0, 0, 0, 110), six ? 2.0 : 1.0));
    const double x1 = scale.X(AxisFrequency(map.frequencies, s.x1));
    const double x2 = scale.X(AxisFrequency(map.frequencies, s.x2));
    // Turns the row index back into an angle (−180 + row × step), then uses the field's mapping
    // with +180 at the top. Row 0 lands on the bottom edge of the plot.
    const double y1 = plot.top() + (180.0 - (-180.0 + s.y1 * step)) * yScale;
    const double y2 = plot.top() + (180.0 - (-180.0 + s.y2 * step)) * yScale;
    painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
  }
  painter.setClipping(false);

  // Axes: frequency below, angle every 30° on the left.
  DrawFrequencyAxis(painter, plot, scale, false);
  painter.setFont(PlotFont(12));
  // Thirteen ticks from −180 to +180, placed with the same top-is-+180 mapping.
  for (int a = -180; a <= 180; a += 30) {
    const int y = plot.top() + int(std::lround((180 - a) * yScale));
    painter.setPen(Qt::black);
    painter.drawLine(plot.left() - 5, y, plot.left(), y);
    painter.drawText(QRect(plot.left() - 44, y - 8, 36, 16), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(a));
  }
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  // Shrinking the rectangle by one pixel keeps the one-pixel frame on the field's own edge pixels.
  painter.drawRect(plot.adjusted(0, 0, -1, -1));

  // The colour bar, 0 dB at the top.
  const QRect bar(plot.right() + 30, plot.top(), 22, plot.height());
  // Each row of the bar is coloured by its fraction from the top, 1 down to 0, matching the
  // field's mapping of 0 dB to −range.
  for (int y = 0; y < bar.height(); ++y)
    painter.fillRect(bar.left(), bar.top() + y, bar.width(), 1, LevelColour(1.0 - (y + 0.5) / bar.height()));
  painter.drawRect(bar.adjusted(0, 0, -1, -1));
  for (double l = 0; l > -range - 0.01; l -= 3) {
    // The tick for level l sits at −l / range of the bar's height. Ticks come every 3 dB but only
    // multiples of 6 are labelled: 0, −6, … −30 for range 30.
    const int y = bar.top() + int(std::lround(-l / range * (bar.height() - 1)));
    painter.drawLine(bar.right() + 1, y, bar.right() + 5, y);
    if (int(std::lround(-l)) % 6 == 0)
      painter.drawText(QRect(bar.right() + 7, y - 8, 40, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(int(std::lround(l))));
  }
  // The bar's label is turned 90° clockwise to read downwards beside the bar. Save and restore
  // undo the turn.
  painter.save();
  painter.translate(bar.right() + 58, bar.center().y());
  painter.rotate(90);
  painter.drawText(QRect(-bar.height() / 2, -10, bar.height(), 20), Qt::AlignCenter,
                   barLabel);
  painter.restore();
  return image;
}

QImage DrawPolarPlots(const MeasuredBalloon& balloon, std::span<const int> frequencyIndices,
                      const QString& title, const PlotOptions& options) {
  QImage image = BlankPicture(options);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect all = image.rect();
  painter.fillRect(all, Qt::white);
  painter.setPen(Qt::black);
  painter.setFont(PlotFont(17, true));
  painter.drawText(QRect(0, 0, all.width(), 40), Qt::AlignHCenter | Qt::AlignBottom, title);
  const double range = options.rangeDb > 0 ? options.rangeDb : 30;
  const int legendWidth = 130;
  // Two equal cells side by side, left of a 130-pixel legend column.
  const int cellWidth = (all.width() - legendWidth) / 2;
  // Leaves 45 px on each side for the angle labels, and the 60 px title band plus 40 px above and
  // below. For 1100 × 650 the cell is 485 px wide and the radius is min(197.5, 255) = 197.5 px.
  // The radius is never below 10 px.
  const double radius = std::max(10.0, std::min(cellWidth / 2.0 - 45, (all.height() - 60) / 2.0 - 40));

  const Plane planes[] = {Plane::kHorizontal, Plane::kVertical};
  for (int p = 0; p < 2; ++p) {
    // Centred in the part of the picture below the title band.
    const QPointF centre(cellWidth * p + cellWidth / 2.0, 60 + (all.height() - 60) / 2.0);
    painter.setFont(PlotFont(14, true));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(centre.x() - 150, centre.y() - radius - 42, 300, 18), Qt::AlignCenter,
                     PlaneTitle(planes[p]));
    // Rings every 6 dB, spokes every 30°.
    painter.setFont(PlotFont(11));
    // The radius is linear in dB: with range 30, the −6 dB ring is at 0.8 of the radius. If range
    // is not a multiple of 6 the innermost ring lies above −range; for range 20 the rings are 0,
    // −6, −12 and −18.
    for (double l = 0; l > -range - 0.01; l -= 6) {
      const double r = radius * (1 + l / range);
      painter.setPen(QPen(QColor(0, 0, 0, l == 0 ? 160 : 60), 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(centre, r, r);
      painter.setPen(QColor(90, 90, 90));
      if (r > 8)  // the innermost ring is the centre itself
        painter.drawText(QPointF(centre.x() + 3, centre.y() - r + 12), QString::number(int(std::lround(l))));
    }
    // Twelve spokes, from −150° to 180°, because −180° and 180° coincide. 0° points up, and x uses
    // sin with y using −cos, so positive angles turn clockwise.
    for (int a = -150; a <= 180; a += 30) {
      const double t = a * std::numbers::pi / 180;
      const QPointF edge(centre.x() + radius * std::sin(t), centre.y() - radius * std::cos(t));
      painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
      painter.drawLine(centre, edge);
      painter.setPen(Qt::black);
      const QPointF label(centre.x() + (radius + 18) * std::sin(t), centre.y() - (radius + 18) * std::cos(t));
      painter.drawText(QRectF(label.x() - 20, label.y() - 8, 40, 16), Qt::AlignCenter,
                       QString::number(a == 180 ? 180 : a));
    }
    // The cut is computed once per plane and shared by every frequency; levels[i] belongs to
    // cut[i].
    const std::vector<PlanePoint> cut = PlaneCut(balloon.Grid(), planes[p]);
    // The colour counter restarts for each plane, so a frequency has the same colour in both
    // diagrams and in the legend.
    std::size_t curve = 0;
    for (int k : frequencyIndices) {
      const std::vector<double> levels = RelativePlaneLevels(balloon, cut, k);
      QPainterPath path;
      bool open = false;
      for (std::size_t i = 0; i < cut.size(); ++i) {
        // An unmeasured angle ends the current stretch, leaving a gap rather than bridging across
        // it. The path is never closed, so the last angle is not joined back to the first.
        if (std::isnan(levels[i])) {
          open = false;
          continue;
        }
        // Levels below −range are pinned to the centre, and levels above 0 dB to the outer ring.
        const double r = radius * Clamp(1 + levels[i] / range, 0, 1);
        const double t = cut[i].angleDeg * std::numbers::pi / 180;
        const QPointF point(centre.x() + r * std::sin(t), centre.y() - r * std::cos(t));
        if (open) path.lineTo(point); else path.moveTo(point);
        open = true;
      }
      painter.setPen(QPen(CurveQColour(curve++), 2));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(path);
    }
  }

  // The legend: one line per frequency.
  painter.setFont(PlotFont(13));
  // Legend lines are 22 px apart, starting at y = 90, in the same order as the curves, so their
  // colours match.
  int y = 90;
  std::size_t curve = 0;
  for (int k : frequencyIndices) {
    const int x = all.width() - legendWidth + 10;
    painter.setPen(QPen(CurveQColour(curve++), 3));
    painter.drawLine(x, y, x + 26, y);
    painter.setPen(Qt::black);
    painter.drawText(QRect(x + 32, y - 9, legendWidth - 42, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     LegendFrequency(balloon.Frequencies()[std::size_t(k)]));
    y += 22;
  }
  painter.setPen(QColor(90, 90, 90));
  painter.setFont(PlotFont(11));
  painter.drawText(QRect(all.width() - legendWidth + 10, y + 4, legendWidth - 14, 40),
                   Qt::AlignLeft | Qt::TextWordWrap, "dB re on axis");
  return image;
}

QImage DrawDirectivityCurves(const DirectivitySummary& summary, const QString& title,
                             const PlotOptions& options) {
  QImage image = BlankPicture(options);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const int gap = 60;
  // The same top and bottom margins as the polar map.
  const int top = 48, bottom = image.height() - 62;
  // The directivity panel takes three fifths of the height left after the 60-pixel gap. For a
  // 650-pixel picture that is 288 px, leaving 192 px for the beamwidth panel.
  const int diHeight = (bottom - top - gap) * 3 / 5;
  const QRect diPlot(80, top, image.width() - 80 - 40, diHeight);
  const QRect bwPlot(80, top + diHeight + gap, image.width() - 80 - 40, bottom - top - diHeight - gap);
  // The x-axis name is left empty here because it is written below the lower panel instead.
  DrawPlotFrame(painter, image.rect(), diPlot, title, "", "Directivity index (dB)");
  const auto [fMin, fMax] = PlotFrequencyRange(summary.frequencies, options.fMin, options.fMax);
  const FrequencyScale scale{fMin, fMax, double(diPlot.left()), double(diPlot.width())};

  // The DI scale: whole 3 dB steps around the curve, at least 0 .. 12 dB.
  double hi = 12, lo = 0;
  // Starts from 0..12 dB and widens to whole multiples of 3 that cover every finite value inside
  // the plotted range. For example, a maximum of 13.2 gives hi = 15, and a minimum of −1 gives lo
  // = −3. The result is then capped at −30..60.
  for (std::size_t k = 0; k < kPoints; ++k) {
    const double f = summary.frequencies[k], d = summary.directivityIndexDb[k];
    if (f < fMin || f > fMax || !std::isfinite(d)) continue;
    hi = std::max(hi, std::ceil(d / 3) * 3);
    lo = std::min(lo, std::floor(d / 3) * 3);
  }
  hi = std::min(hi, 60.0);
  lo = std::max(lo, -30.0);

  // Values that are empty, not finite, or at frequencies outside the range end the current
  // stretch, leaving gaps. Values are clamped to one unit beyond the axis, so outliers run just
  // past the edge and are clipped there.
  auto drawCurve = [&](const QRect& plot, double yLo, double yHi, auto valueAt, const QColor& colour) {
    painter.setClipRect(plot);
    painter.setPen(QPen(colour, 2));
    QPainterPath path;
    bool open = false;
    for (std::size_t k = 0; k < kPoints; ++k) {
      const double f = summary.frequencies[k];
      const std::optional<double> v = valueAt(k);
      if (f < fMin || f > fMax || !v || !std::isfinite(*v)) {
        open = false;
        continue;
      }
      // yLo sits on plot.bottom() and yHi a full plot height above it.
      const QPointF point(scale.X(f), plot.bottom() - (Clamp(*v, yLo - 1, yHi + 1) - yLo) / (yHi - yLo) * plot.height());
      if (open) path.lineTo(point); else path.moveTo(point);
      open = true;
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setClipping(false);
  };
  auto drawValueAxis = [&](const QRect& plot, double yLo, double yHi, double tick) {
    painter.setFont(PlotFont(12));
    // The 1e-9 tolerance keeps the top tick at yHi despite the sums. This gives a tick every 3 dB
    // on the directivity panel and every 60° (0 .. 360) on the beamwidth panel.
    for (double v = yLo; v <= yHi + 1e-9; v += tick) {
      const int y = plot.bottom() - int(std::lround((v - yLo) / (yHi - yLo) * plot.height()));
      painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
      painter.drawLine(plot.left(), y, plot.right(), y);
      painter.setPen(Qt::black);
      painter.drawText(QRect(plot.left() - 46, y - 8, 40, 16), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(v));
    }
    DrawFrequencyAxis(painter, plot, scale, true);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
  };

  drawValueAxis(diPlot, lo, hi, 3);
  // The directivity index is wrapped in an optional only so it can share drawCurve with the
  // beamwidths. Non-finite values still leave gaps.
  drawCurve(diPlot, lo, hi, [&](std::size_t k) { return std::optional<double>(summary.directivityIndexDb[k]); },
            QColor(196, 0, 0));

  drawValueAxis(bwPlot, 0, 360, 60);
  // An empty optional, where a plane has no −6 dB beamwidth, leaves a gap in that curve.
  drawCurve(bwPlot, 0, 360, [&](std::size_t k) { return summary.horizontalBeamwidthDeg[k]; }, QColor(0, 0, 196));
  drawCurve(bwPlot, 0, 360, [&](std::size_t k) { return summary.verticalBeamwidthDeg[k]; }, QColor(0, 150, 0));
  painter.save();
  painter.setFont(PlotFont(13));
  painter.setPen(Qt::black);
  // The same turned label as DrawPlotFrame writes, here for the lower panel, whose name the frame
  // does not write.
  painter.translate(bwPlot.left() - 52, bwPlot.center().y());
  painter.rotate(-90);
  painter.drawText(QRect(-bwPlot.height() / 2, -11, bwPlot.height(), 22), Qt::AlignCenter,
                   "-6 dB beamwidth (degrees)");
  painter.restore();
  painter.setFont(PlotFont(13));
  const QString names[] = {"horizontal", "vertical"};
  const QColor colours[] = {QColor(0, 0, 196), QColor(0, 150, 0)};
  for (int i = 0; i < 2; ++i) {
    // Two legend entries, 125 px apart, right-aligned in the gap above the beamwidth panel.
    const int x = bwPlot.right() - 250 + i * 125, y = bwPlot.top() - 14;
    painter.setPen(QPen(colours[i], 3));
    painter.drawLine(x, y, x + 24, y);
    painter.setPen(Qt::black);
    painter.drawText(QRect(x + 30, y - 9, 95, 18), Qt::AlignLeft | Qt::AlignVCenter, names[i]);
  }
  // Written where DrawPlotFrame puts an x-axis name, but under the lower panel.
  painter.drawText(QRect(bwPlot.left(), bottom + 24, bwPlot.width(), 22), Qt::AlignCenter,
                   "Frequency (Hz)");
  return image;
}

// The image is encoded in memory first, so if encoding fails nothing is written to the path.
WriteResult SavePng(const QImage& image, const std::string& path) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {false, "cannot encode the picture as PNG"};
  // Hands the encoded bytes over as unsigned bytes. png outlives the call, which is all the span
  // needs.
  return WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(png.constData()),
                                    static_cast<std::size_t>(png.size())});
}

}  // namespace balloon
