// Feeds any bytes to the target-file reader: it must never crash, must leave the curve
// untouched when it refuses a file, and must only ever store finite levels and phases
// within +-180 degrees.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "filters/TargetFile.h"

namespace {

constexpr balloon::LevelPhase kSentinel{-77.0f, 33.0f};

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace balloon;
  std::array<LevelPhase, kTargetFileLines> curve;
  curve.fill(kSentinel);
  const TargetFileStatus status = ParseTargetFile({data, size}, curve);
  if (status != TargetFileStatus::kRead) {
    for (const LevelPhase& p : curve) Require(p.level == kSentinel.level && p.phase == kSentinel.phase);
    return 0;
  }
  for (const LevelPhase& p : curve) {
    Require(std::isfinite(p.level));
    Require(p.phase >= -180.0f && p.phase <= 180.0f);
  }
  Require(curve[749].level == curve[748].level && curve[749].phase == curve[748].phase);
  return 0;
}
