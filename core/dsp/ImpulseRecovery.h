#pragma once
// Turns the two recorded channels into impulse responses by deconvolution with the
// sequence that was played, and aligns both on the Ref channel's main peak so that the
// In response keeps the acoustic delay relative to the Ref.

#include <span>
#include <string_view>

#include "model/Workspaces.h"

namespace balloon {

/// Where the first pass found each channel's main peak (sample positions, 0 = none).
/// The frequency response is computed only when both are non-zero.
struct ImpulsePeaks {
  int refPeak = 0;
  int inPeak = 0;
};

/// First aligned response sample in RefRecord, InRecord and InResponseCopy.
constexpr int kResponseLeadIn = 50;

/// Recovers both responses for the sequence of `order` (whose tables `tables` must hold):
/// reads the recorded Ref and In channels from `refRecord` and `inRecord` (at most 268,000
/// samples each) and leaves there, and in the work's InResponseCopy, the aligned responses:
/// zeros up to position 49, then 2 x the response from D samples before the Ref peak,
/// D = front length + 4 but at least 10 and at most the Ref peak; the front length is the
/// leading number of `frontWindowText`. Works in `work` only. Returns both peaks; an order
/// outside 2..18, or records or work too short for it (each needs max(268,000, L + 100,000)
/// samples, the copy 536,000), returns none and changes nothing. When the work's
/// transform and response arrays hold two channels as well (2L + 2 and 2 min(L, 100,000)
/// floats), both channels are correlated side by side, one pass for the two, with the same
/// results. User-interface thread; allocates nothing.
ImpulsePeaks RecoverImpulseResponses(const MlsTables& tables, RecoveryWork& work,
                                     std::span<float> refRecord, std::span<float> inRecord,
                                     int order, std::string_view frontWindowText);

}  // namespace balloon
