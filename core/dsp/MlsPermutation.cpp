#include "dsp/MlsPermutation.h"

#include <cstring>

#include "dsp/Float8.h"

// Why in this order: at order 18 the transform (1 MiB), the samples and the tables do not
// fit the level-2 cache together, so every scattered access goes further out. A scattered
// store waits in the store queue until its line arrives, and the queue holds only so many:
// one store per sample limits how many misses run at once. Reading the samples scattered
// instead and storing the transform's slots eight at a time in one vector store keeps far
// more misses in flight; the lags are read back the same way.

namespace balloon {

namespace {

using simd::Float8;
using std::size_t;

BALLOON_INLINE void Fill(const float* y, const std::int32_t* fill, size_t size, float* work) {
  size_t d = 0;
  for (; d + 8 <= size; d += 8) {
    const std::int32_t* f = fill + d;
    const Float8 v = {y[f[0]], y[f[1]], y[f[2]], y[f[3]], y[f[4]], y[f[5]], y[f[6]], y[f[7]]};
    simd::Store8(work + d, v);
  }
  for (; d < size; ++d) work[d] = y[fill[d]];
  if (size > 0) work[0] = 0;
}

template <bool Divide>
BALLOON_INLINE void Read(const float* work, const std::int32_t* gather, std::uint32_t mask,
                         size_t count, float divisor, float* out) {
  const auto at = [&](size_t k) { return work[static_cast<std::uint32_t>(gather[k]) & mask]; };
  const Float8 d = simd::Splat8(divisor);
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    Float8 v = {at(k), at(k + 1), at(k + 2), at(k + 3), at(k + 4), at(k + 5), at(k + 6), at(k + 7)};
    if constexpr (Divide) v = v / d;
    simd::Store8(out + k, v);
  }
  for (; k < count; ++k) out[k] = Divide ? at(k) / divisor : at(k);
}

BALLOON_INLINE void ReadEither(const float* work, const std::int32_t* gather, std::uint32_t mask,
                               size_t count, const float* divisor, float* out) {
  if (divisor)
    Read<true>(work, gather, mask, count, *divisor, out);
  else
    Read<false>(work, gather, mask, count, 1.0f, out);
}

// The pair kernels move both channels' floats of one slot as one 64-bit word: the same
// bits, in one access.
using Pair4 = std::uint64_t __attribute__((vector_size(32)));

BALLOON_INLINE std::uint64_t PairAt(const float* a, size_t slot) {
  std::uint64_t v;
  std::memcpy(&v, a + 2 * slot, sizeof v);
  return v;
}

// The two channels come from arrays of their own: the eight slots' floats of each are
// gathered into a vector and the two vectors interleaved into the slots' pairs.
template <bool Wide>
BALLOON_INLINE void FillTwo(const float* a, const float* b, const std::int32_t* fill, size_t size, float* work) {
  size_t d = 0;
  for (; d + 8 <= size; d += 8) {
    const std::int32_t* f = fill + d;
    const Float8 x = {a[f[0]], a[f[1]], a[f[2]], a[f[3]], a[f[4]], a[f[5]], a[f[6]], a[f[7]]};
    const Float8 y = {b[f[0]], b[f[1]], b[f[2]], b[f[3]], b[f[4]], b[f[5]], b[f[6]], b[f[7]]};
    simd::Interleave8<Wide>(work + 2 * d, x, y);
  }
  for (; d < size; ++d) {
    work[2 * d] = a[fill[d]];
    work[2 * d + 1] = b[fill[d]];
  }
  if (size > 0) work[0] = work[1] = 0;
}

// Eight slots' pairs (lo: slots 0-3, hi: 4-7) -> channel a's eight floats and channel b's.
template <bool Wide>
BALLOON_INLINE void SplitPairs(Pair4 lo, Pair4 hi, Float8& a, Float8& b) {
  Float8 l, h;
  std::memcpy(&l, &lo, sizeof l);
  std::memcpy(&h, &hi, sizeof h);
  if constexpr (Wide) {
    a = __builtin_shufflevector(l, h, 0, 2, 4, 6, 8, 10, 12, 14);
    b = __builtin_shufflevector(l, h, 1, 3, 5, 7, 9, 11, 13, 15);
  } else {
    const simd::Float4 p = simd::Low(l), q = simd::High(l), r = simd::Low(h), s = simd::High(h);
    a = simd::Join(__builtin_shufflevector(p, q, 0, 2, 4, 6), __builtin_shufflevector(r, s, 0, 2, 4, 6));
    b = simd::Join(__builtin_shufflevector(p, q, 1, 3, 5, 7), __builtin_shufflevector(r, s, 1, 3, 5, 7));
  }
}

template <bool Wide, bool Divide>
BALLOON_INLINE void ReadPair(const float* work, const std::int32_t* gather, std::uint32_t mask,
                             size_t count, float divisor, float* outA, float* outB) {
  const auto at = [&](size_t k) { return PairAt(work, static_cast<std::uint32_t>(gather[k]) & mask); };
  const Float8 d = simd::Splat8(divisor);
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const Pair4 lo = {at(k), at(k + 1), at(k + 2), at(k + 3)};
    const Pair4 hi = {at(k + 4), at(k + 5), at(k + 6), at(k + 7)};
    Float8 a, b;
    SplitPairs<Wide>(lo, hi, a, b);
    if constexpr (Divide) {
      a = a / d;
      b = b / d;
    }
    simd::Store8(outA + k, a);
    simd::Store8(outB + k, b);
  }
  for (; k < count; ++k) {
    const size_t slot = static_cast<std::uint32_t>(gather[k]) & mask;
    const float a = work[2 * slot], b = work[2 * slot + 1];
    outA[k] = Divide ? a / divisor : a;
    outB[k] = Divide ? b / divisor : b;
  }
}

template <bool Wide>
BALLOON_INLINE void ReadPairEither(const float* work, const std::int32_t* gather, std::uint32_t mask,
                                   size_t count, const float* divisor, float* outA, float* outB) {
  if (divisor)
    ReadPair<Wide, true>(work, gather, mask, count, *divisor, outA, outB);
  else
    ReadPair<Wide, false>(work, gather, mask, count, 1.0f, outA, outB);
}

void FillTwoBaseline(const float* a, const float* b, const std::int32_t* fill, size_t size, float* work) {
  FillTwo<false>(a, b, fill, size, work);
}
void ReadPairBaseline(const float* work, const std::int32_t* gather, std::uint32_t mask, size_t count,
                      const float* divisor, float* outA, float* outB) {
  ReadPairEither<false>(work, gather, mask, count, divisor, outA, outB);
}

void FillBaseline(const float* y, const std::int32_t* fill, size_t size, float* work) {
  Fill(y, fill, size, work);
}
void ReadBaseline(const float* work, const std::int32_t* gather, std::uint32_t mask, size_t count,
                  const float* divisor, float* out) {
  ReadEither(work, gather, mask, count, divisor, out);
}

#if BALLOON_HAVE_AVX2_COPY
BALLOON_TARGET_AVX2 void FillAvx2(const float* y, const std::int32_t* fill, size_t size, float* work) {
  Fill(y, fill, size, work);
}
BALLOON_TARGET_AVX2 void ReadAvx2(const float* work, const std::int32_t* gather, std::uint32_t mask,
                                  size_t count, const float* divisor, float* out) {
  ReadEither(work, gather, mask, count, divisor, out);
}
BALLOON_TARGET_AVX2 void FillTwoAvx2(const float* a, const float* b, const std::int32_t* fill, size_t size,
                                     float* work) {
  FillTwo<true>(a, b, fill, size, work);
}
BALLOON_TARGET_AVX2 void ReadPairAvx2(const float* work, const std::int32_t* gather, std::uint32_t mask,
                                      size_t count, const float* divisor, float* outA, float* outB) {
  ReadPairEither<true>(work, gather, mask, count, divisor, outA, outB);
}
#endif

}  // namespace

std::vector<std::int32_t> MlsFillOrder(std::span<const std::int32_t> scatter) {
  const size_t size = scatter.size() + 1;
  std::vector<std::int32_t> fill(size, 0);
  for (size_t w = 0; w < scatter.size(); ++w) {
    const auto d = static_cast<size_t>(scatter[w]);
    if (d > 0 && d < size) fill[d] = static_cast<std::int32_t>(w);
  }
  return fill;
}

void FillInOrder(const float* y, const std::int32_t* fill, size_t size, float* work) {
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) {
    FillAvx2(y, fill, size, work);
    return;
  }
#endif
  FillBaseline(y, fill, size, work);
}

void ReadLags(const float* work, const std::int32_t* gather, std::uint32_t mask, size_t count,
              const float* divisor, float* out) {
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) {
    ReadAvx2(work, gather, mask, count, divisor, out);
    return;
  }
#endif
  ReadBaseline(work, gather, mask, count, divisor, out);
}

void FillTwoInOrder(const float* a, const float* b, const std::int32_t* fill, size_t size, float* work) {
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) {
    FillTwoAvx2(a, b, fill, size, work);
    return;
  }
#endif
  FillTwoBaseline(a, b, fill, size, work);
}

void ReadPairLags(const float* work, const std::int32_t* gather, std::uint32_t mask, size_t count,
                  const float* divisor, float* outA, float* outB) {
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) {
    ReadPairAvx2(work, gather, mask, count, divisor, outA, outB);
    return;
  }
#endif
  ReadPairBaseline(work, gather, mask, count, divisor, outA, outB);
}

}  // namespace balloon
