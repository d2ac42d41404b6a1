#pragma once
// Rounding a double to the float a store keeps. A double beyond the float range would be
// undefined behaviour to convert, so it becomes an infinity of its sign instead; NaN
// stays NaN.

#include <cmath>
#include <limits>

namespace balloon {

/// `value` rounded to float; values beyond the float range become +-infinity.
inline float NarrowToFloat(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (value > kMax) return std::numeric_limits<float>::infinity();
  if (value < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

}  // namespace balloon
