#pragma once
// The fast circular cross-correlation with the current maximum-length sequence: the
// recorded period is scattered into the Hadamard work array by the scatter table, put
// through a Walsh-Hadamard transform and read back through the gather table. One
// O(N log N) transform instead of an O(L^2) sum.

#include <cstddef>
#include <span>

#include "model/Workspaces.h"

namespace balloon {

/// Unnormalised Walsh-Hadamard transform, in place on the first `size` floats of `data`:
/// half-widths h = 1, 2, ..., size/2 in turn, each pair (x, y) becoming (x + y, x - y),
/// every sum rounded once to float. Does nothing when `size` is not a power of two or
/// `data` is shorter. Allocates nothing.
void WalshHadamardTransform(std::span<float> data, int size);

/// out[k] = sum over w of y[w] s[(w - k) mod L] for k < L = 2^order - 1, where s is the
/// +-1 sequence of the generation that built `tables` (bit 0 -> +1, bit 1 -> -1), unscaled.
/// Uses the scatter and gather tables and overwrites the first L + 1 floats of `work`;
/// when `tables` hold the order's own tables (as BuildMlsTables leaves them), the scatter
/// runs in the kept fill order of that table (MlsTablesOf), with the same result to the
/// last bit.
/// `y` and `out` may be the same array; neither may overlap `work`. Returns false, touching
/// nothing, for an order outside 2..18, spans shorter than L (`work` shorter than L + 1)
/// or tables shorter than L. Allocates nothing.
bool CorrelateWithMls(const MlsTables& tables, std::span<float> work, int order,
                      std::span<const float> y, std::span<float> out);

/// The same with every output divided by `divisor` on the way out: the quotients are
/// those of dividing the outputs afterwards, without a second pass over them.
bool CorrelateWithMls(const MlsTables& tables, std::span<float> work, int order,
                      std::span<const float> y, std::span<float> out, float divisor);

/// The same for the first min(`lags`, L) outputs only: `out` needs only that many, and
/// nothing of it beyond them is written. The outputs are those of the whole correlation
/// to the last bit; reading back fewer of them through the gather table is what it saves.
bool CorrelateWithMlsFirstLags(const MlsTables& tables, std::span<float> work, int order,
                               std::span<const float> y, std::span<float> out, float divisor,
                               std::size_t lags);

/// Both channels of a recording in one pass: the periods `a` and `b` (L floats each) fill
/// one transform of the two side by side in `work` (2L + 2 floats are overwritten), each
/// slot reading its two floats from the two arrays. outA and outB get each channel's
/// correlation, the same floats to the last bit as CorrelateWithMls on that channel alone;
/// one scattered access of the transform serves both channels. `outA` and `outB` may be
/// `a` and `b` themselves (every sample is read before a lag is written). Returns false,
/// touching nothing, where CorrelateWithMls would, or for `a` or `b` shorter than L or
/// `work` shorter than 2L + 2. Allocates nothing.
bool CorrelatePairWithMls(const MlsTables& tables, std::span<float> work, int order,
                          std::span<const float> a, std::span<const float> b,
                          std::span<float> outA, std::span<float> outB);

/// The same for the first min(`lags`, L) outputs of each channel, each divided by `divisor`
/// as CorrelateWithMlsFirstLags divides them.
bool CorrelatePairWithMlsFirstLags(const MlsTables& tables, std::span<float> work, int order,
                                   std::span<const float> a, std::span<const float> b,
                                   std::span<float> outA, std::span<float> outB, float divisor,
                                   std::size_t lags);

}  // namespace balloon
