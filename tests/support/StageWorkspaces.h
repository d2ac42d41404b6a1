#pragma once
// Workspaces for the measurement stages' tests, sized for the order a test measures with
// instead of the station's whole stores. A header only: the programs that include it link
// the stages' library themselves.

#include <array>
#include <cstddef>
#include <vector>

#include "mls/SplCurve.h"
#include "model/Workspaces.h"

namespace balloon::test {

/// What the SPL curve reads and writes, for curves up to `order`: the records and the In
/// response's copy with room for the latest window start (400), the windows, the
/// transforms, a calibration curve and the window curve, all zero.
struct SplWorkspace {
  explicit SplWorkspace(int order)
      : points(std::size_t{1} << order),
        ref(points + kRecordRoom),
        in(points + kRecordRoom),
        inResponseCopy(points + kRecordRoom),
        windows(points),
        spectrum(2 * points) {}

  SplWork Parts() { return {ref, in, inResponseCopy, windows, fft, spectrum, calibration, windowCurve}; }

  static constexpr std::size_t kRecordRoom = 400;
  std::size_t points;
  std::vector<float> ref, in, inResponseCopy;
  AnalysisWindows windows;
  FftTables fft;
  SpectrumWork spectrum;
  std::array<LevelPhase, kFrequencyPoints> calibration{};
  std::array<float, kFrequencyPoints> windowCurve{};
};

}  // namespace balloon::test
