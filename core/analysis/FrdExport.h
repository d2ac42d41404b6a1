#pragma once
// Per-angle frequency responses in the three-column text form crossover-design tools read:
// frequency in Hz, level in dB SPL, phase in true degrees, one line per measured axis point
// of the band, after two '*' comment lines (what the file is, and the columns). One set per
// plane, each direction once: "NAME hor 0.frd" .. "NAME hor 180.frd" and "NAME hor -10.frd"
// .. "NAME hor -170.frd" on a 10° grid (+180 and -180 are one direction; 0 and 180 belong
// to both planes, as those tools expect), likewise "NAME ver ...". A direction never
// measured gets no file.

#include <string>
#include <string_view>
#include <vector>

#include "analysis/BalloonGrid.h"
#include "analysis/ExportResult.h"
#include "analysis/MeasuredBalloon.h"

namespace balloon {

/// The file name of an angle: "NAME hor -30.frd", "NAME ver 30.frd", "NAME hor 0.frd".
std::string FrdFileName(std::string_view name, Plane plane, int angleDeg);

struct FrdDirection {
  Plane plane = Plane::kHorizontal;
  int angleDeg = 0;  // -180 < angle <= 180
  int v = 0, h = 0;
};

/// The directions of a plane's set, each once, 0 .. 180 then -step .. -(180 - step).
std::vector<FrdDirection> FrdDirections(const BalloonGrid& grid, Plane plane);

/// The text of the file of point (v, h): levels and phases to three decimals.
std::string FrdText(const MeasuredBalloon& balloon, int v, int h, std::string_view comment);

/// Refuses names that would not make a plain file name in the folder (empty, a path
/// separator, "." or ".."); returns the reason, empty when the name is usable.
std::string CheckExportName(std::string_view name);

/// Writes the files of both planes into `folder` (which must exist).
ExportResult ExportFrdFiles(const MeasuredBalloon& balloon, const std::string& folder,
                            std::string_view name);

}  // namespace balloon
