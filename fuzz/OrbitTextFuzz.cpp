// Feeds any bytes to the readers of other systems' text files (orbit files of scanners and
// reviews, FRD files): they must never crash, must give curves exactly when they give no
// error, and every curve they give must have rising, finite frequencies above 0 Hz and
// finite levels, one per frequency.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "analysis/FrdImport.h"
#include "analysis/OrbitTextImport.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckCurve(const balloon::ImportedCurve& curve) {
  Require(curve.levelDb.size() == curve.hz.size());
  Require(curve.phaseDeg.empty() || curve.phaseDeg.size() == curve.hz.size());
  for (std::size_t i = 0; i < curve.hz.size(); ++i) {
    Require(std::isfinite(curve.hz[i]) && curve.hz[i] > 0);
    Require(i == 0 || curve.hz[i] > curve.hz[i - 1]);
    Require(std::isfinite(curve.levelDb[i]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace balloon;
  const std::span<const std::uint8_t> bytes(data, size);
  for (Plane plane : {Plane::kHorizontal, Plane::kVertical}) {
    const OrbitTextResult orbit = ParseOrbitText(bytes, plane, plane == Plane::kVertical, "fuzz");
    Require(orbit.error.empty() != orbit.curves.empty());
    for (const ImportedCurve& c : orbit.curves) CheckCurve(c);
  }
  const FrdReadResult frd = ParseFrdText(bytes, "fuzz");
  Require(frd.error.empty() != frd.curve.hz.empty());
  CheckCurve(frd.curve);
  return 0;
}
