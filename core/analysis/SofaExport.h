#pragma once
// The balloon as a SOFA file (AES69, convention FreeFieldDirectivityTF 1.1): one
// measurement (M = 1) of one source at the origin, one receiver per measured direction
// (each direction once, see UniqueDirections), the 750 axis frequencies as N, and the
// complex sound pressure in pascals at each receiver in Data.Real and Data.Imag (M × R × N).
// Receiver positions are spherical: azimuth = the horizontal angle, elevation = the tilt,
// radius = the measuring distance. The file is built in memory by netCDF-C and written
// whole (base/AtomicFile.h).

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/ExportResult.h"
#include "analysis/MeasuredBalloon.h"

namespace balloon {

/// Pressure in pascals of a matrix value of magnitude 1 (90 dB SPL re 20 µPa).
constexpr double kPascalAt90Db = 0.632455532033675866;

// The descriptive attributes the convention asks for; defaults say what the station knows.
struct SofaDetails {
  std::string title = "Loudspeaker directivity balloon";
  std::string authorContact = "unknown";
  std::string organization = "unknown";
  std::string license = "No license provided, ask the author for permission";
  std::string databaseName = "Balloon Station";
  std::string sourceType = "loudspeaker";
  std::string sourceManufacturer = "unknown";
  std::string comment;
  double radiusM = 1.0;     // the measuring distance
  std::string dateCreated;  // "YYYY-MM-DD hh:mm:ss" (UTC); empty: now
};

struct SofaBytes {
  std::vector<std::uint8_t> bytes;  // the whole file; empty on failure
  std::string error;
};

/// The file's bytes.
SofaBytes MakeSofaBytes(const MeasuredBalloon& balloon, const SofaDetails& details);

/// Writes the file to `path`.
ExportResult ExportSofa(const MeasuredBalloon& balloon, const std::string& path,
                        const SofaDetails& details);

}  // namespace balloon
