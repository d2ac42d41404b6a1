#pragma once
// The −6 dB beamwidth in a plane: the angle between the first directions either side of
// the front where the level has fallen 6 dB below the on-axis level, each found by linear
// interpolation in dB between the two grid angles around the crossing.

#include <optional>
#include <span>
#include <vector>

#include "analysis/BalloonGrid.h"
#include "analysis/MeasuredBalloon.h"

namespace balloon {

/// Levels along the cut at axis point k, in dB relative to the cut's 0° point; NaN where a
/// point holds no measurement at k (outside the band, or never measured).
std::vector<double> RelativePlaneLevels(const MeasuredBalloon& balloon,
                                        std::span<const PlanePoint> cut, int k);

/// The beamwidth in degrees of levels along a cut (relative to its 0° point); nullopt when
/// the level does not fall by `dropDb` on both sides before ±180°, or meets a NaN first.
std::optional<double> BeamwidthDeg(std::span<const PlanePoint> cut,
                                   std::span<const double> relativeDb, double dropDb = 6.0);

/// The beamwidth in a plane at every axis point (nullopt outside the measured band).
std::vector<std::optional<double>> BeamwidthOverFrequency(const MeasuredBalloon& balloon,
                                                          Plane plane, double dropDb = 6.0);

}  // namespace balloon
