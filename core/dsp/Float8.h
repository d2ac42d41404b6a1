#pragma once
// Eight floats in one vector, for the transform kernels. The kernels are written once with
// these helpers and compiled twice: for the baseline instruction set (two SSE registers per
// vector) and, behind a run-time check, for AVX2 with FMA (one register). The helpers are
// forced inline so that each copy of a kernel gets the instructions of its own target.

#include <cstdlib>
#include <cstring>

#include "dsp/KernelChoice.h"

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

// The shuffles come in two forms: Wide for a target with 256-bit registers, and one built
// from 128-bit halves, which the baseline target turns into plain SSE shuffles (GCC would
// otherwise move the elements one by one through memory).
using Float4 = float __attribute__((vector_size(16)));

BALLOON_INLINE Float4 Load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
BALLOON_INLINE void Store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }
BALLOON_INLINE Float4 Low(Float8 v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3); }
BALLOON_INLINE Float4 High(Float8 v) { return __builtin_shufflevector(v, v, 4, 5, 6, 7); }
BALLOON_INLINE Float8 Join(Float4 lo, Float4 hi) {
  return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7);
}

// Interleaved complex (re, im, re, im, ...) of 8 points -> separate re and im vectors.
template <bool Wide>
BALLOON_INLINE void Deinterleave8(const float* p, Float8& re, Float8& im) {
  if constexpr (Wide) {
    const Float8 lo = Load8(p), hi = Load8(p + 8);
    re = __builtin_shufflevector(lo, hi, 0, 2, 4, 6, 8, 10, 12, 14);
    im = __builtin_shufflevector(lo, hi, 1, 3, 5, 7, 9, 11, 13, 15);
  } else {
    const Float4 a = Load4(p), b = Load4(p + 4), c = Load4(p + 8), d = Load4(p + 12);
    re = Join(__builtin_shufflevector(a, b, 0, 2, 4, 6), __builtin_shufflevector(c, d, 0, 2, 4, 6));
    im = Join(__builtin_shufflevector(a, b, 1, 3, 5, 7), __builtin_shufflevector(c, d, 1, 3, 5, 7));
  }
}

// Separate re and im vectors of 8 points -> interleaved complex.
template <bool Wide>
BALLOON_INLINE void Interleave8(float* p, Float8 re, Float8 im) {
  if constexpr (Wide) {
    Store8(p, __builtin_shufflevector(re, im, 0, 8, 1, 9, 2, 10, 3, 11));
    Store8(p + 8, __builtin_shufflevector(re, im, 4, 12, 5, 13, 6, 14, 7, 15));
  } else {
    const Float4 rl = Low(re), rh = High(re), il = Low(im), ih = High(im);
    Store4(p, __builtin_shufflevector(rl, il, 0, 4, 1, 5));
    Store4(p + 4, __builtin_shufflevector(rl, il, 2, 6, 3, 7));
    Store4(p + 8, __builtin_shufflevector(rh, ih, 0, 4, 1, 5));
    Store4(p + 12, __builtin_shufflevector(rh, ih, 2, 6, 3, 7));
  }
}

BALLOON_INLINE void Transpose4x4(Float4& a, Float4& b, Float4& c, Float4& d) {
  const Float4 t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const Float4 t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5), t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Transposes the 8 x 8 matrix held in r[0..7] (row i in r[i]).
template <bool Wide>
BALLOON_INLINE void Transpose8x8(Float8* r) {
  if constexpr (!Wide) {
    // Four 4 x 4 blocks; the off-diagonal ones change places.
    Float4 lo[8], hi[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) lo[i] = Low(r[i]), hi[i] = High(r[i]);
    Transpose4x4(lo[0], lo[1], lo[2], lo[3]);
    Transpose4x4(hi[0], hi[1], hi[2], hi[3]);
    Transpose4x4(lo[4], lo[5], lo[6], lo[7]);
    Transpose4x4(hi[4], hi[5], hi[6], hi[7]);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      r[i] = Join(lo[i], lo[i + 4]);
      r[i + 4] = Join(hi[i], hi[i + 4]);
    }
    return;
  }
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
