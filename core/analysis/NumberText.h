#pragma once
// Numbers for export files: fixed decimals with a point whatever the process locale (the
// Qt programs set the user's locale, which may write a comma), "nan" or "inf" for values
// that are not finite.

#include <cmath>
#include <string>

#include "base/FixedText.h"

namespace balloon {

namespace number_text {

inline void AppendDigits(std::string& out, unsigned long long whole) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = char('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  out.append(p, end);
}

// Three decimals without the exact (and slow) general conversion: |value| * 1000 is
// rounded to a whole number when it lies clearly away from a halfway point, where the
// product's own rounding (below 2^-23 of a unit for values under 10^6) cannot change the
// result; values near a halfway point, or larger, take the exact conversion. The text is
// the same either way, the sign of a negative value that rounds to 0 included ("-0.000").
inline bool AppendThreeDecimals(std::string& out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < 1e6)) return false;
  const double scaled = magnitude * 1000;
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) < 1e-6) return false;
  const unsigned long long n = static_cast<unsigned long long>(whole) + (fraction > 0.5 ? 1 : 0);
  if (std::signbit(value)) out += '-';
  AppendDigits(out, n / 1000);
  const unsigned d = static_cast<unsigned>(n % 1000);
  const char decimals[4] = {'.', char('0' + d / 100), char('0' + d / 10 % 10), char('0' + d % 10)};
  out.append(decimals, 4);
  return true;
}

}  // namespace number_text

/// Appends `value` with `decimals` digits after the point.
inline void AppendFixed(std::string& out, double value, int decimals) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "inf" : "-inf";
    return;
  }
  if (decimals == 3 && number_text::AppendThreeDecimals(out, value)) return;
  AppendFixedText(out, value, decimals);
}

/// A signed whole angle as file names show it: "30", "-30", "0" (no "+", which some
/// importers take for part of the name).
inline std::string SignedAngle(int degrees) { return std::to_string(degrees); }

}  // namespace balloon
