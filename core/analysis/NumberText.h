#pragma once
// Numbers for export files: fixed decimals with a point whatever the process locale (the
// Qt programs set the user's locale, which may write a comma), "nan" or "inf" for values
// that are not finite.

#include <charconv>
#include <cmath>
#include <string>

namespace balloon {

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
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                               decimals);
  out.append(buffer, r.ec == std::errc() ? r.ptr : buffer);
}

/// A signed whole angle as file names show it: "30", "-30", "0" (no "+", which some
/// importers take for part of the name).
inline std::string SignedAngle(int degrees) { return std::to_string(degrees); }

}  // namespace balloon
