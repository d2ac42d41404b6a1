/*
 * Defines the texts of the type and configuration lists, in the order of the FilterType and
 * FilterConfiguration values, and the rows the chain starts with.
 */
#include "filters/FilterSections.h"

namespace balloon {

const std::array<const char*, kFilterTypeCount> kFilterTypeNames = {
    "Bessel",        "Butterworth",   "Linkwitz", "Q-Parametric",      "Shelving-6dB",
    "Shelving-12dB", "Shelving+6dB",  "Shelving+12dB", "By-Pass", "LP Variable Slope",
    "HP Variable Slope",
};

// Index order, not slope order: the 30 to 42 dB entries follow the 48 dB ones, as values 10 to 15.
const std::array<const char*, kFilterConfigurationCount> kFilterConfigurationNames = {
    "LP -6dB/oct",  "LP -12dB/oct", "LP -18dB/oct", "LP -24dB/oct", "LP -48dB/oct",
    "HP +6dB/oct",  "HP +12dB/oct", "HP +18dB/oct", "HP +24dB/oct", "HP +48dB/oct",
    "HP +30dB/oct", "HP +36dB/oct", "HP +42dB/oct", "LP -30dB/oct", "LP -36dB/oct",
    "LP -42dB/oct",
};

FilterSections DefaultFilterSections() {
  // Each row is type, configuration, cutOff, q, gainSlope; rows 1 and 3 are By-Pass, so only rows
  // 0, 2 and 4 shape the starting chain.
  return {{
      {kButterworth, kHighPass6, 30.0f, 20.0f, -10.0f},
      {kByPass, kLowPass24, 15.0f, 20.0f, 2.0f},
      {kShelvingMinus12, kLowPass24, 10000.0f, 10.0f, 5.0f},
      {kByPass, kLowPass12, 10000.0f, 10.0f, 2.0f},
      {kButterworth, kLowPass18, 22000.0f, 7.0f, 13.0f},
  }};
}

}  // namespace balloon
