#pragma once
// The timing reference of a balloon: one delay, taken out of the In spectrum of every point
// before its bins are averaged, so that the phase differences between directions are the
// loudspeaker's. It is the first point's arrival unless the operator gave one; a balloon
// file keeps it beside itself (files/TimingFile.h), so the balloon file keeps its layout.

#include <cstdio>
#include <optional>
#include <string>

namespace balloon {

struct BalloonTiming {
  /// The delay in milliseconds; empty until the balloon's first point was measured, and
  /// for a balloon read without its timing file (its reference is not known).
  std::optional<double> ms;
};

/// "timing reference: 7.125 ms removed": the line balloon-cli prints and the exports carry.
inline std::string TimingRemovedLine(double ms) {
  char text[64];
  std::snprintf(text, sizeof text, "timing reference: %.3f ms removed", ms);
  return text;
}

/// The same line for a reference that may not be known ("timing reference: not known").
inline std::string TimingLine(const std::optional<double>& ms) {
  return ms ? TimingRemovedLine(*ms) : std::string("timing reference: not known");
}

}  // namespace balloon
