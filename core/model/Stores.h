#pragma once
// The station's measurement stores: the balloon matrix, the curve slots, the calibration
// curve and the device names, and one of each measurement workspace (model/Workspaces.h).
// They are sized for the longest sequence (262143 samples, order 18) and allocated once, so
// a measurement never allocates; nothing is resized afterwards. The signal-processing
// functions take the workspaces (or spans of them) they read and write, never this owner.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "model/BalloonMatrix.h"
#include "model/BalloonTiming.h"
#include "model/CurveSlots.h"
#include "model/StoreArray.h"
#include "model/Workspaces.h"

namespace balloon {

constexpr int kDeviceNameSlots = 20;
constexpr int kDeviceNameLength = 128;
/// The names of one direction's first devices, each cut to fit and NUL-terminated.
using DeviceNameTable = std::array<std::array<char, kDeviceNameLength>, kDeviceNameSlots>;

class MeasurementStores {
 public:
  /// Allocates every store (about 95 MB); throws std::bad_alloc when memory is short.
  MeasurementStores();

  BalloonMatrix matrix;
  /// The timing reference every point of the matrix was measured with.
  BalloonTiming balloonTiming;

  MlsTables mls;
  Recording recording;
  RecoveryWork recovery;
  AnalysisWindows windows;
  PreEmphasisWork preEmphasis;
  FftTables fft;
  SpectrumWork spectrum;

  /// The curve and distortion slots, with their looks.
  CurveSlots curves;

  StoreArray<LevelPhase> calibrationCurve{750};

  DeviceNameTable inputDeviceNames{};
  DeviceNameTable outputDeviceNames{};
};

}  // namespace balloon
