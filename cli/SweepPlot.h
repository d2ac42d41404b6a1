#pragma once
// balloon-cli plot's distortion maps: when a balloon measured with sweeps has its
// distortion file beside it ("take.bal" -> "take.distortion"), the total harmonic
// distortion along both planes, drawn like the level polar maps.

#include <string>

#include "analysis/ExportResult.h"
#include "analysis/MeasuredBalloon.h"
#include "platform/DirectivityPlots.h"

namespace balloon::cli {

/// THD is drawn from 0 dB (100 %) down this far re the fundamental (0.1 %).
constexpr double kThdMapRangeDb = 60.0;

/// Draws "thd-map-hor.png" and "thd-map-ver.png" into `folder` from the distortion file
/// beside `balloonPath`. Nothing is written, and the result is ok, when there is no such
/// file; a file that cannot be read or whose grid or frequency axis differ from the
/// balloon's is an error. UI thread.
ExportResult WriteDistortionMaps(const std::string& balloonPath, const MeasuredBalloon& balloon,
                                 const std::string& folder, const std::string& name, const PlotOptions& options);

}  // namespace balloon::cli
