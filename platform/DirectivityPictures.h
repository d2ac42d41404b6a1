#pragma once
// The set of directivity pictures and the directivity table written into one folder:
// "<prefix>polar-map-hor.png", "<prefix>polar-map-ver.png", "<prefix>polar-plots.png",
// "<prefix>directivity-index.png" and "<prefix>directivity.txt". UI thread.

#include <span>
#include <string>
#include <vector>

#include "analysis/ExportResult.h"
#include "analysis/MeasuredBalloon.h"
#include "platform/DirectivityPlots.h"

namespace balloon {

struct PictureChoice {
  bool polarMaps = true;
  bool polarPlots = true;
  bool directivity = true;  // the DI picture and the table
};

/// The plot options limited to the balloon's measured band (all of it when the wanted
/// range lies outside).
PlotOptions WithinBand(const MeasuredBalloon& balloon, PlotOptions options);

/// The polar plots' frequencies when none are chosen: 500 Hz .. 16 kHz in octaves,
/// those inside the plotted range and the measured band, as axis indices without repeats.
std::vector<int> DefaultPolarFrequencies(const MeasuredBalloon& balloon, const PlotOptions& options);

/// The axis points nearest to the wanted frequencies (within the measured band), without
/// repeats, in order.
std::vector<int> NearestFrequencies(const MeasuredBalloon& balloon, std::span<const double> hz);

/// Draws and writes the chosen pictures into `folder` (which must exist); `name` goes into
/// the titles. Stops at the first file that cannot be written.
ExportResult WriteDirectivityPictures(const MeasuredBalloon& balloon, const std::string& folder,
                                      const std::string& prefix, const std::string& name,
                                      std::span<const int> polarFrequencies,
                                      const PlotOptions& options, const PictureChoice& choice = {});

}  // namespace balloon
