#pragma once
// The spinorama chart as loudspeaker reviews publish it: On Axis, Listening Window, Early
// Reflections and Sound Power (and, thin, the whole-sphere sound power) against log
// frequency on a 50 dB level axis at the left, the two directivity indexes on a 50 dB axis
// at the right, 20 Hz .. 20 kHz; and the files of the `spin` command. UI thread (QPainter
// on a QImage needs no display).

#include <QImage>
#include <QString>
#include <string>

#include "analysis/ExportResult.h"
#include "analysis/Spinorama.h"
#include "platform/DirectivityPlots.h"

namespace balloon {

/// Draws the chart; `options` give the size and the frequency range (rangeDb is not used:
/// the chart always spans 50 dB).
QImage DrawSpinorama(const Spinorama& spin, const QString& title, const PlotOptions& options);

/// Where the chart of a picture of `size` draws its curves.
QRect SpinoramaPlotArea(QSize size);

/// The level axis of the chart, top and bottom in dB: 50 dB apart, the top the next 5 dB
/// above the loudest level shown.
std::pair<double, double> SpinoramaLevelRange(const Spinorama& spin, double fMin, double fMax);

/// Writes "<prefix>spin.txt", "<prefix>reflections.txt" and "<prefix>spinorama.png" into
/// `folder` (which must exist); stops at the first file it cannot write.
ExportResult WriteSpinorama(const Spinorama& spin, const std::string& folder, const std::string& prefix,
                            const QString& title, const PlotOptions& options);

}  // namespace balloon
