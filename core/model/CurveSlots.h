#pragma once
// The curve slots of the measurement dialog's plots: each holds its values and a small look
// (shown, colour, pen). 0..9 level curves (SPL - 90), 10..19 phase curves, 20..22 the Ref, In
// and window curves against time, 25 and 26 the calibration level and phase (23 and 24 are
// not used); beside them six distortion slots for the last sweep measurement.

#include <array>
#include <span>

#include "model/StoreArray.h"

namespace balloon {

constexpr int kCurveSlotCount = 27;
/// Values of a level, phase, calibration or distortion slot: one per frequency point.
constexpr int kSlotValues = 750;
/// Values of the time slots 20..22: two samples more than the plot shows.
constexpr int kTimeSlotValues = 752;
constexpr int kFirstTimeSlot = 20, kLastTimeSlot = 22;
/// The time slots: the Ref and In responses and the In window.
constexpr int kRefSlot = 20, kInSlot = 21, kWindowSlot = 22;
constexpr int kCalibrationLevelSlot = 25, kCalibrationPhaseSlot = 26;

// The distortion slots: the 2nd and 3rd harmonics and the THD as levels (SPL - 90, like
// the level slots), then the same three in percent of the fundamental. NaN where a value
// was not measured.
constexpr int kDistortionSlotCount = 6;
constexpr int kH2DbSlot = 0, kH3DbSlot = 1, kThdDbSlot = 2;
constexpr int kH2PercentSlot = 3, kH3PercentSlot = 4, kThdPercentSlot = 5;

/// A colour and a pen: red, green, blue (0..255), the pen's width and its style (2 dotted,
/// 3 dashed, anything else solid).
struct CurveColour {
  int red = 0, green = 0, blue = 0, width = 0, style = 0;
  friend bool operator==(const CurveColour&, const CurveColour&) = default;
};
/// Colours of the level and phase curves in slots 0..19.
extern const std::array<CurveColour, 10> kCurveColourTable;

/// How a slot is drawn. A hidden slot keeps its colour and pen for the next time it is shown.
struct SlotLook {
  bool shown = false;
  CurveColour colour;
  friend bool operator==(const SlotLook&, const SlotLook&) = default;
};

/// One curve: its values (owned by `CurveSlots`, or by a test) and its look.
struct CurveSlot {
  std::span<float> values;
  SlotLook look;

  /// Shows the slot in the red, green and blue of `colour` with the width and style of
  /// `pen`. No allocation.
  void Show(const CurveColour& colour, const CurveColour& pen);
  /// The same with the colour and the pen of one entry.
  void Show(const CurveColour& colourAndPen) { Show(colourAndPen, colourAndPen); }
  /// Copies `curve` (at most the slot's length) into the first values and shows the slot;
  /// the colour and pen stay. No allocation.
  void ShowValues(std::span<const float> curve);
  /// Hides the slot and zeroes its values; the colour and pen stay.
  void Clear();
};

/// The one owner of the curve and distortion slots: all values are allocated together,
/// once, zeroed, and every slot hidden.
class CurveSlots {
 public:
  /// Allocates the values; throws std::bad_alloc when memory is short.
  CurveSlots();
  CurveSlots(const CurveSlots&) = delete;
  CurveSlots& operator=(const CurveSlots&) = delete;
  // A move keeps the allocation, so the slots' spans stay valid.
  CurveSlots(CurveSlots&&) = default;
  CurveSlots& operator=(CurveSlots&&) = default;

  /// Curve slot `i` (0..26).
  CurveSlot& Slot(int i) { return slots_[static_cast<std::size_t>(i)]; }
  const CurveSlot& Slot(int i) const { return slots_[static_cast<std::size_t>(i)]; }
  /// Distortion slot `i` (0..5).
  CurveSlot& DistortionSlot(int i) { return distortion_[static_cast<std::size_t>(i)]; }
  const CurveSlot& DistortionSlot(int i) const { return distortion_[static_cast<std::size_t>(i)]; }

 private:
  StoreArray<float> values_;
  std::array<CurveSlot, kCurveSlotCount> slots_;
  std::array<CurveSlot, kDistortionSlotCount> distortion_;
};

}  // namespace balloon
