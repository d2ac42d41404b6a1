#pragma once
// FRD files of other systems and of the station's own export: three-column text, one line
// per frequency (Hz, level in dB SPL, phase in degrees; the phase may be missing). Lines
// before the first number line are headers or comments, as are lines starting with '*',
// '#' or ';' anywhere. The angle comes from the file's name: "NAME hor 10.frd",
// "NAME hor +10.frd", "NAME ver -10.frd" (the station's naming), "NAME_H10.frd",
// "NAME_V-10.frd".

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/BalloonImport.h"

namespace balloon {

struct FrdNaming {
  std::string name;  // NAME
  Plane plane = Plane::kHorizontal;
  int angleDeg = 0;  // −180 .. 180
};

/// The set name, orbit and angle of a file name (with or without folders); nullopt for a
/// name that follows none of the namings.
std::optional<FrdNaming> ParseFrdFileName(std::string_view path);

struct FrdReadResult {
  ImportedCurve curve;  // frequencies, levels and phases; the direction is the caller's
  std::string error;    // "line 12: …"; empty when read
};

/// Reads an FRD file's curve; `fileName` names the source in notes.
FrdReadResult ParseFrdText(std::span<const std::uint8_t> bytes, std::string_view fileName);

}  // namespace balloon
