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

/// The same two permutations for two channels side by side (channel a at even, channel b at
/// odd positions): work[2d + c] = pair[2 fill[d] + c] for 0 < d < size, work[0] = work[1] = 0.
/// `pair` holds 2 x (largest entry + 1) floats, `work` 2 x size. One scattered access fetches
/// both channels' samples. Allocates nothing.
void FillPairInOrder(const float* pair, const std::int32_t* fill, std::size_t size, float* work);

/// outA[k] = work[2 (gather[k] & mask)] and outB[k] = work[2 (gather[k] & mask) + 1] for
/// k < count, divided by *divisor when it is given (as ReadLags divides). Allocates nothing.
void ReadPairLags(const float* work, const std::int32_t* gather, std::uint32_t mask,
                  std::size_t count, const float* divisor, float* outA, float* outB);

/// The order from which a pair of channels goes into its transform, and its lags come out,
/// in two steps that each stay inside the level-2 cache. Below it the pair's transform fits
/// there whole and one scattered access per slot costs no more.
constexpr int kMlsTwoStepMinOrder = 17;

/// The two-step permutations of a pair of channels at one order, with S = 2^order slots cut
/// into eight blocks of S / 8 slots (B) and each block into eight pieces of S / 64 (P).
/// Filling: first the samples are sorted into eight buckets of B pairs by the block of their
/// slot, in sample order within a bucket (eight sequential read and write streams), then
/// each block is filled from its bucket by accesses inside the two. Reading out: the lags
/// are sorted into eight chunks, chunk q holding the slots at q P + [0, P) of every block,
/// in lag order; each chunk is read from the transform into its own B pairs by accesses
/// inside the chunk, and the lags are then collected from the eight chunks' streams. Every
/// float lands where the single scattered access would put it.
struct MlsTwoStepTables {
  /// Entry ((j / 4) x 8 + b) x 4 + j mod 4: the sample at position j of bucket b. Bucket 0
  /// holds one sample fewer (slot 0 gets none); its last position repeats sample L - 1.
  /// S entries.
  std::vector<std::int32_t> spread;
  /// Entry d: the position of slot d's sample in the bucket of its block (slot 0: the
  /// repeated last one). S entries.
  std::vector<std::uint16_t> place;
  /// Entry q B + j: the slot of chunk q read to position j of the chunk's output, as
  /// (block << log2 P) | (slot mod P). S entries; positions past a chunk's count unused.
  std::vector<std::uint16_t> pick;
  /// Entry k: where lag k's value lies among the chunks' outputs, q B + j. L entries.
  std::vector<std::int32_t> collect;
  /// Entry c x 8 + q: how many of the lags below min(4096 c, L) lie in chunk q, for
  /// c = 0 .. L / 4096 + 1.
  std::vector<std::int32_t> chunkCounts;

  bool empty() const { return spread.empty(); }
  /// The bytes these tables hold.
  std::size_t Bytes() const;
};

/// The two-step tables for a scatter and gather table of L = 2^order - 1 entries each, both
/// permutations of 1..L as the sequence's own tables are; empty tables for any other, or
/// for an order below kMlsTwoStepMinOrder or above 18.
MlsTwoStepTables MlsTwoStepOf(int order, std::span<const std::int32_t> scatter,
                              std::span<const std::int32_t> gather);

/// Bucket position i (i < `slots`) of `buckets` gets pair[spread[i]]'s two floats: the
/// first of the two steps of the fill. Allocates nothing.
void SpreadPairs(const float* pair, const std::int32_t* spread, std::size_t slots, float* buckets);

/// Slot d (d < `count`) of `work` gets the pair at position place[d] of `bucket`: the second
/// step of the fill, inside one block. Allocates nothing.
void PlacePairs(const float* bucket, const std::uint16_t* place, std::size_t count, float* work);

/// Position j (j < `count`) of `out` gets the pair of `work` at slot
/// ((pick[j] >> pieceBits) << blockBits) | (chunk << pieceBits) | (pick[j] mod 2^pieceBits):
/// the first step of the read-out, inside one chunk. Allocates nothing.
void PickPairs(const float* work, const std::uint16_t* pick, std::size_t count, int pieceBits,
               int blockBits, std::size_t chunk, float* out);

}  // namespace balloon
