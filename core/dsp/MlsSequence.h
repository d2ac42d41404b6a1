#pragma once
// The maximum-length sequence itself: the feedback taps of every register length, the
// sequence bits, and the two permutation tables that turn the circular correlation with
// the sequence into a Walsh-Hadamard transform.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Workspaces.h"

namespace balloon {

/// Orders the generators and the correlation accept: the tables and the cleared regions
/// of the stores are sized for L = 2^18 - 1. The measurement dialog uses 13 to 18.
constexpr int kMinMlsOrder = 2;
constexpr int kMaxMlsOrder = 18;

/// Feedback taps for orders 1 to 24 (row order - 1): the register bits fed back, taps
/// first, -1 where there is none. Every row from order 2 to 20 gives the full period.
extern const std::array<std::array<std::int32_t, 4>, 24> kTapTable;

/// The order of the "MLS Length" list entry `mlsLengthIndex` (clamped to the six entries):
/// index + 13.
int MlsOrderOfLengthIndex(int mlsLengthIndex);

/// Element `c` of the sequence in MlsBits: bit (c mod 32) of word c / 32.
inline int MlsBit(const StoreArray<std::int32_t>& bits, std::size_t c) {
  return static_cast<int>((static_cast<std::uint32_t>(bits[c / 32]) >> (c % 32)) & 1u);
}

/// The tables of one order, the same for every run of it: the sequence bits ((L + 31) / 32
/// words), the scatter and gather tables (L entries each) and the scatter's fill order
/// (L + 1 entries, see MlsFillOrder), with which the correlation fills its transform.
struct MlsOrderTables {
  std::vector<std::int32_t> bits, scatter, gather, fill;
};

/// The tables of `order` (2..18, not checked here), worked out the first time the order is
/// asked for and kept for the life of the program (about 2 MB at order 18). Any thread.
const MlsOrderTables& MlsTablesOf(int order);

/// Builds the bits and the scatter and gather tables of `tables` for `order` (2..18, not
/// checked here) and returns the caption text "MLS <taps>,  Taps [ a,b,c,d ],  Length = <L>   ".
/// The tables come from MlsTablesOf, copied into `tables` at every call (a balloon's
/// hundreds of runs of one order work them out once). Called when a run starts, from any
/// thread; allocates the caption, and the order's tables the first time it is asked for.
std::string BuildMlsTables(MlsTables& tables, int order);

}  // namespace balloon
