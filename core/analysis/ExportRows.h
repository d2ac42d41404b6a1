#pragma once
// The rows the FRD and CSV exports share: one per measured frequency point of a direction,
// frequency, level and phase with three decimals.

#include <string>
#include <string_view>

#include "analysis/MeasuredBalloon.h"
#include "analysis/NumberText.h"

namespace balloon {

/// Appends the rows of direction (v, h) within the balloon's band, points not measured left
/// out: `prefix`, then frequency (Hz), level (dB SPL) and phase (degrees), each pair split by
/// `separator`, each row ended by a newline.
inline void AppendMeasuredRows(std::string& text, const MeasuredBalloon& balloon, int v, int h,
                               std::string_view prefix, char separator) {
  const auto& f = balloon.Frequencies();
  for (int k = balloon.BandBegin(); k < balloon.BandEnd(); ++k) {
    if (!balloon.Measured(v, h, k)) continue;
    text += prefix;
    AppendFixed(text, f[std::size_t(k)], 3);
    text += separator;
    AppendFixed(text, balloon.SplDb(v, h, k), 3);
    text += separator;
    AppendFixed(text, balloon.PhaseDeg(v, h, k), 3);
    text += '\n';
  }
}

}  // namespace balloon
