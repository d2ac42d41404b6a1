#pragma once
// The directivity of a balloon at every axis point: the directivity index and the −6 dB
// beamwidths of the horizontal and vertical planes, and their text table.

#include <optional>
#include <string>
#include <vector>

#include "analysis/DirectivityIndex.h"
#include "analysis/ExportResult.h"

namespace balloon {

struct DirectivitySummary {
  std::array<float, FrequencyAxis::kPoints> frequencies{};
  FrequencyCurve directivityIndexDb{};
  std::vector<std::optional<double>> horizontalBeamwidthDeg;  // 750 entries
  std::vector<std::optional<double>> verticalBeamwidthDeg;    // 750 entries
  int bandBegin = 0, bandEnd = FrequencyAxis::kPoints;       // the measured band's points
};

/// Computes the index and both beamwidths.
DirectivitySummary SummariseDirectivity(const MeasuredBalloon& balloon);

/// The table: two '*' comment lines, then one line per axis point of the measured band with
/// frequency (Hz), DI (dB) and the horizontal and vertical beamwidths (degrees), "nan" where
/// a number is missing (the level never falls 6 dB on both sides).
std::string DirectivityTable(const DirectivitySummary& summary);

/// Writes the table to `path`.
ExportResult ExportDirectivityTable(const DirectivitySummary& summary, const std::string& path);

}  // namespace balloon
