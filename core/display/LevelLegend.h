#pragma once
// The legend's levels: beside the colour bars, the sound pressure level in dB at which
// some of the bars begin, so a level can be read off the balloon. They follow the Colour
// Map factor, or the colour range below the balloon's own maximum.

#include <array>

#include "base/Canvas.h"
#include "display/BalloonViews.h"
#include "display/ColourScale.h"

namespace balloon {

/// The bars that carry a level, from the top: between the legend's "SPL" at the top and
/// its "MIN" at the bottom.
constexpr std::array<int, 7> kLabelledLegendBars = {37, 31, 25, 19, 13, 7, 2};

/// One label: its text's top-left corner and the level it names.
struct LegendLabel {
  int x = 0, y = 0;
  int bar = 0;
  double levelDb = 0;  // NaN: no level (a Colour Map of 0 puts every level on one colour)
};

/// The labels of the mapping, in the order of kLabelledLegendBars.
std::array<LegendLabel, kLabelledLegendBars.size()> LegendLabels(const ColourMapping& mapping);

/// Clears the strip right of the bars between "SPL" and "MIN" and, when `inDb`, writes
/// each label as "72 dB" (whole dB), vertically centred on the lower edge of its bar.
/// UI thread; no allocation.
void DrawLegendLevels(Canvas& canvas, const ColourMapping& mapping, bool inDb);

/// The same for the display settings and the balloon last shaped.
void DrawLegendLevels(Canvas& canvas, const DisplaySettings& display, const BalloonViews& views);

}  // namespace balloon
