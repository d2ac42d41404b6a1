/*
 * Holds what the directivity pictures share: a logarithmic frequency-to-pixel mapping with its
 * 1-2-5 ticks and labels, the level palette, fonts and the picture frame. A drawing function calls
 * DrawPlotFrame first, since it fills the whole picture white, and then DrawFrequencyAxis once the
 * field is painted. DrawFrequencyAxis places the ticks from FrequencyTicks through the same
 * FrequencyScale::X the curves use, so ticks and data line up.
 */
#include "platform/PlotAxes.h"

#include <algorithm>
#include <cmath>

namespace balloon {

double FrequencyScale::X(double hz) const {
  // With fMin 20, fMax 20000, left 80 and width 900, 632.5 Hz maps to 530, the middle of the
  // width. This needs positive frequencies and fMax ≠ fMin.
  return left + width * std::log(hz / fMin) / std::log(fMax / fMin);
}

std::pair<double, double> PlotFrequencyRange(const std::array<float, 750>& axis, double wantedMin,
                                             double wantedMax) {
  const double lo = axis.front(), hi = axis.back();
  const double a = std::max(lo, wantedMin), b = std::min(hi, wantedMax);
  // Requiring b to exceed a by 1 % rejects ranges that do not overlap the axis and ranges too thin
  // to plot. For example, asking for 30–40 kHz on a 20 Hz–20 kHz axis gives a = 30000 and b =
  // 20000, so the whole axis is used.
  if (std::isfinite(a) && std::isfinite(b) && b > a * 1.01) return {a, b};
  return {lo, hi};
}

std::vector<std::pair<double, bool>> FrequencyTicks(double fMin, double fMax) {
  std::vector<std::pair<double, bool>> ticks;
  // The negated comparisons also reject NaN.
  if (!(fMin > 0) || !(fMax > fMin)) return ticks;
  // Starts at the decade at or below fMin. For 20..20000 that decade is 10, giving ticks 20, 50,
  // 100, 200, 500 … 10000 and 20000. The ±0.1 % slack keeps ticks that fall exactly on the range's
  // ends.
  for (double decade = std::pow(10.0, std::floor(std::log10(fMin))); decade <= fMax; decade *= 10)
    for (double m : {1.0, 2.0, 5.0}) {
      const double f = decade * m;
      if (f >= fMin * 0.999 && f <= fMax * 1.001) ticks.push_back({f, m == 1.0});
    }
  return ticks;
}

QString FrequencyLabel(double hz) {
  if (hz >= 1000) {
    const double k = hz / 1000;
    return QString::number(k, 'g', 3) + "k";
  }
  return QString::number(hz, 'g', 3);
}

QColor LevelColour(double t) {
  struct Stop {
    double at;
    int r, g, b;
  };
  static constexpr Stop stops[] = {
      {0.00, 20, 0, 110},  {0.18, 0, 70, 230},   {0.36, 0, 190, 240}, {0.52, 50, 205, 90},
      {0.68, 240, 225, 0}, {0.84, 255, 130, 0},  {1.00, 190, 0, 0},
  };
  if (!(t > 0)) t = 0;  // NaN too
  if (t > 1) t = 1;
  // Interpolates linearly between the two stops around t. For example, t = 0.6 lies halfway from
  // 0.52 to 0.68 and gives (145, 215, 45).
  for (std::size_t i = 1; i < std::size(stops); ++i) {
    if (t <= stops[i].at) {
      const Stop& a = stops[i - 1];
      const Stop& b = stops[i];
      const double u = (t - a.at) / (b.at - a.at);
      return QColor(int(a.r + (b.r - a.r) * u), int(a.g + (b.g - a.g) * u), int(a.b + (b.b - a.b) * u));
    }
  }
  return QColor(stops[std::size(stops) - 1].r, stops[std::size(stops) - 1].g,
                stops[std::size(stops) - 1].b);
}

QFont PlotFont(int pixels, bool bold) {
  QFont font("DejaVu Sans");
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

void DrawPlotFrame(QPainter& painter, const QRect& picture, const QRect& plot,
                   const QString& title, const QString& xName, const QString& yName) {
  painter.fillRect(picture, Qt::white);
  painter.setPen(Qt::black);
  painter.setFont(PlotFont(17, true));
  // The title box runs from the top of the picture to 8 px above the plot, with the text aligned
  // to its bottom.
  painter.drawText(QRect(plot.left(), 0, plot.width(), plot.top() - 8),
                   Qt::AlignHCenter | Qt::AlignBottom, title);
  painter.setFont(PlotFont(13));
  painter.drawText(QRect(plot.left(), plot.bottom() + 24, plot.width(), 22), Qt::AlignCenter,
                   xName);
  painter.save();
  // Turned −90°, so the y-axis name reads upwards, 52 px left of the plot.
  painter.translate(plot.left() - 52, plot.center().y());
  painter.rotate(-90);
  painter.drawText(QRect(-plot.height() / 2, -11, plot.height(), 22), Qt::AlignCenter, yName);
  painter.restore();
}

void DrawFrequencyAxis(QPainter& painter, const QRect& plot, const FrequencyScale& scale,
                       bool gridLines) {
  painter.setFont(PlotFont(12));
  for (const auto& [f, decade] : FrequencyTicks(scale.fMin, scale.fMax)) {
    // Rounded to whole pixels so the one-pixel lines stay sharp. Decade ticks get darker grid
    // lines than the 2 and 5 ticks.
    const int x = int(std::lround(scale.X(f)));
    if (gridLines) {
      painter.setPen(QPen(QColor(0, 0, 0, decade ? 70 : 35), 1));
      painter.drawLine(x, plot.top(), x, plot.bottom());
    }
    painter.setPen(Qt::black);
    painter.drawLine(x, plot.bottom(), x, plot.bottom() + 5);
    painter.drawText(QRect(x - 30, plot.bottom() + 6, 60, 16), Qt::AlignHCenter | Qt::AlignTop,
                     FrequencyLabel(f));
  }
}

}  // namespace balloon
