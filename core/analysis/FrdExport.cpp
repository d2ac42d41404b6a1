#include "analysis/FrdExport.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "analysis/ExportRows.h"
#include "analysis/NumberText.h"
#include "base/AtomicFile.h"
#include "base/PathText.h"
#include "model/BalloonTiming.h"

namespace balloon {

std::string FrdFileName(std::string_view name, Plane plane, int angleDeg) {
  return std::string(name) + " " + PlaneName(plane) + " " + SignedAngle(angleDeg) + ".frd";
}

std::string FrdText(const MeasuredBalloon& balloon, int v, int h, std::string_view comment) {
  std::string text;
  text.reserve(40 * FrequencyAxis::kPoints);
  text += "* ";
  text += comment;
  // The phase is only meaningful with the delay that was taken out of it.
  text += "\n* " + TimingLine(balloon.TimingMs());
  if (balloon.PhaseOrigin()) text += "\n* " + PhaseOriginLine(*balloon.PhaseOrigin());
  text += "\n* frequency (Hz)  level (dB SPL)  phase (degrees)\n";
  AppendMeasuredRows(text, balloon, v, h, {}, ' ');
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
  const std::string prefix = PathIn(folder, "");
  // The files of both planes are written first and put in place together, with one flush
  // of the disk for the whole set rather than one per file.
  std::vector<AtomicFile> files;
  std::vector<std::string> paths;
  for (Plane plane : {Plane::kHorizontal, Plane::kVertical}) {
    for (const FrdDirection& p : FrdDirections(balloon.Grid(), plane)) {
      // A direction never measured has no file: an empty response is not a measurement.
      if (!balloon.DirectionMeasured(p.v, p.h)) continue;
      const std::string file = FrdFileName(name, plane, p.angleDeg);
      const std::string comment = file.substr(0, file.size() - 4) + " (tilt " +
                                  std::to_string(balloon.Grid().TiltOfRow(p.v)) + ", horizontal " +
                                  std::to_string(balloon.Grid().AngleOfColumn(p.h)) +
                                  (balloon.MirrorHorizontal() ? ", horizontal plane mirrored)" : ")");
      paths.push_back(prefix + file);
      files.emplace_back(paths.back());
      files.back().Write(FrdText(balloon, p.v, p.h, comment));
      files.back().Finish();  // closed, so a set never holds more than one file open
      if (files.back().Failed()) break;
    }
    if (!files.empty() && files.back().Failed()) break;
  }
  // Each file is still atomic: the ones written before a failure are put in place and
  // listed, the failed one is not.
  CommitTogether(files);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].Failed()) {
      result.error = "Unable to write " + paths[i] + ": " + files[i].Error();
      return result;
    }
    result.written.push_back(paths[i]);
  }
  result.ok = true;
  return result;
}

}  // namespace balloon
