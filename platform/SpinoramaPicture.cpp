/*
 * Draws the spinorama chart as an image and saves it beside its tables. SpinoramaPlotArea fixes
 * the plot's place in the picture, and SpinoramaLevelRange picks the 50 dB level window.
 * DrawSpinorama paints the grid, axes, the curves from Styles and a legend. WriteSpinorama writes
 * the tables first and the picture only after they succeed.
 */
#include "platform/SpinoramaPicture.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "base/PathText.h"
#include "platform/PlotAxes.h"

namespace balloon {

namespace {

// Both axes span 50 dB: the level axis at the left and the directivity-index axis at the right.
constexpr double kSpanDb = 50;

struct CurveStyle {
  const FrequencyCurve* values;
  const char* name;
  QColor colour;
  double width;
  Qt::PenStyle style;
  bool directivity;  // on the right axis
};

// Lists the curves in drawing order, so later ones are drawn over earlier ones. The two index
// curves are dashed and scaled to the right axis. The pointers refer into `spin`, which must
// outlive the list.
std::vector<CurveStyle> Styles(const Spinorama& spin) {
  const QColor black(0, 0, 0), blue(0, 110, 210), orange(230, 120, 0), red(200, 0, 0);
  return {
      {&spin.onAxis, "On Axis", black, 2, Qt::SolidLine, false},
      {&spin.listeningWindow, "Listening Window", blue, 2, Qt::SolidLine, false},
      {&spin.earlyReflections, "Early Reflections", orange, 2, Qt::SolidLine, false},
      {&spin.soundPower, "Sound Power", red, 2, Qt::SolidLine, false},
      {&spin.sphereSoundPower, "Sound Power (sphere)", red, 1, Qt::DotLine, false},
      {&spin.soundPowerDi, "Sound Power DI", red, 2, Qt::DashLine, true},
      {&spin.earlyReflectionsDi, "Early Reflections DI", orange, 2, Qt::DashLine, true},
  };
}

double Clamp(double x, double lo, double hi) { return std::clamp(x, lo, hi); }

}  // namespace

QRect SpinoramaPlotArea(QSize size) {
  // Margins are 80 pixels left and right, 48 above and 104 below for the axis name and legend. For
  // example, a 1200 x 800 picture gives a plot at (80, 48) that is 1040 x 648.
  return QRect(80, 48, size.width() - 80 - 80, size.height() - 48 - 104);
}

std::pair<double, double> SpinoramaLevelRange(const Spinorama& spin, double fMin, double fMax) {
  double loudest = -INFINITY;
  for (const FrequencyCurve* c : {&spin.onAxis, &spin.listeningWindow, &spin.earlyReflections,
                                  &spin.soundPower, &spin.sphereSoundPower})
    for (int k = 0; k < spin.bandPoints; ++k) {
      const double f = spin.frequencies[std::size_t(k)], v = (*c)[std::size_t(k)];
      if (f >= fMin && f <= fMax && std::isfinite(v)) loudest = std::max(loudest, v);
    }
  // The top is the next multiple of 5 strictly above the loudest value in range: 87.3 dB gives 90,
  // and exactly 90 gives 95. With no finite value in range, the window runs from 100 down to 50.
  const double top = std::isfinite(loudest) ? (std::floor(loudest / 5) + 1) * 5 : 100;
  return {top, top - kSpanDb};
}

QImage DrawSpinorama(const Spinorama& spin, const QString& title, const PlotOptions& options) {
  QImage image = BlankPicture(options);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect plot = SpinoramaPlotArea(image.size());
  DrawPlotFrame(painter, image.rect(), plot, title, "Frequency (Hz)", "Level (dB SPL)");
  const auto [fMin, fMax] = PlotFrequencyRange(spin.frequencies, options.fMin, options.fMax);
  const FrequencyScale scale{fMin, fMax, double(plot.left()), double(plot.width())};
  const auto [top, bottom] = SpinoramaLevelRange(spin, fMin, fMax);
  // The indexes sit low on their own axis, as published charts draw them: −5 .. 45 dB
  // unless one falls below −5 dB.
  double diBottom = -5;
  // Every band point counts here, not only those within the frequency range. An index of -7.2 dB
  // floors to -10, giving an axis from -10 to 40 dB; the bottom never goes below -50.
  for (const FrequencyCurve* c : {&spin.soundPowerDi, &spin.earlyReflectionsDi})
    for (int k = 0; k < spin.bandPoints; ++k)
      if (std::isfinite((*c)[std::size_t(k)]))
        diBottom = std::min(diBottom, std::floor((*c)[std::size_t(k)] / 5) * 5);
  diBottom = std::max(diBottom, -50.0);
  const double diTop = diBottom + kSpanDb;
  auto y = [&](double value, double lo, double hi) {
    // Maps `lo` to the plot's bottom edge and `hi` to a full plot height above it.
    return plot.bottom() - (value - lo) / (hi - lo) * plot.height();
  };

  // Level grid every 5 dB, labelled every 10 at the left; the index axis at the right.
  painter.setFont(PlotFont(12));
  // Draws eleven lines from bottom to top; the even ones are darker and carry labels, so labels
  // fall every 10 dB on both axes.
  for (int i = 0; i <= int(kSpanDb / 5); ++i) {
    const double level = bottom + 5 * i, di = diBottom + 5 * i;
    const int yy = int(std::lround(y(level, bottom, top)));
    painter.setPen(QPen(QColor(0, 0, 0, i % 2 == 0 ? 60 : 30), 1));
    painter.drawLine(plot.left(), yy, plot.right(), yy);
    painter.setPen(Qt::black);
    if (i % 2 == 0) {
      painter.drawText(QRect(plot.left() - 46, yy - 8, 40, 16), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(level));
      painter.drawText(QRect(plot.right() + 6, yy - 8, 40, 16), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::number(di));
    }
  }
  DrawFrequencyAxis(painter, plot, scale, true);
  painter.save();
  painter.setFont(PlotFont(13));
  painter.setPen(Qt::black);
  // The index axis's name is turned to read downward, 56 pixels right of the plot and centred on
  // its height.
  painter.translate(plot.right() + 56, plot.center().y());
  painter.rotate(90);
  painter.drawText(QRect(-plot.height() / 2, -11, plot.height(), 22), Qt::AlignCenter,
                   "Directivity index (dB)");
  painter.restore();

  const std::vector<CurveStyle> styles = Styles(spin);
  painter.setClipRect(plot);
  for (const CurveStyle& s : styles) {
    const double lo = s.directivity ? diBottom : bottom, hi = s.directivity ? diTop : top;
    QPainterPath path;
    bool open = false;
    for (int k = 0; k < spin.bandPoints; ++k) {
      const double f = spin.frequencies[std::size_t(k)], v = (*s.values)[std::size_t(k)];
      // A point out of range or not finite ends the current run, so the curve shows a gap instead
      // of a line across the missing bands.
      if (f < fMin || f > fMax || !std::isfinite(v)) {
        open = false;
        continue;
      }
      // Values beyond the axis are held 2 dB past its ends, so they land just outside the plot and
      // are clipped, rather than far off.
      const QPointF point(scale.X(f), y(Clamp(v, lo - 2, hi + 2), lo, hi));
      if (open) path.lineTo(point); else path.moveTo(point);
      open = true;
    }
    painter.setPen(QPen(s.colour, s.width, s.style));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
  }
  painter.setClipping(false);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  // The frame is drawn after the curves, with clipping off, so it lies over their ends.
  painter.drawRect(plot.adjusted(0, 0, -1, -1));

  // The legend: two rows under the frequency axis's name.
  painter.setFont(PlotFont(12));
  const int perRow = 4;
  const int cellWidth = plot.width() / perRow;
  for (std::size_t i = 0; i < styles.size(); ++i) {
    const int x = plot.left() + int(i % perRow) * cellWidth + 10;
    // Four entries fit in a row, so the seven curves fill one row of four and one of three, 62 and
    // 82 pixels below the plot.
    const int yy = plot.bottom() + 62 + int(i / perRow) * 20;
    // Each legend sample line is one pixel wider than its curve.
    painter.setPen(QPen(styles[i].colour, styles[i].width + 1, styles[i].style));
    painter.drawLine(x, yy, x + 30, yy);
    painter.setPen(Qt::black);
    painter.drawText(QRect(x + 36, yy - 9, cellWidth - 46, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QString(styles[i].name) + (styles[i].directivity ? " (right)" : ""));
  }
  return image;
}

ExportResult WriteSpinorama(const Spinorama& spin, const std::string& folder, const std::string& prefix,
                            const QString& title, const PlotOptions& options) {
  ExportResult result = ExportSpinTables(spin, folder, prefix);
  // When the tables fail, no picture is drawn.
  if (!result.ok) return result;
  const std::string path = PathIn(folder, prefix) +
                           "spinorama.png";
  const WriteResult written = SavePng(DrawSpinorama(spin, title, options), path);
  if (!written.ok) {
    result.ok = false;
    result.error = "Unable to write " + path + ": " + written.error;
    // The table files already written stay listed in `written`, even though `ok` is false.
    return result;
  }
  result.written.push_back(path);
  return result;
}

}  // namespace balloon
