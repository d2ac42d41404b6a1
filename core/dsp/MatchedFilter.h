#pragma once
// The optional matched filter: a high-pass of adjustable cut-off ("F3dB="), quality ("Q= ")
// and asymptotic slope ("Slope=", x 6 dB/octave) that the frequency response computation
// divides out. Its magnitude comes from a closed formula; its phase is the minimum phase
// of that magnitude, from a numerical gain-phase integral over an extended grid.

#include <optional>
#include <span>

#include "model/Settings.h"
#include "model/Workspaces.h"

namespace balloon {

/// Points of the private working grid: the frequency axis continued 160 points past To.
constexpr int kMatchedFilterGridPoints = 910;
/// Working index of frequency axis point 0.
constexpr int kMatchedFilterAxisOffset = 79;

/// Where the working magnitude is replaced by its asymptotes: below `low` it falls by
/// `slopePerPoint` dB per point, from `high` on it stays flat.
struct MatchedFilterAnchors {
  int low = 0;               // b
  int high = 0;              // a
  float pointsPerDecade = 0; // p
  float pointsPerOctave = 0; // q
  float slopePerPoint = 0;   // sigma, dB
};

/// Magnitude step: writes the filter's level in dB at each of the 750 `frequencies` into
/// the level field of `magnitude` records 0..749 (the phase fields are left alone), from
/// the settings' F3dB, Q and Slope texts. The caller keeps those within 5..1000 Hz,
/// 0.25..2.0 and 1.0..6.0. Allocates nothing.
void ComputeMatchedFilterMagnitude(std::span<const float> frequencies, const MlsSettings& settings,
                                   std::span<LevelPhase> magnitude);

/// The anchors for the settings' From/To pair and F3dB and Slope texts; nullopt for a
/// pair the frequency axis refuses.
std::optional<MatchedFilterAnchors> FindMatchedFilterAnchors(const MlsSettings& settings);

/// Phase step: from the levels in `magnitude` records 0..749 computes the filter's complex
/// response (real, imaginary) into `responseCurve` records 0..749. Returns false, writing
/// nothing, for a From/To pair the frequency axis refuses. User-interface thread; about a
/// million float operations; allocates nothing.
bool ComputeMatchedFilterResponse(const MlsSettings& settings, std::span<const LevelPhase> magnitude,
                                  std::span<LevelPhase> responseCurve);

}  // namespace balloon
