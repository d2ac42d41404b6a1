#pragma once
// The two permutations of the Hadamard correlation, done in the order that walks the
// transform's memory from start to end: the recorded period goes into the transform slot by
// slot (each slot reading the sample the scatter table sends there), and the lags come out
// eight at a time. Only the order of the memory accesses differs from sending each sample
// to its slot: every float lands where it did, so the correlation is the same to the last bit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace balloon {

/// The fill order of a scatter table of L = 2^order - 1 entries (a permutation of 1..L):
/// entry d (0 < d <= L) is the sample w with scatter[w] = d; entry 0, the slot no sample
/// goes to, is 0. L + 1 entries. Entries of `scatter` outside 1..L are left out.
std::vector<std::int32_t> MlsFillOrder(std::span<const std::int32_t> scatter);

/// work[d] = y[fill[d]] for 0 < d < size and work[0] = 0: the scatter of y through the table
/// `fill` is the fill order of, slot by slot. `fill` holds `size` entries, each below the
/// length of `y` (not checked). Allocates nothing.
void FillInOrder(const float* y, const std::int32_t* fill, std::size_t size, float* work);

/// out[k] = work[gather[k] & mask] for k < count, divided by *divisor when it is given (the
/// quotient of each lag, rounded once as a float division rounds it). Allocates nothing.
void ReadLags(const float* work, const std::int32_t* gather, std::uint32_t mask, std::size_t count,
              const float* divisor, float* out);

/// The same fill for two channels at once, into their slots side by side: work[2d] =
/// a[fill[d]] and work[2d + 1] = b[fill[d]] for 0 < d < size, work[0] = work[1] = 0. `a` and
/// `b` each hold more than the largest entry, `work` 2 x size floats. Allocates nothing.
void FillTwoInOrder(const float* a, const float* b, const std::int32_t* fill, std::size_t size,
                    float* work);

/// outA[k] = work[2 (gather[k] & mask)] and outB[k] = work[2 (gather[k] & mask) + 1] for
/// k < count, divided by *divisor when it is given (as ReadLags divides). Allocates nothing.
void ReadPairLags(const float* work, const std::int32_t* gather, std::uint32_t mask,
                  std::size_t count, const float* divisor, float* outA, float* outB);

}  // namespace balloon
