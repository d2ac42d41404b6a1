/*
 * Turns a From/To pair of list indices into frequency limits and fills the axis with 750
 * frequencies spaced evenly in log10 between those limits.
 */
#include "model/FrequencyAxis.h"

#include <cmath>

namespace balloon {

namespace {
constexpr std::array<double, kFromEntries> kFromHz = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
constexpr std::array<double, kToEntries> kToHz = {500,   1000,  2000,   5000,
                                                   10000, 20000, 50000, 100000};
}  // namespace

// For 10 Hz to 50 kHz this gives 750 / log10(5000) ≈ 202.8 points per decade.
double AxisLimits::PointsPerDecade() const { return 750.0 / std::log10(fMax / fMin); }

std::optional<AxisLimits> FrequencyAxisLimits(int fromIndex, int toIndex) {
  if (fromIndex < 0 || fromIndex >= kFromEntries || toIndex < 0 || toIndex >= kToEntries)
    return std::nullopt;
  AxisLimits limits{kFromHz[static_cast<std::size_t>(fromIndex)],
                    kToHz[static_cast<std::size_t>(toIndex)]};
  // Refuses pairs such as From 1000 Hz with To 500 Hz, and 500 Hz with 500 Hz, whose log10(1) = 0
  // would divide by zero.
  if (!(limits.fMin < limits.fMax)) return std::nullopt;
  return limits;
}

bool FrequencyAxis::Compute(int fromIndex, int toIndex) {
  const auto limits = FrequencyAxisLimits(fromIndex, toIndex);
  if (!limits) return false;
  const double k = limits->PointsPerDecade();
  const double base = k * std::log10(limits->fMin);
  for (int i = 0; i < kPoints; ++i)
    f_[static_cast<std::size_t>(i)] = static_cast<float>(std::pow(10.0, (i + 1 + base) / k));
  limits_ = *limits;
  return true;
}

}  // namespace balloon
