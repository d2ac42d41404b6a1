#include "display/LevelLegend.h"

#include <cmath>
#include <cstdio>

#include "model/DrawingResources.h"

namespace balloon {

namespace {

constexpr TextStyle kLegendText{FontRole::kLabel, kBlack, false, kBackground};
constexpr int kLabelX = 1163;
// The free strip right of the bars: below "MAX SPL", above "MIN SPL".
constexpr int kStripLeft = 1161, kStripTop = 36, kStripRight = 1210, kStripBottom = 688;

}  // namespace

std::array<LegendLabel, kLabelledLegendBars.size()> LegendLabels(const ColourMapping& mapping) {
  std::array<LegendLabel, kLabelledLegendBars.size()> labels{};
  for (std::size_t k = 0; k < kLabelledLegendBars.size(); ++k) {
    const int bar = kLabelledLegendBars[k];
    // Bar i covers 694 - 18i to 709 - 18i; its lower edge is where its level begins.
    labels[k] = {kLabelX, 709 - 18 * bar - 7, bar, EntryLevelDb(bar, mapping)};
  }
  return labels;
}

void DrawLegendLevels(Canvas& canvas, const ColourMapping& mapping, bool inDb) {
  canvas.FillRect(kStripLeft, kStripTop, kStripRight, kStripBottom, kBackground);
  if (!inDb) return;
  for (const LegendLabel& label : LegendLabels(mapping)) {
    char text[24];
    if (std::isfinite(label.levelDb)) {
      std::snprintf(text, sizeof text, "%.0f dB", label.levelDb);
    } else {
      std::snprintf(text, sizeof text, "-");
    }
    canvas.Text(label.x, label.y, text, kLegendText);
  }
}

void DrawLegendLevels(Canvas& canvas, const DisplaySettings& display, const BalloonViews& views) {
  DrawLegendLevels(canvas, ColourMappingOf(display, views.maxRadius), display.legendInDb);
}

}  // namespace balloon
