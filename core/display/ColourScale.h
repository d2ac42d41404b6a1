#pragma once
// The level palette: 38 colours from dark blue (quiet) through cyan, green and yellow to
// dark red (loud), and the legend at the right-hand edge of the balloon area.

#include <array>

#include "base/Canvas.h"
#include "model/Settings.h"

namespace balloon {

constexpr int kColourScaleEntries = 38;
extern const std::array<Rgb, kColourScaleEntries> kColourScale;

/// The scale index of a level radius r: (colourMap × 0.02) × r, truncated and clamped to
/// 0..37. A NaN or negative radius gives 0.
unsigned ColourIndex(double radius, int colourMap);
/// The index of an interpolated point between radii r1 and r2: ((map × 0.02) × (r1 + r2)) × 0.5.
unsigned ColourIndexBetween(double r1, double r2, int colourMap);

/// How level radii fall on the scale: index = gain × r − offset, truncated and clamped.
/// The Colour Map factor alone is gain = ColourMap × 0.02 with no offset; a colour range
/// in dB puts entry 37 at the balloon's maximum and entry 0 that many dB below it.
struct ColourMapping {
  double gain = 1.2;
  double offset = 0;
};
/// The mapping of the display settings; `maxRadius` is the shown balloon's largest level
/// radius (only a colour range uses it).
ColourMapping ColourMappingOf(const DisplaySettings& display, float maxRadius);
unsigned ColourIndex(double radius, const ColourMapping& mapping);
unsigned ColourIndexBetween(double r1, double r2, const ColourMapping& mapping);
/// The sound pressure level in dB where scale entry `index` begins (its lowest level);
/// NaN when the gain is 0 (every level takes entry 0).
double EntryLevelDb(int index, const ColourMapping& mapping);

/// Draws one level cell: a square of ±4 pixels (Raw, Coarse) or ±3 (Fine) around (x, y),
/// outlined and filled in the entry's colour; nothing in Measurement or Test mode.
/// An index above 37 uses entry 37.
void DrawLevelCell(Canvas& canvas, unsigned index, int x, int y, DisplayMode displayMode);

/// The legend: 39 bars (the top two both entry 37) and "MAX"/"SPL"/"MIN"/"SPL".
void DrawColourLegend(Canvas& canvas);

}  // namespace balloon
