#include "dsp/ComplexFft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "dsp/Float8.h"

// How the transform runs (sizes of 64 points and more):
//  1. One pass takes the input in bit-reversed order, 8 x 8 tiles at a time, and does the
//     first three decimation-in-time stages as 8-point transforms on the way. It leaves the
//     data in blocks of 8 points (8 real parts, then 8 imaginary parts), so that every later
//     stage works on whole vectors without shuffling.
//  2. The remaining stages run two at a time (radix 2 x 2: four complex products per
//     butterfly, but each twiddle comes straight from the table, so the result is as
//     accurate as a radix-2 transform), with one radix-2 stage first when their count is odd.
//     Stages that fit in a chunk of the level-2 cache run chunk by chunk, and the first of
//     them in 16 KiB pieces that stay in the level-1 cache.
//  3. The last stage writes the points back interleaved (and, inverse, conjugated and scaled).
// The inverse transform is the forward one of the conjugated input, conjugated again.
// The kernels are compiled three times from the same source: baseline, AVX2, and one for
// processors with AVX-512, which has 32 vector registers and works sixteen floats per
// vector: its first pass takes two tiles side by side (from 256 points), and the steps
// after it keep the points in blocks of 16 (from 128 points). Every copy with FMA computes
// each butterfly with the same operations in the same order, so the AVX2 and AVX-512
// copies give the same bits.
// (The compiler decides which products it fuses into multiply-adds from the code around
// them: the kernels stay always-inline functions of the copy's target, whose results the
// tests compare bit for bit.)
//
// Twiddle table: for every stage span s = 8, 16, ..., M/2, the s factors e^(-i pi k / s),
// k < s, in the same 8-point blocks, at float offset 2 (s - 8). A span's factors do not
// depend on M, so the table built for the largest size serves every smaller one as it is.

namespace balloon {

namespace {

using simd::Float8;
using std::size_t;

// Complex points per chunk for the depth-first stages: 64 KiB of data, and per outer chunk,
// whose stages run while it stays in the level-2 cache: 512 KiB.
constexpr size_t kChunkPoints = 8192;
constexpr size_t kOuterChunkPoints = 65536;
// The first stages after the first pass run on pieces of 16 KiB, in the level-1 cache.
constexpr size_t kLevel1Points = 2048;
constexpr int kSmallSize = 64;
// From this size on the steps after the first pass run sixteen floats per vector where the
// processor has AVX-512.
constexpr size_t kSixteenFirst = 128;

// Sixteen floats per vector, for the copy of the kernels that runs where the processor has
// AVX-512 (only that copy instantiates what uses them).
using Float16 = float __attribute__((vector_size(64)));

BALLOON_INLINE Float16 Load16(const float* p) {
  Float16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

BALLOON_INLINE void Store16(float* p, Float16 v) { std::memcpy(p, &v, sizeof v); }

BALLOON_INLINE Float8 Low8(Float16 v) { return __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7); }
BALLOON_INLINE Float8 High8(Float16 v) {
  return __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
}

size_t TableFloats(size_t points) { return points >= 16 ? 2 * (points - 8) : 0; }

void BuildTwiddles(size_t firstSpan, size_t lastSpan, float* table) {
  for (size_t s = firstSpan; s <= lastSpan; s *= 2) {
    float* t = table + 2 * (s - 8);
    for (size_t k = 0; k < s; ++k) {
      const double angle = M_PI * static_cast<double>(k) / static_cast<double>(s);
      const size_t block = k / 8, lane = k % 8;
      t[16 * block + lane] = static_cast<float>(std::cos(angle));
      t[16 * block + 8 + lane] = static_cast<float>(-std::sin(angle));
    }
  }
}

// Sizes below 64 points: a direct transform in double precision.
void SmallTransform(float* x, size_t points, bool inverse) {
  double re[kSmallSize], im[kSmallSize];
  const double direction = inverse ? 1.0 : -1.0;
  for (size_t k = 0; k < points; ++k) {
    double sr = 0, si = 0;
    for (size_t j = 0; j < points; ++j) {
      const double angle = direction * 2.0 * M_PI * static_cast<double>((j * k) % points) /
                           static_cast<double>(points);
      const double c = std::cos(angle), s = std::sin(angle);
      sr += x[2 * j] * c - x[2 * j + 1] * s;
      si += x[2 * j] * s + x[2 * j + 1] * c;
    }
    re[k] = sr;
    im[k] = si;
  }
  const double scale = inverse ? 1.0 / static_cast<double>(points) : 1.0;
  for (size_t k = 0; k < points; ++k) {
    x[2 * k] = static_cast<float>(re[k] * scale);
    x[2 * k + 1] = static_cast<float>(im[k] * scale);
  }
}

unsigned ReverseBits(unsigned value, int bits) {
  unsigned r = 0;
  for (int i = 0; i < bits; ++i) r |= ((value >> i) & 1u) << (bits - 1 - i);
  return r;
}

// Forward 8-point transforms down the eight rows (each lane is its own transform).
template <typename V>
BALLOON_INLINE void Dft8(V* xr, V* xi) {
  const V h = V{} + 0.70710678118654752f;
  V ar[4], ai[4], br[4], bi[4];
#pragma GCC unroll 2
  for (int odd = 0; odd < 2; ++odd) {
    V* yr = odd ? br : ar;
    V* yi = odd ? bi : ai;
    const V pr = xr[odd] + xr[odd + 4], pi = xi[odd] + xi[odd + 4];
    const V qr = xr[odd] - xr[odd + 4], qi = xi[odd] - xi[odd + 4];
    const V rr = xr[odd + 2] + xr[odd + 6], ri = xi[odd + 2] + xi[odd + 6];
    const V tr = xr[odd + 2] - xr[odd + 6], ti = xi[odd + 2] - xi[odd + 6];
    yr[0] = pr + rr, yi[0] = pi + ri;
    yr[2] = pr - rr, yi[2] = pi - ri;
    yr[1] = qr + ti, yi[1] = qi - tr;
    yr[3] = qr - ti, yi[3] = qi + tr;
  }
  // Odd half times e^(-i pi k / 4).
  V wr[4], wi[4];
  wr[0] = br[0], wi[0] = bi[0];
  wr[1] = (br[1] + bi[1]) * h, wi[1] = (bi[1] - br[1]) * h;
  wr[2] = bi[2], wi[2] = -br[2];
  wr[3] = (bi[3] - br[3]) * h, wi[3] = -(bi[3] + br[3]) * h;
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    xr[k] = ar[k] + wr[k], xi[k] = ai[k] + wi[k];
    xr[k + 4] = ar[k] - wr[k], xi[k + 4] = ai[k] - wi[k];
  }
}

// Loads tile b (rows a = 0..7 of 8 points each, M/8 points apart), does the 8-point
// transforms down its columns and transposes, so that vector c holds the block that
// belongs in row rev(c) of the partner tile.
// UpperZero: rows 4 to 7 (the upper half of the input) are zeros and are not read. They
// enter the 8-point transforms as the zeros they would have been read as (the inverse's
// conjugation makes the imaginary ones -0), so every sum rounds as with the zeros read.
template <bool Wide, bool UpperZero>
BALLOON_INLINE void TransformTile(const float* tile, size_t rowFloats, bool inverse, Float8* re,
                                  Float8* im) {
#pragma GCC unroll 8
  for (int a = 0; a < 8; ++a) {
    if (UpperZero && a >= 4) {
      re[a] = simd::Splat8(0.0f);
      im[a] = simd::Splat8(0.0f);
    } else {
      simd::Deinterleave8<Wide>(tile + a * rowFloats, re[a], im[a]);
    }
    if (inverse) im[a] = -im[a];
  }
  Dft8(re, im);
  simd::Transpose8x8<Wide>(re);
  simd::Transpose8x8<Wide>(im);
}

// Row r of a tile starts r M/8 points after its first row: one block apart per M/64 blocks.
BALLOON_INLINE void StoreTile(float* tile, size_t rowFloats, const Float8* re, const Float8* im) {
  static constexpr int kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
#pragma GCC unroll 8
  for (int c = 0; c < 8; ++c) {
    simd::Store8(tile + kRev3[c] * rowFloats, re[c]);
    simd::Store8(tile + kRev3[c] * rowFloats + 8, im[c]);
  }
}

// Step 1: position (a, b, c) = a M/8 + 8 b + c goes through the 8-point transform over a and
// lands in row rev(c), column rev(a) of tile rev(b). Tiles b and rev(b) swap places, so the
// first one's result waits on the stack while the second one is done.
template <bool Wide, bool UpperZero>
BALLOON_INLINE void FirstPass(float* x, int log2Points, bool inverse) {
  const size_t points = size_t{1} << log2Points;
  const int middleBits = log2Points - 6;
  const size_t rowFloats = points / 4;  // 2 floats x M/8 points between rows
  for (size_t b = 0; b < (size_t{1} << middleBits); ++b) {
    const size_t rb = ReverseBits(static_cast<unsigned>(b), middleBits);
    if (rb < b) continue;
    Float8 re[8], im[8];
    TransformTile<Wide, UpperZero>(x + 16 * b, rowFloats, inverse, re, im);
    if (rb == b) {
      StoreTile(x + 16 * b, rowFloats, re, im);
      continue;
    }
    Float8 held[16];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) held[i] = re[i], held[8 + i] = im[i];
    TransformTile<Wide, UpperZero>(x + 16 * rb, rowFloats, inverse, re, im);
    StoreTile(x + 16 * b, rowFloats, re, im);
    StoreTile(x + 16 * rb, rowFloats, held, held + 8);
  }
}

// The first pass sixteen lanes at a time: two tiles side by side, b in lanes 0-7 and
// b ^ (1 + M/128 / 2) in lanes 8-15, whose partner tiles rev(b) and rev(b) ^ (1 + ...) are
// again such a pair, so pairs swap places as single tiles do. Each half goes through the
// same 8-point transforms and the same transpose as a single tile (needs M >= 256).
BALLOON_INLINE void Transpose8x8Pair(Float16* r) {
  Float16 t[8];
#pragma GCC unroll 4
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 16, 1, 17, 4, 20, 5, 21, 8, 24, 9, 25, 12, 28, 13, 29);
    t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 18, 3, 19, 6, 22, 7, 23, 10, 26, 11, 27, 14, 30, 15, 31);
  }
  Float16 u[8];
#pragma GCC unroll 2
  for (int i = 0; i < 8; i += 4) {
#pragma GCC unroll 2
    for (int j = 0; j < 2; ++j) {
      u[i + 2 * j] = __builtin_shufflevector(t[i + j], t[i + j + 2], 0, 1, 16, 17, 4, 5, 20, 21, 8, 9, 24, 25, 12, 13, 28, 29);
      u[i + 2 * j + 1] = __builtin_shufflevector(t[i + j], t[i + j + 2], 2, 3, 18, 19, 6, 7, 22, 23, 10, 11, 26, 27, 14, 15, 30, 31);
    }
  }
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {
    r[j] = __builtin_shufflevector(u[j], u[j + 4], 0, 1, 2, 3, 16, 17, 18, 19, 8, 9, 10, 11, 24, 25, 26, 27);
    r[j + 4] = __builtin_shufflevector(u[j], u[j + 4], 4, 5, 6, 7, 20, 21, 22, 23, 12, 13, 14, 15, 28, 29, 30, 31);
  }
}

template <bool UpperZero>
BALLOON_INLINE void TransformTilePair(const float* tile, const float* tile2, size_t rowFloats,
                                      bool inverse, Float16* re, Float16* im) {
#pragma GCC unroll 8
  for (int a = 0; a < 8; ++a) {
    if (UpperZero && a >= 4) {
      re[a] = Float16{};
      im[a] = Float16{};
    } else {
      // Two 32-byte loads per row and tile (aligned wherever the data are 32-byte aligned).
      const float* p = tile + a * rowFloats;
      const float* q = tile2 + a * rowFloats;
      const Float16 lo = __builtin_shufflevector(simd::Load8(p), simd::Load8(q), 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      const Float16 hi = __builtin_shufflevector(simd::Load8(p + 8), simd::Load8(q + 8), 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      re[a] = __builtin_shufflevector(lo, hi, 0, 2, 4, 6, 16, 18, 20, 22, 8, 10, 12, 14, 24, 26, 28, 30);
      im[a] = __builtin_shufflevector(lo, hi, 1, 3, 5, 7, 17, 19, 21, 23, 9, 11, 13, 15, 25, 27, 29, 31);
    }
    if (inverse) im[a] = -im[a];
  }
  Dft8(re, im);
  Transpose8x8Pair(re);
  Transpose8x8Pair(im);
}

BALLOON_INLINE void StoreTilePair(float* tile, float* tile2, size_t rowFloats, const Float16* re,
                                  const Float16* im) {
  static constexpr int kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};
#pragma GCC unroll 8
  for (int c = 0; c < 8; ++c) {
    simd::Store8(tile + kRev3[c] * rowFloats, Low8(re[c]));
    simd::Store8(tile + kRev3[c] * rowFloats + 8, Low8(im[c]));
    simd::Store8(tile2 + kRev3[c] * rowFloats, High8(re[c]));
    simd::Store8(tile2 + kRev3[c] * rowFloats + 8, High8(im[c]));
  }
}

template <bool UpperZero>
BALLOON_INLINE void FirstPassPairs(float* x, int log2Points, bool inverse) {
  const size_t points = size_t{1} << log2Points;
  const int middleBits = log2Points - 6;
  const size_t rowFloats = points / 4;
  const size_t pairMask = 1 | (size_t{1} << (middleBits - 1));
  for (size_t b = 0; b < (size_t{1} << middleBits); b += 2) {
    const size_t b2 = b ^ pairMask;
    const size_t rb = ReverseBits(static_cast<unsigned>(b), middleBits), rb2 = rb ^ pairMask;
    const size_t partner = rb & 1 ? rb2 : rb;  // the partner pair's tile with bit 0 clear
    if (partner < b) continue;
    Float16 re[8], im[8];
    TransformTilePair<UpperZero>(x + 16 * b, x + 16 * b2, rowFloats, inverse, re, im);
    if (partner == b) {
      StoreTilePair(x + 16 * rb, x + 16 * rb2, rowFloats, re, im);
      continue;
    }
    Float16 held[16];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) held[i] = re[i], held[8 + i] = im[i];
    const size_t p2 = partner ^ pairMask;
    TransformTilePair<UpperZero>(x + 16 * partner, x + 16 * p2, rowFloats, inverse, re, im);
    const size_t rp = ReverseBits(static_cast<unsigned>(partner), middleBits);
    StoreTilePair(x + 16 * rp, x + 16 * (rp ^ pairMask), rowFloats, re, im);
    StoreTilePair(x + 16 * rb, x + 16 * rb2, rowFloats, held, held + 8);
  }
}

// How a step leaves its points: in blocks for the next step, or (the last step) interleaved,
// and for the inverse transform conjugated and scaled by 1/M. The forward transform's last
// step skips the multiplication by 1, which changes no bit.
enum class Out { kBlocks, kInterleaved, kInterleavedScaled };

template <bool Wide, Out Mode>
BALLOON_INLINE void StoreBlock(float* p, Float8 re, Float8 im, Float8 scaleRe, Float8 scaleIm) {
  if constexpr (Mode == Out::kInterleavedScaled) {
    simd::Interleave8<Wide>(p, re * scaleRe, im * scaleIm);
  } else if constexpr (Mode == Out::kInterleaved) {
    simd::Interleave8<Wide>(p, re, im);
  } else {
    simd::Store8(p, re);
    simd::Store8(p + 8, im);
  }
}

// One radix-4 butterfly on eight lanes: the inputs a0 .. a3 (real and imaginary parts in
// turn, a span s apart), the twiddles t of span s and u of span 2s; the outputs, in the
// inputs' order, go to b (real and imaginary parts in turn). Every radix-4 step goes
// through it, so they all round alike.
template <typename V>
BALLOON_INLINE void Radix4Butterfly(const V* a, V tr, V ti, V ur, V ui, V* b) {
  const V a0r = a[0], a0i = a[1], a1r = a[2], a1i = a[3];
  const V a2r = a[4], a2i = a[5], a3r = a[6], a3i = a[7];
  const V m1r = tr * a1r - ti * a1i, m1i = tr * a1i + ti * a1r;
  const V m3r = tr * a3r - ti * a3i, m3i = tr * a3i + ti * a3r;
  const V b0r = a0r + m1r, b0i = a0i + m1i, b1r = a0r - m1r, b1i = a0i - m1i;
  const V b2r = a2r + m3r, b2i = a2i + m3i, b3r = a2r - m3r, b3i = a2i - m3i;
  const V cr = ur * b2r - ui * b2i, ci = ur * b2i + ui * b2r;
  // e^(-i pi (k + s) / 2s) = -i e^(-i pi k / 2s): the second quarter turns by -i.
  const V dr = ur * b3i + ui * b3r, di = ui * b3i - ur * b3r;
  b[0] = b0r + cr, b[1] = b0i + ci;
  b[4] = b0r - cr, b[5] = b0i - ci;
  b[2] = b1r + dr, b[3] = b1i + di;
  b[6] = b1r - dr, b[7] = b1i - di;
}

// The butterfly with its outputs stored to `out` in the inputs' places.
template <bool Wide, Out Mode>
BALLOON_INLINE void Radix4ButterflyTo(const Float8* a, Float8 tr, Float8 ti, Float8 ur, Float8 ui,
                                      float* const* out, Float8 scaleRe, Float8 scaleIm) {
  Float8 b[8];
  Radix4Butterfly(a, tr, ti, ur, ui, b);
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j)
    StoreBlock<Wide, Mode>(out[j], b[2 * j], b[2 * j + 1], scaleRe, scaleIm);
}

// Two stages at once (spans s and 2s) over points [begin, end), groups of 4s points.
template <bool Wide, Out Mode>
BALLOON_INLINE void Radix4Stage(float* x, size_t begin, size_t end, size_t s, const float* table,
                                Float8 scaleRe, Float8 scaleIm) {
  const float* ts = table + 2 * (s - 8);
  const float* tu = table + 2 * (2 * s - 8);
  for (size_t g = begin; g < end; g += 4 * s) {
#pragma GCC unroll 2
    for (size_t k = 0; k < s; k += 8) {
      float* p0 = x + 2 * (g + k);
      float* const out[4] = {p0, p0 + 2 * s, p0 + 4 * s, p0 + 6 * s};
      const Float8 tr = simd::Load8(ts + 2 * k), ti = simd::Load8(ts + 2 * k + 8);
      const Float8 ur = simd::Load8(tu + 2 * k), ui = simd::Load8(tu + 2 * k + 8);
      Float8 a[8];
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) a[2 * j] = simd::Load8(out[j]), a[2 * j + 1] = simd::Load8(out[j] + 8);
      Radix4ButterflyTo<Wide, Mode>(a, tr, ti, ur, ui, out, scaleRe, scaleIm);
    }
  }
}

// When the stages left after the first pass are odd in number: the radix-2 stage of span 8
// and the radix-4 step of spans 16 and 32 together, over points [begin, end), on groups of
// 64 points held in registers, through the same radix-4 butterfly as Radix4Stage; the stage
// of span 8 used to be a pass of its own over the data.
template <bool Wide, Out Mode>
BALLOON_INLINE void Radix2Then4(float* x, size_t begin, size_t end, const float* table,
                                Float8 scaleRe, Float8 scaleIm) {
  const Float8 t8r = simd::Load8(table), t8i = simd::Load8(table + 8);
  const float* ts = table + 2 * (16 - 8);
  const float* tu = table + 2 * (32 - 8);
  for (size_t g = begin; g < end; g += 64) {
    float* p = x + 2 * g;
    Float8 re[8], im[8];
#pragma GCC unroll 4
    for (int j = 0; j < 8; j += 2) {
      const Float8 a0r = simd::Load8(p + 16 * j), a0i = simd::Load8(p + 16 * j + 8);
      const Float8 a1r = simd::Load8(p + 16 * j + 16), a1i = simd::Load8(p + 16 * j + 24);
      const Float8 mr = t8r * a1r - t8i * a1i, mi = t8r * a1i + t8i * a1r;
      re[j] = a0r + mr, im[j] = a0i + mi;
      re[j + 1] = a0r - mr, im[j + 1] = a0i - mi;
    }
#pragma GCC unroll 2
    for (int kb = 0; kb < 2; ++kb) {
      const Float8 tr = simd::Load8(ts + 16 * kb), ti = simd::Load8(ts + 16 * kb + 8);
      const Float8 ur = simd::Load8(tu + 16 * kb), ui = simd::Load8(tu + 16 * kb + 8);
      const Float8 a[8] = {re[kb], im[kb], re[kb + 2], im[kb + 2], re[kb + 4], im[kb + 4], re[kb + 6], im[kb + 6]};
      float* const out[4] = {p + 16 * kb, p + 16 * (kb + 2), p + 16 * (kb + 4), p + 16 * (kb + 6)};
      Radix4ButterflyTo<Wide, Mode>(a, tr, ti, ur, ui, out, scaleRe, scaleIm);
    }
  }
}

// Eight factors of the table's 8-point block at t and eight of the next block (t + 16).
BALLOON_INLINE Float16 LoadTwiddles16(const float* t) {
  return __builtin_shufflevector(simd::Load8(t), simd::Load8(t + 16), 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,
                                 10, 11, 12, 13, 14, 15);
}

// A radix-4 step of spans s and 2s (s >= 16) on 16-point blocks, sixteen lanes at a time,
// through the same butterfly: every lane rounds as in the 8-lane step.
template <Out Mode>
BALLOON_INLINE void Radix4Stage16(float* x, size_t begin, size_t end, size_t s, const float* table,
                                  float scaleRe, float scaleIm) {
  const float* ts = table + 2 * (s - 8);
  const float* tu = table + 2 * (2 * s - 8);
  const Float16 sr = Float16{} + scaleRe, si = Float16{} + scaleIm;
  for (size_t g = begin; g < end; g += 4 * s) {
#pragma GCC unroll 2
    for (size_t k = 0; k < s; k += 16) {
      float* p0 = x + 2 * (g + k);
      float* const out[4] = {p0, p0 + 2 * s, p0 + 4 * s, p0 + 6 * s};
      const Float16 tr = LoadTwiddles16(ts + 2 * k), ti = LoadTwiddles16(ts + 2 * k + 8);
      const Float16 ur = LoadTwiddles16(tu + 2 * k), ui = LoadTwiddles16(tu + 2 * k + 8);
      Float16 a[8], b[8];
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) a[2 * j] = Load16(out[j]), a[2 * j + 1] = Load16(out[j] + 16);
      Radix4Butterfly(a, tr, ti, ur, ui, b);
#pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) {
        Float16 re = b[2 * j], im = b[2 * j + 1];
        if constexpr (Mode == Out::kBlocks) {
          Store16(out[j], re);
          Store16(out[j] + 16, im);
        } else {
          if constexpr (Mode == Out::kInterleavedScaled) re = re * sr, im = im * si;
          Store16(out[j], __builtin_shufflevector(re, im, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21,
                                                  6, 22, 7, 23));
          Store16(out[j] + 16, __builtin_shufflevector(re, im, 8, 24, 9, 25, 10, 26, 11, 27, 12,
                                                       28, 13, 29, 14, 30, 15, 31));
        }
      }
    }
  }
}

// The scale factors of the last step: 1/M, and for the imaginary parts -1/M (the inverse
// transform conjugates its result again).
struct LastScale {
  Float8 re, im;
};

template <bool Wide, bool Radix2First, Out Mode>
BALLOON_INLINE void StepTo(float* x, size_t begin, size_t end, size_t s, const float* table,
                           LastScale scale) {
  if constexpr (Radix2First)
    Radix2Then4<Wide, Mode>(x, begin, end, table, scale.re, scale.im);
  else
    Radix4Stage<Wide, Mode>(x, begin, end, s, table, scale.re, scale.im);
}


// The step that holds the stage of span 8 in sixteen lanes: two groups side by side (g in
// lanes 0-7, the next group in lanes 8-15), read from the first pass's 8-point blocks and
// written as 16-point blocks. Radix2First: the radix-2 stage of span 8 and the radix-4 step
// of spans 16 and 32 on groups of 64 points, as Radix2Then4; otherwise the radix-4 step of
// spans 8 and 16 on groups of 32 points. The same butterflies as the 8-lane steps.
template <bool Radix2First>
BALLOON_INLINE void FirstStep16(float* x, size_t begin, size_t end, const float* table) {
  constexpr size_t kGroup = Radix2First ? 64 : 32;
  constexpr int kBlocks = kGroup / 8;
  const auto twiddles = [](const float* t) {
    const Float8 v = simd::Load8(t);
    return Float16(__builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7));
  };
  for (size_t g = begin; g < end; g += 2 * kGroup) {
    float* p = x + 2 * g;
    float* q = p + 2 * kGroup;
    Float16 re[kBlocks], im[kBlocks];
#pragma GCC unroll 8
    for (int j = 0; j < kBlocks; ++j) {
      re[j] = __builtin_shufflevector(simd::Load8(p + 16 * j), simd::Load8(q + 16 * j), 0, 1, 2, 3, 4, 5,
                                      6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      im[j] = __builtin_shufflevector(simd::Load8(p + 16 * j + 8), simd::Load8(q + 16 * j + 8), 0, 1, 2,
                                      3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }
    Float16 out[2 * kBlocks];
    if constexpr (Radix2First) {
      const Float16 t8r = twiddles(table), t8i = twiddles(table + 8);
#pragma GCC unroll 4
      for (int j = 0; j < 8; j += 2) {
        const Float16 a0r = re[j], a0i = im[j], a1r = re[j + 1], a1i = im[j + 1];
        const Float16 mr = t8r * a1r - t8i * a1i, mi = t8r * a1i + t8i * a1r;
        re[j] = a0r + mr, im[j] = a0i + mi;
        re[j + 1] = a0r - mr, im[j + 1] = a0i - mi;
      }
      const float* ts = table + 2 * (16 - 8);
      const float* tu = table + 2 * (32 - 8);
#pragma GCC unroll 2
      for (int kb = 0; kb < 2; ++kb) {
        const Float16 a[8] = {re[kb], im[kb], re[kb + 2], im[kb + 2], re[kb + 4], im[kb + 4], re[kb + 6], im[kb + 6]};
        Float16 b[8];
        Radix4Butterfly(a, twiddles(ts + 16 * kb), twiddles(ts + 16 * kb + 8), twiddles(tu + 16 * kb),
                        twiddles(tu + 16 * kb + 8), b);
#pragma GCC unroll 4
        for (int m = 0; m < 4; ++m) out[2 * (kb + 2 * m)] = b[2 * m], out[2 * (kb + 2 * m) + 1] = b[2 * m + 1];
      }
    } else {
      const float* ts = table;
      const float* tu = table + 2 * (16 - 8);
      const Float16 a[8] = {re[0], im[0], re[1], im[1], re[2], im[2], re[3], im[3]};
      Radix4Butterfly(a, twiddles(ts), twiddles(ts + 8), twiddles(tu), twiddles(tu + 8), out);
    }
    // 8-point block j of a group: the lower (j even) or upper half of 16-point block j / 2.
#pragma GCC unroll 8
    for (int j = 0; j < kBlocks; ++j) {
      const int at = 32 * (j / 2) + 8 * (j % 2);
      simd::Store8(p + at, Low8(out[2 * j]));
      simd::Store8(p + at + 16, Low8(out[2 * j + 1]));
      simd::Store8(q + at, High8(out[2 * j]));
      simd::Store8(q + at + 16, High8(out[2 * j + 1]));
    }
  }
}


// One step over [begin, end): a radix-4 step of spans s and 2s, or with Radix2First the
// radix-2 stage of span 8 and the step of spans 16 and 32 (s = 16). The step that ends the
// transform (4s = M) writes the points interleaved. Sixteen (M >= 128): the step holding the
// stage of span 8 leaves 16-point blocks and the later ones run sixteen lanes at a time.
template <bool Wide, bool Radix2First, bool Sixteen>
BALLOON_INLINE void Step(float* x, size_t begin, size_t end, size_t s, size_t points,
                         const float* table, bool inverse, LastScale scale, float scaleValue) {
  if constexpr (Sixteen) {
    if (Radix2First || s == 8) {
      FirstStep16<Radix2First>(x, begin, end, table);
    } else if (4 * s != points) {
      Radix4Stage16<Out::kBlocks>(x, begin, end, s, table, 1.0f, 1.0f);
    } else if (inverse) {
      Radix4Stage16<Out::kInterleavedScaled>(x, begin, end, s, table, scaleValue, -scaleValue);
    } else {
      Radix4Stage16<Out::kInterleaved>(x, begin, end, s, table, 1.0f, 1.0f);
    }
    return;
  }
  if (4 * s != points)
    StepTo<Wide, Radix2First, Out::kBlocks>(x, begin, end, s, table, scale);
  else if (inverse)
    StepTo<Wide, Radix2First, Out::kInterleavedScaled>(x, begin, end, s, table, scale);
  else
    StepTo<Wide, Radix2First, Out::kInterleaved>(x, begin, end, s, table, scale);
}

// The steps after the first pass for sizes of 64 points and more: stages whose groups fit in
// a chunk of the level-2 cache run chunk by chunk, the first of them in pieces that stay in
// the level-1 cache.
template <bool Wide, bool Sixteen>
BALLOON_INLINE void LaterSteps(float* x, size_t points, int log2Points, const float* table,
                               bool inverse, LastScale scale, float scaleValue) {
  const int remaining = log2Points - 3;
  const size_t firstRadix4Span = remaining % 2 ? 16 : 8;
  const size_t outerChunk = points < kOuterChunkPoints ? points : kOuterChunkPoints;
  const size_t chunk = outerChunk < kChunkPoints ? outerChunk : kChunkPoints;
  const size_t level1 = chunk < kLevel1Points ? chunk : kLevel1Points;
  size_t level1Span = firstRadix4Span;
  while (4 * level1Span <= level1) level1Span *= 4;
  size_t midSpan = level1Span;
  while (4 * midSpan <= chunk) midSpan *= 4;
  size_t wideSpan = midSpan;
  while (4 * wideSpan <= outerChunk) wideSpan *= 4;
  for (size_t outer = 0; outer < points; outer += outerChunk) {
    // Stages whose groups fit in a chunk, chunk by chunk.
    for (size_t begin = outer; begin < outer + outerChunk; begin += chunk) {
      // The first of them in pieces that stay in the level-1 cache.
      for (size_t piece = begin; piece < begin + chunk; piece += level1) {
        size_t s = firstRadix4Span;
        if (remaining % 2) {
          Step<Wide, true, Sixteen>(x, piece, piece + level1, 16, points, table, inverse, scale, scaleValue);
          s *= 4;
        }
        for (; s < level1Span; s *= 4)
          Step<Wide, false, Sixteen>(x, piece, piece + level1, s, points, table, inverse, scale, scaleValue);
      }
      for (size_t s = level1Span; s < midSpan; s *= 4)
        Step<Wide, false, Sixteen>(x, begin, begin + chunk, s, points, table, inverse, scale, scaleValue);
    }
    // Then those whose groups fit in the outer chunk, while it is in the level-2 cache.
    for (size_t s = midSpan; s < wideSpan; s *= 4)
      Step<Wide, false, Sixteen>(x, outer, outer + outerChunk, s, points, table, inverse, scale, scaleValue);
  }
  for (size_t s = wideSpan; 4 * s <= points; s *= 4)
    Step<Wide, false, Sixteen>(x, 0, points, s, points, table, inverse, scale, scaleValue);
}

template <bool Wide, bool UpperZero, bool Sixteen = false>
BALLOON_INLINE void Transform(float* x, int log2Points, const float* table, bool inverse) {
  const size_t points = size_t{1} << log2Points;
  const float scaleValue = inverse ? 1.0f / static_cast<float>(points) : 1.0f;
  const LastScale scale{simd::Splat8(scaleValue), simd::Splat8(inverse ? -scaleValue : scaleValue)};
  if (Sixteen && points >= 256)
    FirstPassPairs<UpperZero>(x, log2Points, inverse);
  else
    FirstPass<Wide, UpperZero>(x, log2Points, inverse);
  if (Sixteen && points >= kSixteenFirst)
    LaterSteps<Wide, Sixteen>(x, points, log2Points, table, inverse, scale, scaleValue);
  else
    LaterSteps<Wide, false>(x, points, log2Points, table, inverse, scale, scaleValue);
}

void TransformBaseline(float* x, int log2Points, const float* table, bool inverse, bool upperZero) {
  if (upperZero)
    Transform<false, true>(x, log2Points, table, inverse);
  else
    Transform<false, false>(x, log2Points, table, inverse);
}

#if BALLOON_HAVE_AVX2_COPY
BALLOON_TARGET_AVX2 void TransformAvx2(float* x, int log2Points, const float* table,
                                       bool inverse, bool upperZero) {
  if (upperZero)
    Transform<true, true>(x, log2Points, table, inverse);
  else
    Transform<true, false>(x, log2Points, table, inverse);
}

// The copy for processors that also have AVX-512 (F and VL): 32 vector registers instead of
// 16, and sixteen floats per vector in the first pass (from 256 points) and the steps after
// it (from 128 points). The same operations on every lane: the same bits as the AVX2 copy.
__attribute__((target("avx2,fma,avx512f,avx512vl"))) void TransformAvx2Wide(
    float* x, int log2Points, const float* table, bool inverse, bool upperZero) {
  if (upperZero)
    Transform<true, true, true>(x, log2Points, table, inverse);
  else
    Transform<true, false, true>(x, log2Points, table, inverse);
}

#endif

enum class KernelCopy { kBaseline, kAvx2, kAvx2Wide };

// The AVX2 copies run as simd::UseAvx2() says (BALLOON_NO_AVX2 keeps the baseline one); of
// them, the AVX-512 copy as simd::UseAvx512() says (BALLOON_NO_AVX512 keeps the AVX2 one).
// Both are asked once: looking the variables up cost about 6 % of a 1024-point transform
// when it was done at every call.
KernelCopy CurrentKernelCopy() {
  if (!simd::UseAvx2()) return KernelCopy::kBaseline;
  return simd::UseAvx512() ? KernelCopy::kAvx2Wide : KernelCopy::kAvx2;
}

bool Run(int floatCount, int sign, std::span<float> data, std::span<std::int32_t> fftIndexWork,
         std::span<float> fftTrigTable, bool upperZero) {
  if (floatCount < 2 || floatCount % 2 != 0) return false;
  const size_t points = static_cast<size_t>(floatCount) / 2;
  if ((points & (points - 1)) != 0) return false;
  if (data.size() < static_cast<size_t>(floatCount) || fftIndexWork.size() < 2) return false;
  if (TableFloats(points) > fftTrigTable.size()) return false;

  // The table grows with the largest size so far; its spans up to M/2 are already there
  // when it was built for M.
  const std::int64_t builtFor = fftIndexWork[1] == 1 ? fftIndexWork[0] : 0;
  if (static_cast<std::int64_t>(2 * points) > 4 * builtFor) {
    const size_t firstNew = builtFor >= 8 ? static_cast<size_t>(2 * builtFor) : 8;
    BuildTwiddles(firstNew, points / 2, fftTrigTable.data());
    fftIndexWork[0] = static_cast<std::int32_t>(points / 2);
    fftIndexWork[1] = 1;
  }

  const bool inverse = sign >= 0;
  if (points < static_cast<size_t>(kSmallSize)) {
    if (upperZero)
      std::fill(data.begin() + static_cast<std::ptrdiff_t>(2 * (points / 2)), data.begin() + floatCount, 0.0f);
    SmallTransform(data.data(), points, inverse);
    return true;
  }
  int log2Points = 0;
  while ((size_t{1} << log2Points) < points) ++log2Points;
#if BALLOON_HAVE_AVX2_COPY
  switch (CurrentKernelCopy()) {
    case KernelCopy::kAvx2Wide:
      TransformAvx2Wide(data.data(), log2Points, fftTrigTable.data(), inverse, upperZero);
      return true;
    case KernelCopy::kAvx2:
      TransformAvx2(data.data(), log2Points, fftTrigTable.data(), inverse, upperZero);
      return true;
    case KernelCopy::kBaseline:
      break;
  }
#endif
  TransformBaseline(data.data(), log2Points, fftTrigTable.data(), inverse, upperZero);
  return true;
}

}  // namespace

bool ComplexFft(int floatCount, int sign, std::span<float> data,
                std::span<std::int32_t> fftIndexWork, std::span<float> fftTrigTable) {
  return Run(floatCount, sign, data, fftIndexWork, fftTrigTable, false);
}

bool ComplexFftUpperHalfZero(int floatCount, int sign, std::span<float> data,
                             std::span<std::int32_t> fftIndexWork, std::span<float> fftTrigTable) {
  return Run(floatCount, sign, data, fftIndexWork, fftTrigTable, true);
}


}  // namespace balloon
