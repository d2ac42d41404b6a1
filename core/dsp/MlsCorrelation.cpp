#include "dsp/MlsCorrelation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/Float8.h"
#include "dsp/MlsPermutation.h"
#include "dsp/MlsSequence.h"

// The transform keeps the order of the passes exactly (h = 1, 2, 4, ... in turn for every
// element), so its result does not depend on how the work is grouped: the first 4096
// floats (16 KiB) at a time go through every pass that stays inside them, while they are
// in the level-1 cache, and the wider passes follow three at a time. Within one vector of
// eight the half-widths 1, 2 and 4 are a shuffle and one signed add each.

namespace balloon {

namespace {

using simd::Float8;
using std::size_t;

constexpr size_t kBlockFloats = 4096;

void ScalarPasses(float* a, size_t size, size_t firstHalfWidth, size_t endHalfWidth) {
  for (size_t h = firstHalfWidth; h < endHalfWidth && h < size; h *= 2)
    for (size_t b = 0; b < size; b += 2 * h)
      for (size_t i = b; i < b + h; ++i) {
        const float x = a[i], y = a[i + h];
        a[i] = x + y;
        a[i + h] = x - y;
      }
}

// Half-widths 1, 2 and 4 inside each vector: lane i takes partner + (+-1) x own value,
// which rounds exactly like x + y and x - y.
// For two channels side by side (Pair) the floats of one slot are never combined: the
// half-widths 2 and 4 of the floats are the slots' half-widths 1 and 2.
template <bool Pair>
BALLOON_INLINE Float8 InVectorPasses(Float8 v) {
  const Float8 s1 = {1, -1, 1, -1, 1, -1, 1, -1};
  const Float8 s2 = {1, 1, -1, -1, 1, 1, -1, -1};
  const Float8 s4 = {1, 1, 1, 1, -1, -1, -1, -1};
  if constexpr (!Pair) v = __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6) + v * s1;
  v = __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5) + v * s2;
  v = __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3) + v * s4;
  return v;
}

// Passes h, 2h, ... (count of them, 1 to 3) over [begin, end), h a multiple of 8.
BALLOON_INLINE void VerticalPasses(float* a, size_t begin, size_t end, size_t h, int count) {
  const size_t group = h << count;
  const int width = 1 << count;
  for (size_t g = begin; g < end; g += group)
    for (size_t off = 0; off < h; off += 8) {
      float* p = a + g + off;
      Float8 v[8];
#pragma GCC unroll 8
      for (int q = 0; q < 8; ++q)
        if (q < width) v[q] = simd::Load8(p + q * h);
#pragma GCC unroll 3
      for (int pass = 0; pass < 3; ++pass) {
        if (pass >= count) break;
        const int d = 1 << pass;
#pragma GCC unroll 8
        for (int q = 0; q < 8; ++q) {
          if (q >= width || (q & d)) continue;
          const Float8 x = v[q], y = v[q + d];
          v[q] = x + y;
          v[q + d] = x - y;
        }
      }
#pragma GCC unroll 8
      for (int q = 0; q < 8; ++q)
        if (q < width) simd::Store8(p + q * h, v[q]);
    }
}

// Passes with half-widths from h up to (not including) endHalfWidth over [begin, end).
BALLOON_INLINE void WidePasses(float* a, size_t begin, size_t end, size_t h, size_t endHalfWidth) {
  while (h < endHalfWidth) {
    int count = 1;
    while (count < 3 && (h << count) < endHalfWidth) ++count;
    switch (count) {
      case 3: VerticalPasses(a, begin, end, h, 3); break;
      case 2: VerticalPasses(a, begin, end, h, 2); break;
      default: VerticalPasses(a, begin, end, h, 1); break;
    }
    h <<= count;
  }
}

// `size` floats; with Pair, the transform of size / 2 slots of two floats each.
template <bool Pair>
BALLOON_INLINE void Transform(float* a, size_t size) {
  const size_t block = size < kBlockFloats ? size : kBlockFloats;
  for (size_t b = 0; b < size; b += block) {
    for (size_t i = b; i < b + block; i += 8) simd::Store8(a + i, InVectorPasses<Pair>(simd::Load8(a + i)));
    WidePasses(a, b, b + block, 8, block);
  }
  WidePasses(a, 0, size, block, size);
}

void TransformBaseline(float* a, size_t size) { Transform<false>(a, size); }
void PairTransformBaseline(float* a, size_t size) { Transform<true>(a, size); }

#if BALLOON_HAVE_AVX2_COPY
BALLOON_TARGET_AVX2 void TransformAvx2(float* a, size_t size) { Transform<false>(a, size); }
BALLOON_TARGET_AVX2 void PairTransformAvx2(float* a, size_t size) { Transform<true>(a, size); }
#endif

// The transforms of two channels side by side: `slots` (a power of two, at least 4) pairs.
void PairTransform(float* a, size_t slots) {
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) {
    PairTransformAvx2(a, 2 * slots);
    return;
  }
#endif
  PairTransformBaseline(a, 2 * slots);
}

}  // namespace

void WalshHadamardTransform(std::span<float> data, int size) {
  if (size < 1 || (size & (size - 1)) != 0 || data.size() < static_cast<size_t>(size)) return;
  const size_t n = static_cast<size_t>(size);
  if (n < 8) {
    ScalarPasses(data.data(), n, 1, n);
    return;
  }
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) {
    TransformAvx2(data.data(), n);
    return;
  }
#endif
  TransformBaseline(data.data(), n);
}

namespace {

// The stores hold the tables of their order whenever BuildMlsTables put them there; then
// the transform is filled in the kept fill order of those tables. A few entries are
// compared, so that stores holding another order's tables (or none) still scatter through
// their own table.
bool HoldsTheOrdersScatter(const std::int32_t* stored, const std::vector<std::int32_t>& kept,
                           size_t length) {
  if (kept.size() != length) return false;
  constexpr size_t kProbes = 64;
  for (size_t i = 0; i < kProbes; ++i) {
    const size_t at = i * (length - 1) / (kProbes - 1);
    if (stored[at] != kept[at]) return false;
  }
  return true;
}

// Writes the first `lags` outputs (all L of them when `lags` is L or more).
bool Correlate(const MlsTables& tables, std::span<float> hadamardWork, int order,
               std::span<const float> y, std::span<float> out, const float* divisor, size_t lags) {
  if (order < kMinMlsOrder || order > kMaxMlsOrder) return false;
  const size_t length = (size_t{1} << order) - 1, size = length + 1;
  const size_t outputs = std::min(lags, length);
  if (y.size() < length || out.size() < outputs || hadamardWork.size() < size ||
      tables.scatter.size() < length || tables.gather.size() < length)
    return false;
  float* work = hadamardWork.data();
  const std::int32_t* scatter = tables.scatter.data();
  const std::int32_t* gather = tables.gather.data();
  // The mask keeps every access inside the transform even if the tables belong to
  // another order; for the tables of this order it changes nothing.
  const std::uint32_t mask = static_cast<std::uint32_t>(size - 1);
  const MlsOrderTables& kept = MlsTablesOf(order);
  if (HoldsTheOrdersScatter(scatter, kept.scatter, length)) {
    FillInOrder(y.data(), kept.fill.data(), size, work);
  } else {
    for (size_t w = 0; w < length; ++w) work[static_cast<std::uint32_t>(scatter[w]) & mask] = y[w];
    work[0] = 0;
  }
  WalshHadamardTransform(hadamardWork, static_cast<int>(size));
  ReadLags(work, gather, mask, outputs, divisor, out.data());
  return true;
}

bool CorrelatePair(const MlsTables& tables, std::span<float> hadamardWork, int order,
                   std::span<const float> a, std::span<const float> b, std::span<float> outA,
                   std::span<float> outB, const float* divisor, size_t lags) {
  if (order < kMinMlsOrder || order > kMaxMlsOrder) return false;
  const size_t length = (size_t{1} << order) - 1, size = length + 1;
  const size_t outputs = std::min(lags, length);
  if (a.size() < length || b.size() < length || outA.size() < outputs || outB.size() < outputs ||
      hadamardWork.size() < 2 * size || tables.scatter.size() < length ||
      tables.gather.size() < length)
    return false;
  float* work = hadamardWork.data();
  const std::int32_t* scatter = tables.scatter.data();
  const std::uint32_t mask = static_cast<std::uint32_t>(size - 1);
  const MlsOrderTables& kept = MlsTablesOf(order);
  if (HoldsTheOrdersScatter(scatter, kept.scatter, length)) {
    FillTwoInOrder(a.data(), b.data(), kept.fill.data(), size, work);
  } else {
    for (size_t w = 0; w < length; ++w) {
      const size_t slot = static_cast<std::uint32_t>(scatter[w]) & mask;
      work[2 * slot] = a[w];
      work[2 * slot + 1] = b[w];
    }
    work[0] = work[1] = 0;
  }
  PairTransform(work, size);
  ReadPairLags(work, tables.gather.data(), mask, outputs, divisor, outA.data(), outB.data());
  return true;
}

}  // namespace

bool CorrelatePairWithMls(const MlsTables& tables, std::span<float> work, int order,
                          std::span<const float> a, std::span<const float> b,
                          std::span<float> outA, std::span<float> outB) {
  return CorrelatePair(tables, work, order, a, b, outA, outB, nullptr, SIZE_MAX);
}

bool CorrelatePairWithMlsFirstLags(const MlsTables& tables, std::span<float> work, int order,
                                   std::span<const float> a, std::span<const float> b,
                                   std::span<float> outA, std::span<float> outB, float divisor,
                                   std::size_t lags) {
  return CorrelatePair(tables, work, order, a, b, outA, outB, &divisor, lags);
}

bool CorrelateWithMls(const MlsTables& tables, std::span<float> work, int order,
                      std::span<const float> y, std::span<float> out) {
  return Correlate(tables, work, order, y, out, nullptr, SIZE_MAX);
}

bool CorrelateWithMls(const MlsTables& tables, std::span<float> work, int order,
                      std::span<const float> y, std::span<float> out, float divisor) {
  return Correlate(tables, work, order, y, out, &divisor, SIZE_MAX);
}

bool CorrelateWithMlsFirstLags(const MlsTables& tables, std::span<float> work, int order,
                               std::span<const float> y, std::span<float> out, float divisor,
                               std::size_t lags) {
  return Correlate(tables, work, order, y, out, &divisor, lags);
}

}  // namespace balloon
