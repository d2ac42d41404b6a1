#pragma once
// Turns the two recorded channels into impulse responses by deconvolution with the
// sequence that was played, and aligns both on the Ref channel's main peak so that the
// In response keeps the acoustic delay relative to the Ref.

#include <string_view>

#include "model/Stores.h"

namespace balloon {

/// Where the first pass found each channel's main peak (sample positions, 0 = none).
/// The frequency response is computed only when both are non-zero.
struct ImpulsePeaks {
  int refPeak = 0;
  int inPeak = 0;
};

/// First aligned response sample in RefRecord, InRecord and InResponseCopy.
constexpr int kResponseLeadIn = 50;

/// Recovers both responses for the sequence of `order` (whose tables must be in the
/// stores): reads the recorded Ref and In channels from RefRecord and InRecord (at most
/// 268,000 samples each) and leaves there, and in InResponseCopy, the aligned responses:
/// zeros up to position 49, then 2 x the response from D samples before the Ref peak,
/// D = front length + 4 but at least 10 and at most the Ref peak; the front length is the
/// leading number of `frontWindowText`. Uses RefWindow, FftWork and HadamardWork as scratch
/// (the windows must be computed again afterwards). Returns both peaks; an order outside
/// 2..18 returns none and changes nothing. User-interface thread; allocates nothing.
ImpulsePeaks RecoverImpulseResponses(MeasurementStores& stores, int order,
                                     std::string_view frontWindowText);

}  // namespace balloon
