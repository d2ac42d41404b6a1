#pragma once
// The time windows applied to the impulse responses before they are transformed:
// RefWindow for the Ref response (always one-sided, from its start) and InWindow for the
// In response, which is the same one-sided shape or, for the "Symm" types, a symmetric
// window centred in the middle of its own length.

#include "model/Settings.h"
#include "model/Workspaces.h"

namespace balloon {

/// The entries of the measurement window's window list, in order.
enum AnalysisWindowType : int {
  kBlackmanHarrisWindow = 0,
  kHannWindow = 1,
  kRectangularWindow = 2,
  kKaiserBesselWindow = 3,
  kSemiRectangularWindow = 4,
  kBlackmanHarrisSymmetricWindow = 5,
  kHannSymmetricWindow = 6,
  kKaiserBesselSymmetricWindow = 7,
  kSemiRectangularSymmetricWindow = 8,
  kRectangularSymmetricWindow = 9,
};

/// Clears the first 804,000 entries of both windows and fills the first N = 2^order
/// for the settings' window type, width text (one-sided length limited to N - 1, symmetric
/// half-length to N/4 - 1), front text (limited to 128) and "Front Wnd" flag; the order
/// comes from the settings' MLS length. A type outside the list, or windows shorter than N,
/// leave both windows zero. Records what they were computed for. User-interface thread;
/// allocates nothing but the record of the texts.
void ComputeAnalysisWindows(const MlsSettings& settings, AnalysisWindows& windows);

/// The same, unless the windows already hold what these settings ask for (their window
/// type, width and front texts, "Front Wnd" flag and MLS length are those of the last
/// computation): a run that changes none of them reuses the windows. Returns whether it
/// computed them.
bool UpdateAnalysisWindows(const MlsSettings& settings, AnalysisWindows& windows);

}  // namespace balloon
