#pragma once
// A balloon file of a baffled piston (radius 0.1 m, 90 dB on axis, 10 Hz .. 50 kHz) for
// the export and plot commands to read.

#include <memory>
#include <string>

#include "files/BalloonFile.h"
#include "support/ClosedFormBalloons.h"

namespace balloon::test {

/// Writes the piston's balloon on the step's grid to `path`; false when it cannot.
inline bool WritePistonBalloonFile(const std::string& path, GridStep angleStep, double radiusM = 0.1) {
  auto matrix = std::make_unique<BalloonMatrix>();
  FrequencyAxis axis;
  axis.Compute(3, 6);
  FillPistonBalloon(*matrix, angleStep, axis, radiusM);
  BalloonFileSettings settings;
  settings.angleStep = static_cast<int>(angleStep);
  settings.fromIndex = 3;
  settings.toIndex = 6;
  return WriteBalloonFile(path, *matrix, settings).ok;
}

}  // namespace balloon::test
