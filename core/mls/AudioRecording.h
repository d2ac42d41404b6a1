#pragma once
// Turning a finished recording into the two float records the impulse recovery works on.

#include <cstdint>
#include <span>

#include "model/Settings.h"

namespace balloon {

// The largest absolute converted sample of each channel; the level meter shows each / 1100.
struct LevelPeaks {
  float ref = 0;
  float in = 0;
};

/// Converts the first 263,499 stereo frames of `captureCopy` (signed 32-bit, little-endian,
/// left = Ref, right = In) into `refRecord` and `inRecord` (RefRecord and InRecord): sample
/// / 42000 in double, times RefSign or InSign, rounded once to float; the rest of the first
/// 536,000 entries of both (or all of a shorter record) is cleared. Frames the copy or a
/// record does not hold are not converted (silence in the records). Returns the level
/// peaks (taken before the signs). One vector pass where the processor has AVX2, the same
/// bits as sample by sample. UI thread; allocates nothing.
LevelPeaks ConvertRecording(std::span<const std::uint8_t> captureCopy, std::span<float> refRecord,
                            std::span<float> inRecord, const MlsSettings& settings);

}  // namespace balloon
