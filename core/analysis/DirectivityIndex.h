#pragma once
// The directivity index: how much louder the loudspeaker is on axis than on average over
// the whole sphere. The average weighs every measured direction by the solid angle it
// stands for (see UniqueDirections), so the poles and the 0°/360° seam count once.

#include <array>

#include "analysis/MeasuredBalloon.h"

namespace balloon {

using FrequencyCurve = std::array<double, FrequencyAxis::kPoints>;

/// DI in dB at every axis point: 10·log10(on-axis power / mean power over the sphere). The
/// on-axis point is 0° tilt, 0°. An omnidirectional balloon gives 0 dB; a stored value that
/// is not finite gives NaN at its frequency, and so does a frequency outside the measured
/// band or one where any direction was never measured.
FrequencyCurve DirectivityIndex(const MeasuredBalloon& balloon);

}  // namespace balloon
