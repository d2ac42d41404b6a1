/*
 * Runs the per-bin kernels of the SPL curve. Each public entry point checks simd::UseAvx2() on
 * every call when the build has the AVX2 copies, and otherwise runs the plain loop from index 0.
 * An AVX2 copy handles as many whole vectors (8 or 4 points) as fit, then passes the index where
 * it stopped to the same plain loop, so the tail and the baseline share one body. The vector
 * arithmetic widens to double with separate multiplies and adds, in the plain loop's order, so
 * results round as the plain loops do. All loads and stores are unaligned.
 */
#include "dsp/SpectrumKernels.h"

#include "dsp/Float8.h"

#if BALLOON_HAVE_AVX2_COPY
#include <immintrin.h>
#endif

namespace balloon {

namespace {

// The plain loops; the AVX2 copies below run them for the points that do not fill a vector.

void InterleaveProductsFrom(const float* a, const float* b, float* points, int k, int n) {
  // Starts at k rather than 0 so an AVX2 copy can hand over the points past its last full vector;
  // when k >= n nothing is written.
  for (; k < n; ++k) {
    points[2 * k] = a[k] * b[k];
    points[2 * k + 1] = 0.0f;
  }
}

void InterleaveRealFrom(const float* a, float* points, int k, int n) {
  for (; k < n; ++k) {
    points[2 * k] = a[k];
    points[2 * k + 1] = 0.0f;
  }
}

void InterleaveOffsetWindowedFrom(const float* x, double offset, const float* window,
                                  float* points, int k, int n) {
  for (; k < n; ++k) {
    // Reads only the real parts of x (stride 2). The subtraction is done in double because offset
    // is double, and the result is rounded to float once.
    points[2 * k] = static_cast<float>((x[2 * k] - offset) * 2 * window[k]);
    points[2 * k + 1] = 0.0f;
  }
}

void DivideByFilterFrom(float* x, const float* hRe, const float* hIm, int k, int n) {
  for (; k < n; ++k) {
    // x conj(h) / (|h|^2 + 1e-9), written out as the complex operators would do it.
    const double hr = hRe[k], hi = hIm[k];
    const double xr = x[2 * k], xi = x[2 * k + 1];
    // The 1e-9 keeps d above zero, so a bin where h is exactly zero yields zero instead of a
    // division by zero.
    const double d = hr * hr + hi * hi + 1e-9;
    // The multiply by -hi takes the conjugate of h. The AVX2 copy keeps the same operand order so
    // both round alike.
    x[2 * k] = static_cast<float>((xr * hr - xi * -hi) / d);
    x[2 * k + 1] = static_cast<float>((xr * -hi + xi * hr) / d);
  }
}

void MultiplyByFilterFrom(const float* w, const float* hRe, const float* hIm, float* re,
                          float* im, int k, int n) {
  for (; k < n; ++k) {
    const double hr = hRe[k], hi = hIm[k];
    const double wr = w[2 * k], wi = w[2 * k + 1];
    // Plain product h·w with no conjugate, unlike the division above; re and im go to separate
    // arrays, not interleaved.
    re[k] = static_cast<float>(hr * wr - hi * wi);
    im[k] = static_cast<float>(hr * wi + hi * wr);
  }
}

void SplitComplexFrom(const float* points, float* re, float* im, int k, int n) {
  for (; k < n; ++k) {
    re[k] = points[2 * k];
    im[k] = points[2 * k + 1];
  }
}

#if BALLOON_HAVE_AVX2_COPY
// AVX2 without FMA: every product and sum is rounded on its own, as in the plain loops.
#define BALLOON_TARGET_AVX2_NO_FMA __attribute__((target("avx2")))

// Four interleaved points as doubles: real parts and imaginary parts, both in the point
// order 0, 2, 1, 3 (what the in-lane unpacks give).
struct Points4 {
  // Lane j of re pairs with lane j of im; the lanes hold points 0, 2, 1, 3, so per-point inputs
  // must be loaded in that same order.
  __m256d re, im;
};

BALLOON_TARGET_AVX2_NO_FMA inline Points4 LoadPoints4(const float* p) {
  const __m256 v = _mm256_loadu_ps(p);
  const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(v));  // r0 i0 r1 i1
  const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));  // r2 i2 r3 i3
  // Unpacks work within each 128-bit lane: lo is [r0 i0 | r1 i1] and hi is [r2 i2 | r3 i3], so the
  // low unpack gives [r0 r2 | r1 r3] and the high one gives [i0 i2 | i1 i3].
  return {_mm256_unpacklo_pd(lo, hi), _mm256_unpackhi_pd(lo, hi)};
}

// Four floats as doubles in the order 0, 2, 1, 3.
BALLOON_TARGET_AVX2_NO_FMA inline __m256d LoadSwizzled4(const float* p) {
  // The cross-lane permute moves entry k into the same lane as point k of a Points4, so per-bin
  // filter or window values line up with their points.
  return _mm256_permute4x64_pd(_mm256_cvtps_pd(_mm_loadu_ps(p)), 0xD8);
}

// Stores real and imaginary parts in the order 0, 2, 1, 3 as four interleaved float points.
BALLOON_TARGET_AVX2_NO_FMA inline void StorePoints4(float* p, __m256d re, __m256d im) {
  const __m128 lo = _mm256_cvtpd_ps(_mm256_unpacklo_pd(re, im));  // r0 i0 r1 i1
  const __m128 hi = _mm256_cvtpd_ps(_mm256_unpackhi_pd(re, im));  // r2 i2 r3 i3
  // With re = [r0 r2 | r1 r3] and im alike, the unpacks rebuild r0 i0 r1 i1 and r2 i2 r3 i3.
  // Placing lo in the low half writes them in memory order.
  _mm256_storeu_ps(p, _mm256_set_m128(hi, lo));
}

// Eight floats as eight interleaved points with zero imaginary parts.
BALLOON_TARGET_AVX2_NO_FMA inline void StoreRealPoints8(float* p, __m256 v) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 lo = _mm256_unpacklo_ps(v, zero);  // v0 0 v1 0 | v4 0 v5 0
  const __m256 hi = _mm256_unpackhi_ps(v, zero);  // v2 0 v3 0 | v6 0 v7 0
  _mm256_storeu_ps(p, _mm256_permute2f128_ps(lo, hi, 0x20));
  // Lanes of lo and hi hold v0–v1 with v4–v5 and v2–v3 with v6–v7. The first store joins both low
  // lanes (points 0–3), the second both high lanes (points 4–7), sixteen floats in all.
  _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
}

BALLOON_TARGET_AVX2_NO_FMA void InterleaveProductsAvx2(const float* a, const float* b,
                                                       float* points, int n) {
  int k = 0;
  // Float multiply of eight bins at once, matching the plain loop's float product; only the
  // interleaving differs.
  for (; k + 8 <= n; k += 8)
    StoreRealPoints8(points + 2 * k, _mm256_mul_ps(_mm256_loadu_ps(a + k), _mm256_loadu_ps(b + k)));
  InterleaveProductsFrom(a, b, points, k, n);
}

BALLOON_TARGET_AVX2_NO_FMA void InterleaveRealAvx2(const float* a, float* points, int n) {
  int k = 0;
  for (; k + 8 <= n; k += 8) StoreRealPoints8(points + 2 * k, _mm256_loadu_ps(a + k));
  InterleaveRealFrom(a, points, k, n);
}

BALLOON_TARGET_AVX2_NO_FMA void InterleaveOffsetWindowedAvx2(const float* x, double offset,
                                                             const float* window, float* points,
                                                             int n) {
  const __m256d off = _mm256_set1_pd(offset);
  const __m256d two = _mm256_set1_pd(2.0);
  const __m128 zero = _mm_setzero_ps();
  int k = 0;
  // Four points per step, because the arithmetic is in double and a 256-bit register holds four.
  for (; k + 4 <= n; k += 4) {
    const Points4 p = LoadPoints4(x + 2 * k);
    const __m256d w = LoadSwizzled4(window + k);
    const __m256d t = _mm256_mul_pd(_mm256_mul_pd(_mm256_sub_pd(p.re, off), two), w);
    // t is in lane order 0, 2, 1, 3; the permute restores 0, 1, 2, 3 before narrowing. The two
    // unpacks with zero then give t0 0 t1 0 and t2 0 t3 0.
    const __m128 f = _mm256_cvtpd_ps(_mm256_permute4x64_pd(t, 0xD8));  // t0 t1 t2 t3
    _mm_storeu_ps(points + 2 * k, _mm_unpacklo_ps(f, zero));
    _mm_storeu_ps(points + 2 * k + 4, _mm_unpackhi_ps(f, zero));
  }
  InterleaveOffsetWindowedFrom(x, offset, window, points, k, n);
}

BALLOON_TARGET_AVX2_NO_FMA void DivideByFilterAvx2(float* x, const float* hRe, const float* hIm,
                                                   int n) {
  const __m256d tiny = _mm256_set1_pd(1e-9);
  // XOR with -0.0 flips only the sign bit, giving exactly -hi as the plain loop's unary minus
  // does.
  const __m256d sign = _mm256_set1_pd(-0.0);
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const Points4 p = LoadPoints4(x + 2 * k);
    const __m256d hr = LoadSwizzled4(hRe + k);
    const __m256d hi = LoadSwizzled4(hIm + k);
    const __m256d minusHi = _mm256_xor_pd(hi, sign);
    const __m256d d =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(hr, hr), _mm256_mul_pd(hi, hi)), tiny);
    const __m256d re =
        _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(p.re, hr), _mm256_mul_pd(p.im, minusHi)), d);
    const __m256d im =
        _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(p.re, minusHi), _mm256_mul_pd(p.im, hr)), d);
    // Stores over the four points just loaded, so the in-place division is correct step by step.
    StorePoints4(x + 2 * k, re, im);
  }
  DivideByFilterFrom(x, hRe, hIm, k, n);
}

BALLOON_TARGET_AVX2_NO_FMA void MultiplyByFilterAvx2(const float* w, const float* hRe,
                                                     const float* hIm, float* re, float* im,
                                                     int n) {
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    const Points4 p = LoadPoints4(w + 2 * k);
    const __m256d hr = LoadSwizzled4(hRe + k);
    const __m256d hi = LoadSwizzled4(hIm + k);
    const __m256d r = _mm256_sub_pd(_mm256_mul_pd(hr, p.re), _mm256_mul_pd(hi, p.im));
    const __m256d i = _mm256_add_pd(_mm256_mul_pd(hr, p.im), _mm256_mul_pd(hi, p.re));
    // Results are narrowed to float only after restoring bin order, since re and im are plain, not
    // interleaved, arrays.
    _mm_storeu_ps(re + k, _mm256_cvtpd_ps(_mm256_permute4x64_pd(r, 0xD8)));
    _mm_storeu_ps(im + k, _mm256_cvtpd_ps(_mm256_permute4x64_pd(i, 0xD8)));
  }
  MultiplyByFilterFrom(w, hRe, hIm, re, im, k, n);
}

BALLOON_TARGET_AVX2_NO_FMA void SplitComplexAvx2(const float* points, float* re, float* im,
                                                 int n) {
  int k = 0;
  // Eight points are sixteen floats, read as two vectors per step.
  for (; k + 8 <= n; k += 8) {
    const __m256 v0 = _mm256_loadu_ps(points + 2 * k);
    const __m256 v1 = _mm256_loadu_ps(points + 2 * k + 8);
    // In-lane picks give the points in the order 0 1 4 5 2 3 6 7; the 64-bit permute
    // puts them in order.
    const __m256 r = _mm256_shuffle_ps(v0, v1, 0x88);
    const __m256 i = _mm256_shuffle_ps(v0, v1, 0xDD);
    _mm256_storeu_ps(re + k, _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(r), 0xD8)));
    _mm256_storeu_ps(im + k, _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(i), 0xD8)));
  }
  SplitComplexFrom(points, re, im, k, n);
}
#endif

}  // namespace

void InterleaveProducts(const float* a, const float* b, float* points, int n) {
#if BALLOON_HAVE_AVX2_COPY
  // The AVX2 copy covers all n points itself, including the tail, so the plain loop below runs
  // only when AVX2 is not in use.
  if (simd::UseAvx2()) return InterleaveProductsAvx2(a, b, points, n);
#endif
  InterleaveProductsFrom(a, b, points, 0, n);
}

void InterleaveReal(const float* a, float* points, int n) {
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) return InterleaveRealAvx2(a, points, n);
#endif
  InterleaveRealFrom(a, points, 0, n);
}

void InterleaveOffsetWindowed(const float* x, double offset, const float* window, float* points,
                              int n) {
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) return InterleaveOffsetWindowedAvx2(x, offset, window, points, n);
#endif
  InterleaveOffsetWindowedFrom(x, offset, window, points, 0, n);
}

void DivideByFilter(float* x, const float* hRe, const float* hIm, int n) {
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) return DivideByFilterAvx2(x, hRe, hIm, n);
#endif
  DivideByFilterFrom(x, hRe, hIm, 0, n);
}

void MultiplyByFilter(const float* w, const float* hRe, const float* hIm, float* re, float* im,
                      int n) {
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) return MultiplyByFilterAvx2(w, hRe, hIm, re, im, n);
#endif
  MultiplyByFilterFrom(w, hRe, hIm, re, im, 0, n);
}

void SplitComplex(const float* points, float* re, float* im, int n) {
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) return SplitComplexAvx2(points, re, im, n);
#endif
  SplitComplexFrom(points, re, im, 0, n);
}

}  // namespace balloon
