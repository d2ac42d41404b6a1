#include "analysis/FrdExport.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "analysis/NumberText.h"
#include "base/AtomicFile.h"

namespace balloon {

namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string FrdFileName(std::string_view name, Plane plane, int angleDeg) {
  return std::string(name) + " " + PlaneName(plane) + " " + SignedAngle(angleDeg) + ".frd";
}

std::string FrdText(const MeasuredBalloon& balloon, int v, int h, std::string_view comment) {
  std::string text;
  text.reserve(40 * FrequencyAxis::kPoints);
  text += "* ";
  text += comment;
  text += "\n* frequency (Hz)  level (dB SPL)  phase (degrees)\n";
  const auto& f = balloon.Frequencies();
  for (int k = balloon.BandBegin(); k < balloon.BandEnd(); ++k) {
    if (!balloon.Measured(v, h, k)) continue;
    AppendFixed(text, f[std::size_t(k)], 3);
    text += ' ';
    AppendFixed(text, balloon.SplDb(v, h, k), 3);
    text += ' ';
    AppendFixed(text, balloon.PhaseDeg(v, h, k), 3);
    text += '\n';
  }
  return text;
}

std::string CheckExportName(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return "the name \"" + std::string(name) + "\" is not a file name";
  for (char c : name)
    if (c == '/' || c == '\0')
      return "the name \"" + std::string(name) + "\" holds a path separator";
  return {};
}

std::vector<FrdDirection> FrdDirections(const BalloonGrid& grid, Plane plane) {
  std::vector<FrdDirection> set;
  for (const PlanePoint& p : PlaneCut(grid, plane)) {
    if (p.angleDeg == -180) continue;  // +180: the same direction
    set.push_back({plane, p.angleDeg, p.v, p.h});
  }
  // 0 .. 180, then -step .. -(180 - step): the order crossover tools list a plane in.
  std::stable_partition(set.begin(), set.end(), [](const FrdDirection& d) { return d.angleDeg >= 0; });
  std::reverse(std::find_if(set.begin(), set.end(), [](const FrdDirection& d) { return d.angleDeg < 0; }),
               set.end());
  return set;
}

ExportResult ExportFrdFiles(const MeasuredBalloon& balloon, const std::string& folder,
                            std::string_view name) {
  ExportResult result;
  if (std::string problem = CheckExportName(name); !problem.empty()) {
    result.error = problem;
    return result;
  }
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (Plane plane : {Plane::kHorizontal, Plane::kVertical}) {
    for (const FrdDirection& p : FrdDirections(balloon.Grid(), plane)) {
      // A direction never measured has no file: an empty response is not a measurement.
      if (!balloon.DirectionMeasured(p.v, p.h)) continue;
      const std::string file = FrdFileName(name, plane, p.angleDeg);
      const std::string comment = file.substr(0, file.size() - 4) + " (tilt " +
                                  std::to_string(balloon.Grid().TiltOfRow(p.v)) + ", horizontal " +
                                  std::to_string(balloon.Grid().AngleOfColumn(p.h)) +
                                  (balloon.MirrorHorizontal() ? ", horizontal plane mirrored)" : ")");
      const std::string path = prefix + file;
      const WriteResult written = WriteFileAtomically(path, Bytes(FrdText(balloon, p.v, p.h, comment)));
      if (!written.ok) {
        result.error = "Unable to write " + path + ": " + written.error;
        return result;
      }
      result.written.push_back(path);
    }
  }
  result.ok = true;
  return result;
}

}  // namespace balloon
