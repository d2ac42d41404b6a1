/*
 * Gives every curve and distortion slot its own span into one shared float array. The time slots
 * 20..22 get 752 values each and all other slots get 750. The slot methods then change values and
 * look in place.
 */
#include "model/CurveSlots.h"

#include <algorithm>

namespace balloon {

namespace {

// 27 curve slots and 6 distortion slots at 750 values each, plus 2 more for each of the three time
// slots: 33·750 + 3·2 = 24,756 floats.
constexpr std::size_t kTotalValues = (kCurveSlotCount + kDistortionSlotCount) * kSlotValues +
                                     (kLastTimeSlot - kFirstTimeSlot + 1) * (kTimeSlotValues - kSlotValues);

std::size_t ValuesOf(int slot) {
  return static_cast<std::size_t>(slot >= kFirstTimeSlot && slot <= kLastTimeSlot ? kTimeSlotValues
                                                                                  : kSlotValues);
}

}  // namespace

// The first entry draws with a 2-pixel pen; the other nine use 1-pixel solid pens.
const std::array<CurveColour, 10> kCurveColourTable = {{
    {196, 0, 0, 2, 1},
    {0, 164, 0, 1, 1},
    {0, 0, 196, 1, 1},
    {196, 0, 196, 1, 1},
    {96, 0, 0, 1, 1},
    {128, 128, 0, 1, 1},
    {0, 196, 255, 1, 1},
    {228, 128, 0, 1, 1},
    {0, 128, 128, 1, 1},
    {128, 128, 128, 1, 1},
}};

void CurveSlot::Show(const CurveColour& colour, const CurveColour& pen) {
  look.shown = true;
  // Red, green and blue come from colour, while width and style come from pen.
  look.colour = {colour.red, colour.green, colour.blue, pen.width, pen.style};
}

void CurveSlot::ShowValues(std::span<const float> curve) {
  // A longer curve is cut to the slot's length. A shorter one leaves the slot's remaining values
  // as they were.
  std::copy_n(curve.begin(), std::min(curve.size(), values.size()), values.begin());
  look.shown = true;
}

void CurveSlot::Clear() {
  std::fill(values.begin(), values.end(), 0.0f);
  look.shown = false;
}

CurveSlots::CurveSlots() : values_(kTotalValues) {
  float* next = values_.data();
  // This order must match kTotalValues (slots 0..26 first, then the six distortion slots), so that
  // next ends exactly at the end of the array.
  for (int i = 0; i < kCurveSlotCount; ++i) {
    slots_[static_cast<std::size_t>(i)].values = {next, ValuesOf(i)};
    next += ValuesOf(i);
  }
  for (auto& slot : distortion_) {
    slot.values = {next, static_cast<std::size_t>(kSlotValues)};
    next += kSlotValues;
  }
}

}  // namespace balloon
