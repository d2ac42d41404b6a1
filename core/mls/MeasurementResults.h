#pragma once
// What the last measurement left for the next action: where the recovery found both
// peaks (no frequency response without them), the level meter's peaks, and the level
// correction taken from the Ref curve. Process-wide: it outlives the measurement dialog,
// so "IR -> SPL" still works on the last responses after the dialog was closed and opened.

#include <array>

#include "dsp/ImpulseRecovery.h"
#include "mls/AudioRecording.h"
#include "model/Stores.h"

namespace balloon {

struct MeasurementResults {
  ImpulsePeaks peaks;
  LevelPeaks levels;
  std::array<float, kFrequencyPoints> refCorrection{};
};

}  // namespace balloon
