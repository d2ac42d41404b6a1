/*
 * Derives the printed picture's page rectangle, the colour-count text and the scale list index
 * from the settings and screen values, each as a pure function of its arguments.
 */
#include "print/PageLayout.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/TextNumber.h"

namespace balloon {

namespace {
int ClampToInt(std::int64_t value) {
  // Keeps offsets taken from long texts within int range.
  return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}
}  // namespace

PageRect PageRectangle(const PrintSettings& settings, PageSize page) {
  // The scale in tenths, truncated: 80 % gives 8, so a 2000-unit page width spans 2000*8/10 = 1600
  // units, and half height gives 2000*8/20 = 800.
  const std::int64_t k = std::int64_t{settings.scalePercent} * 10 / 100;
  const std::int64_t left =
      std::int64_t{LeadingInt(settings.leftText)} + (settings.fullHeight == 1 ? 100 : 0);
  const std::int64_t top = LeadingInt(settings.topText);
  const std::int64_t right = left + std::int64_t{page.width} * k / 10;
  const std::int64_t bottom = top + (settings.fullHeight == 1 ? std::int64_t{page.height} * k / 10
                                                              : std::int64_t{page.height} * k / 20);
  return {ClampToInt(left), ClampToInt(top), ClampToInt(right), ClampToInt(bottom)};
}

std::string ColourCountText(int bitsPerPixel) {
  const unsigned shift = static_cast<unsigned>(bitsPerPixel) % 32u;
  return std::to_string(std::uint32_t{1} << shift);
}

int ScaleListIndex(int scalePercent) {
  for (int i = 0; i < 4; ++i) {
    if (kScaleChoices[i] == scalePercent) return i;
  }
  return 3;
}

}  // namespace balloon
