#pragma once
// Per-angle frequency responses in the three-column text form loudspeaker design tools
// read: frequency in Hz, level in dB SPL, phase in degrees, one line per axis point, after
// two '*' comment lines (what the file is, and the columns). One file per angle of the
// horizontal plane ("NAME hor -30.frd") and of the vertical plane ("NAME ver +30.frd"),
// from −180° to +180°.

#include <string>
#include <string_view>

#include "analysis/BalloonGrid.h"
#include "analysis/ExportResult.h"
#include "analysis/MeasuredBalloon.h"

namespace balloon {

/// The file name of an angle: "NAME hor -30.frd", "NAME ver +30.frd", "NAME hor 0.frd".
std::string FrdFileName(std::string_view name, Plane plane, int angleDeg);

/// The text of the file of point (v, h): levels and phases to three decimals.
std::string FrdText(const MeasuredBalloon& balloon, int v, int h, std::string_view comment);

/// Refuses names that would not make a plain file name in the folder (empty, a path
/// separator, "." or ".."); returns the reason, empty when the name is usable.
std::string CheckExportName(std::string_view name);

/// Writes the files of both planes into `folder` (which must exist).
ExportResult ExportFrdFiles(const MeasuredBalloon& balloon, const std::string& folder,
                            std::string_view name);

}  // namespace balloon
