#pragma once
// The text files near-field scanners and published reviews give for one orbit ("SPL
// Horizontal", "SPL Vertical"):
//   line 1  a quoted title naming the orbit
//   line 2  the curve names, separated by tabs: "On-Axis", "10°", "-10°", … "180°"
//   line 3  the column headers
//   then    rows of alternating frequency and level columns, one pair per curve.
// Numbers may carry "," thousands separators; lines end in CRLF or LF; the degree sign is
// UTF-8 or Windows-1252. Any bytes are read safely: a malformed file is refused with the
// line number and what was expected there.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/BalloonImport.h"

namespace balloon {

struct OrbitTextResult {
  std::vector<ImportedCurve> curves;  // one per named curve, on `plane`'s directions
  std::string error;                  // "line 7: …"; empty when read
  bool titleNamesOtherPlane = false;  // why it was refused, when it was for that
};

/// Reads one orbit file given as the orbit `plane`. A title naming the other orbit is
/// refused unless `forcePlane`. `fileName` names the curves' source in notes.
OrbitTextResult ParseOrbitText(std::span<const std::uint8_t> bytes, Plane plane, bool forcePlane,
                               std::string_view fileName);

/// The angle of a curve name: "On-Axis" (or "On Axis") is 0; "10°", "-10°", "+10", "10 deg"
/// the signed number, −180 .. 180. Returns false for anything else.
bool CurveNameAngle(std::string_view name, int& angleDeg);

}  // namespace balloon
