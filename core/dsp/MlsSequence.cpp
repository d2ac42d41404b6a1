#include "dsp/MlsSequence.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "dsp/MlsPermutation.h"

namespace balloon {

const std::array<std::array<std::int32_t, 4>, 24> kTapTable = {{
    {-1, -1, -1, -1},  // 1
    {0, 1, -1, -1},    // 2
    {1, 2, -1, -1},    // 3
    {2, 3, -1, -1},    // 4
    {0, 1, 3, 4},      // 5
    {4, 5, -1, -1},    // 6
    {5, 6, -1, -1},    // 7
    {1, 2, 4, 7},      // 8
    {4, 8, -1, -1},    // 9
    {6, 9, -1, -1},    // 10
    {8, 10, -1, -1},   // 11
    {5, 7, 10, 11},    // 12
    {8, 9, 11, 12},    // 13
    {3, 7, 12, 13},    // 14
    {13, 14, -1, -1},  // 15
    {3, 12, 14, 15},   // 16
    {13, 16, -1, -1},  // 17
    {10, 17, -1, -1},  // 18
    {13, 16, 17, 18},  // 19
    {16, 19, -1, -1},  // 20
    {18, 20, -1, -1},  // 21
    {20, 21, -1, -1},  // 22
    {17, 22, -1, -1},  // 23
    {16, 21, 22, 23},  // 24
}};

namespace {

// The generator clears this much of each table store before filling it.
constexpr std::size_t kClearedTableEntries = 268'000;

std::size_t Cleared(std::size_t storeSize) { return std::min(storeSize, kClearedTableEntries); }

}  // namespace

int MlsOrderOfLengthIndex(int mlsLengthIndex) { return std::clamp(mlsLengthIndex, 0, 5) + 13; }

namespace {

std::uint32_t Bit(const std::vector<std::int32_t>& bits, std::size_t c) {
  return (static_cast<std::uint32_t>(bits[c / 32]) >> (c % 32)) & 1u;
}

std::unique_ptr<const MlsOrderTables> MakeTables(int order) {
  const auto& row = kTapTable[static_cast<std::size_t>(order - 1)];
  int tapCount = 0;
  while (tapCount < 4 && row[static_cast<std::size_t>(tapCount)] != -1) ++tapCount;
  const std::size_t length = (std::size_t{1} << order) - 1;
  auto t = std::make_unique<MlsOrderTables>();

  // Sequence: r starts at 1; the fed-back bit is both the new register bit and the element.
  auto& bits = t->bits;
  bits.assign((length + 31) / 32, 0);
  std::uint32_t r = 1;
  for (std::size_t c = 0; c < length; ++c) {
    std::uint32_t f = 0;
    for (int tap = 0; tap < tapCount; ++tap) f ^= (r >> row[static_cast<std::size_t>(tap)]) & 1u;
    r = 2 * r + f;
    if (f) bits[c / 32] |= static_cast<std::int32_t>(1u << (c % 32));
  }

  // Scatter: the `order` elements ending at i, read backwards, element i the top bit.
  auto& scatter = t->scatter;
  scatter.assign(length, 0);
  const unsigned top = static_cast<unsigned>(order - 1);
  std::uint32_t window = 0;
  for (int l = 0; l < order; ++l)
    window |= Bit(bits, (length - static_cast<std::size_t>(l)) % length) << (top - static_cast<unsigned>(l));
  for (std::size_t i = 0; i < length; ++i) {
    if (i > 0) window = (window >> 1) | (Bit(bits, i) << top);
    scatter[i] = static_cast<std::int32_t>(window);
  }

  // Gather: every row whose window holds a single one at a new position l contributes,
  // for every k, bit (order - 1 - l) = element (j - k) mod L.
  auto& gather = t->gather;
  gather.assign(length, 0);
  std::uint32_t used = 0;
  const std::uint32_t all = (std::uint32_t{1} << order) - 1;
  for (std::size_t j = 0; j < length && used != all; ++j) {
    const std::uint32_t w = static_cast<std::uint32_t>(scatter[j]);
    if (std::popcount(w) != 1 || (used & w)) continue;
    used |= w;
    const int bit = std::countr_zero(w);
    std::size_t source = j;  // (j - k) mod L
    for (std::size_t k = 0; k < length; ++k) {
      if (Bit(bits, source)) gather[k] |= static_cast<std::int32_t>(1u << bit);
      source = source == 0 ? length - 1 : source - 1;
    }
  }
  t->fill = MlsFillOrder(scatter);
  return t;
}

// Copies `from` to the start of `store` and clears the rest of its cleared region.
void Place(const std::vector<std::int32_t>& from, StoreArray<std::int32_t>& store) {
  const std::size_t cleared = Cleared(store.size());
  const std::size_t count = std::min(from.size(), cleared);
  std::copy_n(from.data(), count, store.data());
  std::fill(store.data() + count, store.data() + cleared, 0);
}

}  // namespace

const MlsOrderTables& MlsTablesOf(int order) {
  static std::mutex guard;
  static std::unique_ptr<const MlsOrderTables> tables[kMaxMlsOrder + 1];
  const std::lock_guard lock(guard);
  auto& slot = tables[order];
  if (!slot) slot = MakeTables(order);
  return *slot;
}

std::string BuildMlsTables(MlsTables& target, int order) {
  const auto& row = kTapTable[static_cast<std::size_t>(order - 1)];
  int tapCount = 0;
  while (tapCount < 4 && row[static_cast<std::size_t>(tapCount)] != -1) ++tapCount;
  const std::size_t length = (std::size_t{1} << order) - 1;
  const MlsOrderTables& tables = MlsTablesOf(order);
  Place(tables.bits, target.bits);
  Place(tables.scatter, target.scatter);
  Place(tables.gather, target.gather);

  char caption[96];
  std::snprintf(caption, sizeof caption, "MLS %d,  Taps [ %d,%d,%d,%d ],  Length = %d   ",
                tapCount, row[0], row[1], row[2], row[3], static_cast<int>(length));
  return caption;
}

}  // namespace balloon
