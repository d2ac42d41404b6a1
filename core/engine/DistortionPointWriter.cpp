/*
 * Stores a sweep point's THD, H2 and H3 curves in the distortion balloon at its grid place, or
 * all-NaN curves for a point without them. A sweep point whose angle step or frequency range
 * differs from the balloon's first makes the balloon afresh.
 */
#include "engine/DistortionPointWriter.h"

#include <array>
#include <limits>

namespace balloon {

void DistortionPointWriter::OnPointMeasured(const MeasuredPoint& point) {
  const MeasurementPlace& place = point.place;
  if (!place.known) return;
  const SweepCurves* curves = point.distortion;
  if (curves) {
    const bool fits = balloon_ && balloon_->AngleStep() == static_cast<int>(place.angleStep) &&
                      balloon_->FromIndex() == point.settings.fromIndex &&
                      balloon_->ToIndex() == point.settings.toIndex;
    // A new balloon replaces the old one whole, so the distortion of every earlier point is gone.
    if (!fits) balloon_ = DistortionBalloon::Make(static_cast<int>(place.angleStep), point.settings.fromIndex,
                                                  point.settings.toIndex);
  }
  // An MLS point that arrives before any sweep point has no balloon to clear and is skipped.
  if (!balloon_) return;
  static const std::array<float, kDistortionPoints> kNotMeasured = [] {
    std::array<float, kDistortionPoints> values{};
    values.fill(std::numeric_limits<float>::quiet_NaN());
    return values;
  }();
  const auto set = [&](int v, int h) {
    if (curves)
      balloon_->SetPoint(v, h, curves->thd, curves->harmonic[0], curves->harmonic[1]);
    else
      balloon_->SetPoint(v, h, kNotMeasured, kNotMeasured, kNotMeasured);
  };
  if (place.BottomPole()) {
    for (int h = 0; h <= place.LastColumn(); ++h) set(place.LastRow(), h);
  } else if (place.OnGrid()) {
    const GridIndex grid = place.Grid();
    set(grid.v, grid.h);
  }
}

}  // namespace balloon
