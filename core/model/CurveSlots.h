#pragma once
// Showing a curve slot: its shown flag, colour and pen, the six fields after its values.

#include <span>

#include "model/Stores.h"

namespace balloon {

/// Shows `slot` drawn in the colour of `colour` with the pen width and style of `pen`: the
/// shown flag at `shownField`, then red, green, blue, pen width and pen style. The level,
/// phase, calibration and distortion slots keep them from kSlotShown on, the time slots
/// (20..22) from kTimeSlotShown on.
inline void ShowSlot(std::span<float> slot, const CurveColour& colour, const CurveColour& pen,
                     int shownField = kSlotShown) {
  slot[static_cast<std::size_t>(shownField)] = 1.0f;
  // The fields keep their order after the flag: the time slots' lie two further on.
  SetSlotColour(slot.subspan(static_cast<std::size_t>(shownField - kSlotShown)), colour, pen);
}

/// The same with the colour and the pen of one entry.
inline void ShowSlot(std::span<float> slot, const CurveColour& look, int shownField = kSlotShown) {
  ShowSlot(slot, look, look, shownField);
}

}  // namespace balloon
