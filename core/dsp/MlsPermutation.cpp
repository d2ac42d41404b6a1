#include "dsp/MlsPermutation.h"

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

}  // namespace balloon
