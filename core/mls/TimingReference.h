#pragma once
// The timing reference of a measurement: the delay taken out of the In spectrum before its
// bins are averaged onto the frequency axis, so that the phase and level of a point are
// the loudspeaker's and not the air's between it and the microphone. "auto" takes the In
// response's own arrival (relative to the Ref's), "none" takes nothing out (the drive's
// own instant is the reference), a number is a delay in milliseconds the operator gives.
// A balloon uses one reference for every point: the first point's, kept beside the
// balloon file (files/TimingFile.h).

#include <optional>
#include <string>
#include <string_view>

#include "model/BalloonTiming.h"  // TimingRemovedLine

namespace balloon {

enum class TimingMode { kAuto, kNone, kFixed };

struct TimingChoice {
  TimingMode mode = TimingMode::kAuto;
  double ms = 0;  // the delay of kFixed
};

/// The largest delay the operator may give, in milliseconds (either sign): more than a
/// sequence of order 18 lasts at 48 kHz.
constexpr double kMostTimingMs = 6000;

/// "auto" or "" (auto), "none", or a number of milliseconds within ±kMostTimingMs (blanks
/// around it allowed; a trailing "ms" too); any case. nullopt for anything else.
std::optional<TimingChoice> ParseTimingText(std::string_view text);

/// The reference as a text ParseTimingText reads back ("auto", "none", "7.125").
std::string TimingText(const TimingChoice& choice);

}  // namespace balloon
