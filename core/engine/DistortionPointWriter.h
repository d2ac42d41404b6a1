#pragma once
// Collects the distortion of every point measured with a sweep into a DistortionBalloon,
// beside the balloon matrix the BalloonPointWriter fills: the THD and the 2nd and 3rd
// harmonics at the point's grid place (the whole last row for the point straight below).
// A point measured with the MLS clears its place (its old distortion no longer belongs to
// the curve there). The distortion balloon is made at the first sweep point, on that
// point's grid step and frequency axis, and made afresh when either changes.

#include <optional>

#include "engine/MeasurementEvents.h"
#include "files/DistortionFile.h"

namespace balloon {

class DistortionPointWriter : public MeasurementListener {
 public:
  void OnPointMeasured(const MeasuredPoint& point) override;

  /// The distortion collected so far; empty until a sweep point was measured.
  const std::optional<DistortionBalloon>& Balloon() const { return balloon_; }
  /// The same, to be replaced when a balloon is loaded (its sidecar, or nothing).
  std::optional<DistortionBalloon>& Storage() { return balloon_; }

 private:
  std::optional<DistortionBalloon> balloon_;
};

}  // namespace balloon
