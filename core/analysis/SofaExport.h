#pragma once
// The balloon as a SOFA file (AES69, convention FreeFieldDirectivityTF 1.1): one
// measurement (M = 1) of one source at the origin, one receiver per measured direction
// (each direction once, see UniqueDirections; directions never measured are left out), the
// axis frequencies of the measured band as N, and the complex sound pressure in pascals at
// each receiver in Data.Real and Data.Imag (M × R × N); a value never measured inside the
// band is NaN. Receiver positions are spherical in SOFA's sense: azimuth counter-clockwise
// seen from above, which is 360° minus the station's horizontal angle (that angle puts the
// microphone to the loudspeaker's right), elevation = the tilt, radius = the measuring
// distance. The Comment attribute states the turning sense. The file is built in memory by
// netCDF-C and written whole (base/AtomicFile.h).

#include <cstdint>
#include <cstdlib>
#include <memory>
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
  std::string comment;       // follows the turning sense in the Comment attribute
  double radiusM = 1.0;     // the measuring distance
  std::string dateCreated;  // "YYYY-MM-DD hh:mm:ss" (UTC); empty: now
};

struct SofaBytes {
  std::vector<std::uint8_t> bytes;  // the whole file; empty on failure
  std::string error;
};

/// The turning sense as the Comment attribute states it.
std::string TurningSense(bool mirrored);

/// The file's bytes.
SofaBytes MakeSofaBytes(const MeasuredBalloon& balloon, const SofaDetails& details);

/// Writes the file to `path`.
/// The file's image built in memory by netCDF (its own allocation, handed over as it is).
struct SofaImage {
  struct FreeMemory {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<void, FreeMemory> memory;
  std::size_t size = 0;
  std::string error;  // why it could not be built; empty when built
};

/// The file in memory, to be written with WriteSofa.
SofaImage BuildSofa(const MeasuredBalloon& balloon, const SofaDetails& details);

/// Writes a built image to `path`; reports an image that could not be built.
ExportResult WriteSofa(const SofaImage& image, const std::string& path);

ExportResult ExportSofa(const MeasuredBalloon& balloon, const std::string& path,
                        const SofaDetails& details);

}  // namespace balloon
