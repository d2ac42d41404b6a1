#pragma once
// What the last measurement left for the next action: where the recovery found both
// peaks (no frequency response without them), the level meter's peaks, and the level
// correction taken from the Ref curve. Process-wide: it outlives the measurement dialog,
// so "IR -> SPL" still works on the last responses after the dialog was closed and opened.

#include <array>
#include <limits>

#include "dsp/ImpulseRecovery.h"
#include "mls/AudioRecording.h"
#include "model/Stores.h"

namespace balloon {

struct MeasurementResults {
  ImpulsePeaks peaks;
  LevelPeaks levels;
  std::array<float, kFrequencyPoints> refCorrection{};
  /// The timing reference the last curve took out, and the In response's arrival after the
  /// Ref's (NaN: none), in milliseconds.
  double timingMs = 0;
  double arrivalMs = std::numeric_limits<double>::quiet_NaN();
};

}  // namespace balloon
