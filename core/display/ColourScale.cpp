#include "display/ColourScale.h"

#include <cmath>

#include "model/Settings.h"

namespace balloon {

const std::array<Rgb, kColourScaleEntries> kColourScale = {{
    {0, 0, 128},   {0, 0, 196},   {0, 0, 228},   {0, 32, 255},  {0, 64, 255},
    {0, 96, 255},  {0, 128, 255}, {0, 164, 255}, {0, 196, 255}, {0, 228, 255},
    {0, 255, 255}, {0, 255, 196}, {0, 242, 164}, {0, 232, 128}, {0, 222, 96},
    {0, 212, 64},  {0, 196, 32},  {0, 164, 0},   {0, 128, 0},   {0, 128, 0},
    {0, 164, 0},   {64, 164, 0},  {64, 196, 0},  {96, 228, 0},  {164, 255, 0},
    {196, 255, 0}, {228, 255, 0}, {255, 255, 0}, {255, 228, 0}, {255, 192, 0},
    {255, 164, 0}, {255, 128, 0}, {255, 96, 0},  {255, 64, 0},  {255, 32, 0},
    {228, 0, 0},   {196, 0, 0},   {128, 0, 0},
}};

namespace {

// Truncates a scaled radius to a scale index without undefined behaviour: NaN and
// negatives give 0, anything from 37 up gives 37.
unsigned ClampIndex(double scaled) {
  if (!(scaled > 0.0)) return 0;
  if (scaled >= kColourScaleEntries - 1) return kColourScaleEntries - 1;
  return static_cast<unsigned>(scaled);
}

}  // namespace

unsigned ColourIndex(double radius, int colourMap) {
  return ClampIndex((colourMap * 0.02) * radius);
}

unsigned ColourIndexBetween(double r1, double r2, int colourMap) {
  return ClampIndex(((colourMap * 0.02) * (r1 + r2)) * 0.5);
}

ColourMapping ColourMappingOf(const DisplaySettings& display, float maxRadius) {
  const int range = display.colourRangeDb;
  if (range <= 0) return {display.colourMap * 0.02, 0.0};
  // A radius step is 2 dB (r = (L + 80) / 2): the range spans range / 2 radius units,
  // split evenly into the 38 entries, and the maximum itself lands on entry 37.
  const double span = range * 0.5;
  const double gain = kColourScaleEntries / span;
  const double bottom = double(maxRadius) - span;
  return {gain, gain * bottom};
}

unsigned ColourIndex(double radius, const ColourMapping& mapping) {
  if (mapping.offset == 0.0) return ClampIndex(mapping.gain * radius);
  return ClampIndex(mapping.gain * radius - mapping.offset);
}

unsigned ColourIndexBetween(double r1, double r2, const ColourMapping& mapping) {
  if (mapping.offset == 0.0) return ClampIndex((mapping.gain * (r1 + r2)) * 0.5);
  return ClampIndex((mapping.gain * (r1 + r2)) * 0.5 - mapping.offset);
}

double EntryLevelDb(int index, const ColourMapping& mapping) {
  if (!(mapping.gain > 0.0)) return std::nan("");
  // Entry i begins at the radius r = (i + offset) / gain; the level is S = 2r + 10 dB SPL.
  const double radius = (index + mapping.offset) / mapping.gain;
  return 2.0 * radius + 10.0;
}

void DrawLevelCell(Canvas& canvas, unsigned index, int x, int y, DisplayMode displayMode) {
  int half;
  if (displayMode == kRawMode || displayMode == kCoarseMode) {
    half = 4;
  } else if (displayMode == kFineMode) {
    half = 3;
  } else {
    return;
  }
  const Rgb colour = kColourScale[index > 37 ? 37 : index];
  canvas.Rectangle(x - half, y - half, x + half, y + half, Pen{colour, 1}, Brush{colour});
}

void DrawColourLegend(Canvas& canvas) {
  for (int i = 0; i <= 38; ++i) {
    const Rgb colour = kColourScale[i == 38 ? 37 : static_cast<std::size_t>(i)];
    canvas.Rectangle(1130, 694 - 18 * i, 1160, 709 - 18 * i, Pen{colour, 1}, Brush{colour});
  }
  const TextStyle text{};
  canvas.Text(1162, 5, "MAX", text);
  canvas.Text(1162, 20, "SPL", text);
  canvas.Text(1162, 690, "MIN", text);
  canvas.Text(1162, 705, "SPL", text);
}

}  // namespace balloon
