/*
 * Collects, for one balloon, the frequency axis, its measured band, the directivity index and the
 * horizontal and vertical −6 dB beamwidths. It then prints them as one text line per band point
 * and writes that text to a file in one atomic write.
 */
#include "analysis/DirectivitySummary.h"

#include <cstdint>

#include "analysis/Beamwidth.h"
#include "analysis/NumberText.h"
#include "base/AtomicFile.h"

namespace balloon {

DirectivitySummary SummariseDirectivity(const MeasuredBalloon& balloon) {
  DirectivitySummary summary;
  summary.frequencies = balloon.Frequencies();
  summary.bandBegin = balloon.BandBegin();
  summary.bandEnd = balloon.BandEnd();
  summary.directivityIndexDb = DirectivityIndex(balloon);
  summary.horizontalBeamwidthDeg = BeamwidthOverFrequency(balloon, Plane::kHorizontal);
  summary.verticalBeamwidthDeg = BeamwidthOverFrequency(balloon, Plane::kVertical);
  return summary;
}

std::string DirectivityTable(const DirectivitySummary& summary) {
  std::string text =
      "# directivity index and -6 dB beamwidths\n"
      "# frequency (Hz)  DI (dB)  horizontal beamwidth (degrees)  vertical beamwidth (degrees)\n";
  // An absent width, or an index past the end of a beamwidth vector, prints "nan" instead of a
  // number, so a summary whose vectors are left empty still gives a table.
  auto width = [&](const std::vector<std::optional<double>>& widths, std::size_t k) {
    if (k < widths.size() && widths[k])
      AppendFixed(text, *widths[k], 1);
    else
      text += "nan";
  };
  // Only the measured band's points get a line; points outside it stay in the summary but not in
  // the table.
  for (std::size_t k = std::size_t(summary.bandBegin); k < std::size_t(summary.bandEnd); ++k) {
    AppendFixed(text, summary.frequencies[k], 3);
    text += ' ';
    AppendFixed(text, summary.directivityIndexDb[k], 3);
    text += ' ';
    width(summary.horizontalBeamwidthDeg, k);
    text += ' ';
    width(summary.verticalBeamwidthDeg, k);
    text += '\n';
  }
  return text;
}

ExportResult ExportDirectivityTable(const DirectivitySummary& summary, const std::string& path) {
  const std::string text = DirectivityTable(summary);
  const WriteResult written = WriteFileAtomically(
      path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (!written.ok) return {false, "Unable to write " + path + ": " + written.error, {}};
  return {true, {}, {path}};
}

}  // namespace balloon
