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
#include "model/StoreArray.h"
#include "model/Workspaces.h"

namespace balloon {

// Curve slots: 0..9 level curves, 10..19 phase curves, 20..22 Ref, In and window against
// time, 25 and 26 the calibration level and phase. 760 floats each.
constexpr int kCurveSlotCount = 27;
constexpr int kCurveSlotLength = 760;

// Trailing fields of the curve slots 0..19, 25, 26 (values at 0..749).
constexpr int kSlotShown = 750, kSlotRed = 751, kSlotGreen = 752, kSlotBlue = 753,
              kSlotPenWidth = 754, kSlotPenStyle = 755;
// Trailing fields of the time slots 20..22 (values at 0..751).
constexpr int kTimeSlotShown = 752, kTimeSlotRed = 753, kTimeSlotGreen = 754,
              kTimeSlotBlue = 755, kTimeSlotPenWidth = 756, kTimeSlotPenStyle = 757;

struct CurveColour {
  int red, green, blue, width, style;
};
/// Colours of the level and phase curves in slots 0..19.
extern const std::array<CurveColour, 10> kCurveColourTable;
/// Writes a curve slot's colour (from `colour`) and pen (width and style from `pen`) into its
/// trailing fields; whether it is shown is left as it is.
void SetSlotColour(std::span<float> slot, const CurveColour& colour, const CurveColour& pen);

// Beyond the curve slots: six distortion slots for the last sweep measurement, in the
// level slots' layout (values at 0..749, then shown flag, colour, pen width and style): the
// 2nd and 3rd harmonics and the THD as levels (SPL - 90, like the level slots), then the
// same three in percent of the fundamental. NaN where a value was not measured.
constexpr int kDistortionSlotCount = 6;
constexpr int kH2DbSlot = 0, kH3DbSlot = 1, kThdDbSlot = 2;
constexpr int kH2PercentSlot = 3, kH3PercentSlot = 4, kThdPercentSlot = 5;

constexpr int kDeviceNameSlots = 20;
constexpr int kDeviceNameLength = 128;
/// The names of one direction's first devices, each cut to fit and NUL-terminated.
using DeviceNameTable = std::array<std::array<char, kDeviceNameLength>, kDeviceNameSlots>;

class MeasurementStores {
 public:
  /// Allocates every store (about 95 MB); throws std::bad_alloc when memory is short.
  MeasurementStores();

  BalloonMatrix matrix;

  MlsTables mls;
  Recording recording;
  RecoveryWork recovery;
  AnalysisWindows windows;
  PreEmphasisWork preEmphasis;
  FftTables fft;
  SpectrumWork spectrum;

  /// Slot `i` of the curve store (760 floats).
  std::span<float> CurveSlot(int i) { return {curveSlots_.data() + i * kCurveSlotLength, kCurveSlotLength}; }
  std::span<const float> CurveSlot(int i) const {
    return {curveSlots_.data() + i * kCurveSlotLength, kCurveSlotLength};
  }

  /// Distortion slot `i` (0..5, 760 floats).
  std::span<float> DistortionSlot(int i) {
    return {distortionSlots_.data() + i * kCurveSlotLength, kCurveSlotLength};
  }
  std::span<const float> DistortionSlot(int i) const {
    return {distortionSlots_.data() + i * kCurveSlotLength, kCurveSlotLength};
  }

  StoreArray<LevelPhase> calibrationCurve{750};

  DeviceNameTable inputDeviceNames{};
  DeviceNameTable outputDeviceNames{};

 private:
  StoreArray<float> curveSlots_{kCurveSlotCount * kCurveSlotLength};
  StoreArray<float> distortionSlots_{kDistortionSlotCount * kCurveSlotLength};
};

}  // namespace balloon
