#pragma once
// The shared measurement stores: every large array that measurement, display, files and
// filters share. They are sized for the longest sequence (262143 samples, order 18) and
// allocated once, so a measurement never allocates; nothing is resized afterwards.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "model/BalloonMatrix.h"
#include "model/StoreArray.h"

namespace balloon {

struct LevelPhase {
  float level = 0;  // dB
  float phase = 0;  // degrees
};

// Curve slots: 0..9 level curves, 10..19 phase curves, 20..22 Ref, In and window against
// time, 25 and 26 the calibration level and phase. 760 floats each.
constexpr int kCurveSlotCount = 27;
constexpr int kCurveSlotLength = 760;
constexpr int kFrequencyPoints = 750;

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

class MeasurementStores {
 public:
  /// Allocates every store (about 95 MB); throws std::bad_alloc when memory is short.
  MeasurementStores();

  BalloonMatrix matrix;

  StoreArray<std::int32_t> mlsScatterTable{268'000};
  StoreArray<std::int32_t> mlsGatherTable{268'000};
  StoreArray<float> hadamardWork{1'072'000};
  StoreArray<float> refWindow{1'072'000};
  StoreArray<float> inWindow{1'072'000};
  StoreArray<float> fftWork{1'072'000};  // complex interleaved
  StoreArray<float> inResponseCopy{3'162'000};
  StoreArray<std::int32_t> mlsBits{2'144'000};
  StoreArray<float> spectrumRe{1'072'000};
  StoreArray<float> spectrumIm{1'072'000};
  StoreArray<std::uint8_t> captureBuffer{4'216'000};
  StoreArray<std::int32_t> playBuffer{1'072'000};  // interleaved stereo frames
  StoreArray<LevelPhase> refLevelCurve{750};
  StoreArray<LevelPhase> inLevelCurve{1'025};
  StoreArray<LevelPhase> responseCurve{2'049};
  StoreArray<LevelPhase> matchedFilterMagnitude{1'025};
  std::array<StoreArray<float>, 3> preEmphasisWork{StoreArray<float>(524'288),
                                                   StoreArray<float>(524'288),
                                                   StoreArray<float>(524'288)};
  StoreArray<std::int32_t> fftIndexWork{655'360};
  StoreArray<float> fftTrigTable{655'360};
  StoreArray<float> refRecord{1'072'000};
  StoreArray<float> inRecord{1'072'000};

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

  std::array<std::array<char, kDeviceNameLength>, kDeviceNameSlots> inputDeviceNames{};
  std::array<std::array<char, kDeviceNameLength>, kDeviceNameSlots> outputDeviceNames{};

 private:
  StoreArray<float> curveSlots_{kCurveSlotCount * kCurveSlotLength};
  StoreArray<float> distortionSlots_{kDistortionSlotCount * kCurveSlotLength};
};

}  // namespace balloon
