#include "mls/AudioRecording.h"

#include <algorithm>
#include <cmath>

#include "base/LittleEndian.h"

namespace balloon {

namespace {
constexpr std::size_t kClearedEntries = 536'000;
// The last of the 263,500 recorded frames is not used.
constexpr std::size_t kConvertedFrames = 263'499;
constexpr double kSampleDivisor = 42'000.0;
}  // namespace

LevelPeaks ConvertRecording(std::span<const std::uint8_t> captureCopy, std::span<float> refRecord,
                            std::span<float> inRecord, const MlsSettings& settings) {
  std::fill_n(refRecord.data(), std::min(kClearedEntries, refRecord.size()), 0.0f);
  std::fill_n(inRecord.data(), std::min(kClearedEntries, inRecord.size()), 0.0f);
  const std::size_t frames =
      std::min({kConvertedFrames, captureCopy.size() / 8, refRecord.size(), inRecord.size()});
  const double refSign = settings.refSign < 0 ? -1.0 : 1.0;
  const double inSign = settings.inSign < 0 ? -1.0 : 1.0;
  LevelPeaks peaks;
  for (std::size_t k = 0; k < frames; ++k) {
    const double r = le::ReadI32(captureCopy, 8 * k) / kSampleDivisor;
    const double m = le::ReadI32(captureCopy, 8 * k + 4) / kSampleDivisor;
    if (std::fabs(r) > peaks.ref) peaks.ref = static_cast<float>(std::fabs(r));
    if (std::fabs(m) > peaks.in) peaks.in = static_cast<float>(std::fabs(m));
    refRecord[k] = static_cast<float>(refSign * r);
    inRecord[k] = static_cast<float>(inSign * m);
  }
  return peaks;
}

}  // namespace balloon
