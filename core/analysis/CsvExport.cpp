#include "analysis/CsvExport.h"

#include <cstdint>
#include <span>

#include "analysis/NumberText.h"
#include "base/AtomicFile.h"

namespace balloon {

const char* const kCsvHeader = "tilt_deg,horizontal_deg,frequency_hz,level_db_spl,phase_deg\n";

std::string CsvText(const MeasuredBalloon& balloon) {
  const BalloonGrid& grid = balloon.Grid();
  const auto& f = balloon.Frequencies();
  std::string text = kCsvHeader;
  text.reserve(std::size_t(grid.lastRow + 1) * std::size_t(grid.seamColumn + 1) *
               FrequencyAxis::kPoints * 40);
  for (int v = 0; v <= grid.lastRow; ++v) {
    const std::string tilt = std::to_string(grid.TiltOfRow(v)) + ",";
    for (int h = 0; h <= grid.seamColumn; ++h) {
      const std::string direction = tilt + std::to_string(grid.AngleOfColumn(h)) + ",";
      for (int k = balloon.BandBegin(); k < balloon.BandEnd(); ++k) {
        if (!balloon.Measured(v, h, k)) continue;
        text += direction;
        AppendFixed(text, f[std::size_t(k)], 3);
        text += ',';
        AppendFixed(text, balloon.SplDb(v, h, k), 3);
        text += ',';
        AppendFixed(text, balloon.PhaseDeg(v, h, k), 3);
        text += '\n';
      }
    }
  }
  return text;
}

ExportResult ExportCsv(const MeasuredBalloon& balloon, const std::string& path) {
  const std::string text = CsvText(balloon);
  const WriteResult written = WriteFileAtomically(
      path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (!written.ok) return {false, "Unable to write " + path + ": " + written.error, {}};
  return {true, {}, {path}};
}

}  // namespace balloon
