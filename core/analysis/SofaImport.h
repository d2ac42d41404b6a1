#pragma once
// SOFA files (AES69) of the convention FreeFieldDirectivityTF: the station's own exports
// and other systems'. Every measurement and receiver (M × R) is one direction, taken from
// ReceiverPosition (R × C, or R × C × I, or R × C × M; spherical in degrees, or cartesian);
// azimuth is the turntable's horizontal angle, elevation the tilt. Data.Real and
// Data.Imag (M × R × N) hold the complex pressure in pascals at the frequencies of N.
// Directions off the 5° grid are left out and counted; several measurements sharing one
// set of receiver positions (directions given by turning the source) are refused. Any
// bytes are read safely.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/BalloonImport.h"

namespace balloon {

struct SofaReadResult {
  std::vector<ImportedCurve> curves;
  std::string error;     // empty when read
  int offGrid = 0;       // directions left out: not on the 5° grid
};

/// Reads the file's directions and curves; `fileName` names the source in notes.
SofaReadResult ParseSofa(std::span<const std::uint8_t> bytes, const std::string& fileName);

}  // namespace balloon
