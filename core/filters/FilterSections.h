#pragma once
// The five sections of the calibration dialog's filter chain: row 0 is labelled
// "High-Pass Section", rows 1 to 4 "Low-Pass Section 1" to "Low-Pass Section 4", but the
// labels are only labels: every row offers every type and configuration. The row number
// decides which row's Q and gain/slope a type reads and how the variable-slope types
// treat their slope.

#include <array>

namespace balloon {

// Indexes into the type list.
enum FilterType : int {
  kBessel = 0,
  kButterworth = 1,
  kLinkwitz = 2,
  kQParametric = 3,
  kShelvingMinus6 = 4,
  kShelvingMinus12 = 5,
  kShelvingPlus6 = 6,
  kShelvingPlus12 = 7,
  kByPass = 8,
  kLowPassVariableSlope = 9,
  kHighPassVariableSlope = 10,
};

// Indexes into the configuration list (order and direction).
enum FilterConfiguration : int {
  kLowPass6 = 0,
  kLowPass12 = 1,
  kLowPass18 = 2,
  kLowPass24 = 3,
  kLowPass48 = 4,
  kHighPass6 = 5,
  kHighPass12 = 6,
  kHighPass18 = 7,
  kHighPass24 = 8,
  kHighPass48 = 9,
  kHighPass30 = 10,
  kHighPass36 = 11,
  kHighPass42 = 12,
  kLowPass30 = 13,
  kLowPass36 = 14,
  kLowPass42 = 15,
};

constexpr int kFilterRows = 5;
constexpr int kFilterTypeCount = 11;
constexpr int kFilterConfigurationCount = 16;

/// The type list's texts, in list order.
extern const std::array<const char*, kFilterTypeCount> kFilterTypeNames;
/// The configuration list's texts, in list order.
extern const std::array<const char*, kFilterConfigurationCount> kFilterConfigurationNames;

struct FilterSection {
  int type = kByPass;
  int configuration = kLowPass6;
  float cutOff = 1000.0f;  // cut-off or centre frequency, Hz
  float q = 1.0f;          // quality factor (Q-Parametric only)
  float gainSlope = 0.0f;  // dB (Q-Parametric, shelving) or dB per octave (variable slope)
};

using FilterSections = std::array<FilterSection, kFilterRows>;

/// The rows as they stand when the program starts (they are not kept in the preferences).
FilterSections DefaultFilterSections();

}  // namespace balloon
