#pragma once
// The coefficients of a balloon's sound field in a text file (docs/file-formats.md, "Sound
// field files"): the expansion's origin, the distance it was measured at, the balloon's
// trailer settings, then one block per frequency with its order, residual, whether the grid
// holds it, its reference radius and its (order + 1)² coefficients. `extrapolate` reads it
// back, so a balloon can be kept as its field and restored at any distance and grid.

#include <optional>
#include <string>

#include "base/AtomicFile.h"
#include "field/BalloonField.h"
#include "files/BalloonFile.h"

namespace balloon {

constexpr const char* kFieldFileMagic = "balloon-field 1";

struct FieldFileContents {
  BalloonFieldExpansion field;
  BalloonFileSettings settings;  // the measured balloon's trailer
};

/// The file's text.
std::string FieldFileText(const BalloonFieldExpansion& field, const BalloonFileSettings& settings);
/// Writes the file atomically; the error says what failed.
WriteResult WriteFieldFile(const std::string& path, const BalloonFieldExpansion& field,
                           const BalloonFileSettings& settings);

struct FieldFileRead {
  std::optional<FieldFileContents> contents;
  std::string error;  // why the file cannot be used (line number and what was wrong)
};
/// Reads a field file's text; any bytes give either the contents or a clear error.
FieldFileRead ParseFieldFile(std::string_view text);
/// Reads a field file (at most 512 MB).
FieldFileRead ReadFieldFile(const std::string& path);
/// Whether a file's first bytes name it a field file.
bool LooksLikeFieldFile(const std::string& path);

}  // namespace balloon
