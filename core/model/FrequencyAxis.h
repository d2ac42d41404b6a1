#pragma once
// The 750-point logarithmic frequency axis every curve of the station lives on. The lower
// limit comes from the From list (1 Hz .. 200 Hz, and the two extra entries 500 Hz and
// 1000 Hz, which mean just that), the upper limit from the To list (500 Hz .. 100 kHz).

#include <array>
#include <optional>

namespace balloon {

constexpr int kFromEntries = 10;  // "1.0 Hz" .. "1000.0 Hz"
constexpr int kToEntries = 8;     // "500.0 Hz" .. "100000.0 Hz"

struct AxisLimits {
  double fMin = 10.0;
  double fMax = 50'000.0;
  /// Points per decade: 750 / log10(fMax / fMin).
  double PointsPerDecade() const;
};

/// The limits of a From/To pair; nullopt when an index is outside its list or the lower
/// limit is not below the upper one (500 Hz to 500 Hz would divide by zero).
std::optional<AxisLimits> FrequencyAxisLimits(int fromIndex, int toIndex);

class FrequencyAxis {
 public:
  static constexpr int kPoints = 750;

  /// Fills the 750 frequencies for the pair; returns false, leaving the axis as it was,
  /// when the pair is refused (see FrequencyAxisLimits).
  bool Compute(int fromIndex, int toIndex);

  float operator[](int i) const { return f_[static_cast<std::size_t>(i)]; }
  const std::array<float, kPoints>& Values() const { return f_; }
  const AxisLimits& Limits() const { return limits_; }

 private:
  std::array<float, kPoints> f_{};
  AxisLimits limits_;
};

}  // namespace balloon
