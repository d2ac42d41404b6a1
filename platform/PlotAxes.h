#pragma once
// What the directivity pictures share: the log-frequency scale, its 1-2-5 ticks and their
// labels, the level palette of the polar maps, and the frame with title and axis names.
// UI thread (QPainter on a QImage needs no display).

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>
#include <array>
#include <utility>
#include <vector>

namespace balloon {

/// Maps frequencies on a log scale onto pixels left .. left + width.
struct FrequencyScale {
  double fMin = 20, fMax = 20'000;
  double left = 0, width = 1;

  double X(double hz) const;
};

/// The range to plot: the wanted range clipped to the balloon's axis, or the whole axis
/// when the two do not overlap; never empty.
std::pair<double, double> PlotFrequencyRange(const std::array<float, 750>& axis, double wantedMin,
                                             double wantedMax);

/// 1-2-5 ticks within the range, and whether each is a decade (labelled boldly).
std::vector<std::pair<double, bool>> FrequencyTicks(double fMin, double fMax);

/// "20", "500", "1k", "2.5k", "20k".
QString FrequencyLabel(double hz);

/// The polar maps' palette: 0 = quietest (dark blue) .. 1 = loudest (dark red), through
/// blue, cyan, green, yellow and orange. Values outside 0..1 (NaN included) are clamped.
QColor LevelColour(double t);

/// DejaVu Sans at `pixels`, antialiased, optionally bold.
QFont PlotFont(int pixels, bool bold = false);

/// Fills the picture white, writes the title centred above `plot`, the x-axis name below
/// it and the y-axis name turned up along its left side.
void DrawPlotFrame(QPainter& painter, const QRect& picture, const QRect& plot,
                   const QString& title, const QString& xName, const QString& yName);

/// Vertical grid lines and labels of the frequency ticks under `plot`.
void DrawFrequencyAxis(QPainter& painter, const QRect& plot, const FrequencyScale& scale,
                       bool gridLines);

}  // namespace balloon
