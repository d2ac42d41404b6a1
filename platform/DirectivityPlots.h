#pragma once
// The directivity pictures of a balloon, drawn with QPainter on images (no display
// needed): polar maps of the two planes, polar plots at chosen frequencies, and the
// directivity index with the −6 dB beamwidths. UI thread.

#include <QImage>
#include <QRect>
#include <QString>
#include <span>
#include <string>

#include "analysis/DirectivitySummary.h"
#include "analysis/MeasuredBalloon.h"
#include "analysis/PolarMap.h"
#include "base/AtomicFile.h"

namespace balloon {

struct PlotOptions {
  int width = 1100, height = 650;  // pixels of each picture
  double fMin = 20, fMax = 20'000; // clipped to the balloon's axis
  double rangeDb = 30;             // levels shown below the on-axis level
};

/// A picture of the options' size (kept within 400 × 300 .. 8000 × 8000 pixels), not yet
/// painted.
QImage BlankPicture(const PlotOptions& options);

/// Angle (−180 at the bottom .. +180 at the top) against log frequency, coloured by the
/// level relative to on axis, with a colour bar and contour lines every 3 dB (−6 dB bold).
/// `barLabel` names what the colours stand for (other maps, such as distortion, reuse it).
QImage DrawPolarMap(const PolarMap& map, const QString& title, const PlotOptions& options,
                    const QString& barLabel = "Level re on axis (dB)");

/// Where a polar map picture of `size` draws its field (for overlays and checks).
QRect PolarMapPlotArea(QSize size);

/// Polar plots of both planes side by side, one curve per axis point in `frequencyIndices`
/// (levels relative to on axis; 0° at the top, positive angles clockwise), with a legend.
QImage DrawPolarPlots(const MeasuredBalloon& balloon, std::span<const int> frequencyIndices,
                      const QString& title, const PlotOptions& options);

/// The directivity index over frequency above the −6 dB beamwidths of both planes; gaps
/// where a plane has no beamwidth.
QImage DrawDirectivityCurves(const DirectivitySummary& summary, const QString& title,
                             const PlotOptions& options);

/// Encodes the picture as PNG and writes it atomically.
WriteResult SavePng(const QImage& image, const std::string& path);

}  // namespace balloon
