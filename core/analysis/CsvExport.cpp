#include "analysis/CsvExport.h"

#include <cstdint>
#include <span>
#include <string_view>

#include "analysis/NumberText.h"
#include "base/AtomicFile.h"

namespace balloon {

const char* const kCsvHeader = "tilt_deg,horizontal_deg,frequency_hz,level_db_spl,phase_deg\n";

namespace {

// Produces the CSV text one direction at a time: `emit` receives each direction's rows
// (the header with the first), from a string that is cleared and reused.
template <typename Emit>
bool ProduceCsv(const MeasuredBalloon& balloon, Emit&& emit) {
  const BalloonGrid& grid = balloon.Grid();
  const auto& f = balloon.Frequencies();
  std::string text = kCsvHeader;
  text.reserve(std::size_t(FrequencyAxis::kPoints) * 48 + 128);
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
      if (!emit(std::string_view(text))) return false;
      text.clear();
    }
  }
  return text.empty() || emit(std::string_view(text));
}

}  // namespace

std::string CsvText(const MeasuredBalloon& balloon) {
  const BalloonGrid& grid = balloon.Grid();
  std::string text;
  text.reserve(std::size_t(grid.lastRow + 1) * std::size_t(grid.seamColumn + 1) *
               FrequencyAxis::kPoints * 40);
  ProduceCsv(balloon, [&](std::string_view part) {
    text += part;
    return true;
  });
  return text;
}

ExportResult ExportCsv(const MeasuredBalloon& balloon, const std::string& path) {
  // Each direction's rows go to the file as they are made: the whole text (60 MB for a
  // 5-degree balloon) is never in memory.
  AtomicFile file(path);
  ProduceCsv(balloon, [&](std::string_view part) { return file.Write(part); });
  const WriteResult written = file.Commit();
  if (!written.ok) return {false, "Unable to write " + path + ": " + written.error, {}};
  return {true, {}, {path}};
}

}  // namespace balloon
