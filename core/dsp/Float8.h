#pragma once
// Eight floats in one vector, for the transform kernels. The kernels are written once with
// these helpers and compiled twice: for the baseline instruction set (two SSE registers per
// vector) and, behind a run-time check, for AVX2 with FMA (one register). The helpers are
// forced inline so that each copy of a kernel gets the instructions of its own target.

#include <cstdlib>
#include <cstring>

namespace balloon::simd {

using Float8 = float __attribute__((vector_size(32)));

#define BALLOON_INLINE [[gnu::always_inline]] inline

BALLOON_INLINE Float8 Load8(const float* p) {
  Float8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

BALLOON_INLINE void Store8(float* p, Float8 v) { std::memcpy(p, &v, sizeof v); }

BALLOON_INLINE Float8 Splat8(float x) { return Float8{x, x, x, x, x, x, x, x}; }

// Interleaved complex (re, im, re, im, ...) of 8 points -> separate re and im vectors.
BALLOON_INLINE void Deinterleave8(const float* p, Float8& re, Float8& im) {
  const Float8 lo = Load8(p), hi = Load8(p + 8);
  re = __builtin_shufflevector(lo, hi, 0, 2, 4, 6, 8, 10, 12, 14);
  im = __builtin_shufflevector(lo, hi, 1, 3, 5, 7, 9, 11, 13, 15);
}

// Separate re and im vectors of 8 points -> interleaved complex.
BALLOON_INLINE void Interleave8(float* p, Float8 re, Float8 im) {
  Store8(p, __builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11));
  Store8(p + 8, __builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15));
}

// Transposes the 8 x 8 matrix held in r[0..7] (row i in r[i]).
BALLOON_INLINE void Transpose8x8(Float8* r) {
  Float8 t[8];
#pragma GCC unroll 4
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  Float8 u[8];
#pragma GCC unroll 2
  for (int i = 0; i < 8; i += 4) {
#pragma GCC unroll 2
    for (int j = 0; j < 2; ++j) {
      u[i + 2 * j] = __builtin_shufflevector(t[i + j], t[i + j + 2], 0, 1, 8, 9, 4, 5, 12, 13);
      u[i + 2 * j + 1] =
          __builtin_shufflevector(t[i + j], t[i + j + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    }
  }
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    r[j] = __builtin_shufflevector(u[j], u[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    r[j + 4] = __builtin_shufflevector(u[j], u[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

}  // namespace balloon::simd

// Marks the AVX2 copy of a kernel; empty where the run-time check is not available.
#if defined(__x86_64__) && defined(__GNUC__)
#define BALLOON_HAVE_AVX2_COPY 1
#define BALLOON_TARGET_AVX2 __attribute__((target("avx2,fma")))
#else
#define BALLOON_HAVE_AVX2_COPY 0
#define BALLOON_TARGET_AVX2
#endif

namespace balloon::simd {
/// True when the AVX2 copies of the kernels may run on this processor. Setting the
/// environment variable BALLOON_NO_AVX2 keeps the baseline copies (the tests run both).
inline bool UseAvx2() {
#if BALLOON_HAVE_AVX2_COPY
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
         std::getenv("BALLOON_NO_AVX2") == nullptr;
#else
  return false;
#endif
}
}  // namespace balloon::simd
