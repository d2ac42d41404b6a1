#pragma once
// The balloon matrix: 37 rows (vertical index v, +90° at v = 0) × 74 columns (horizontal
// index h) × 760 complex values, plus an 8-float trailer of settings; 16,647,072 bytes,
// which is also the exact size of a balloon file. A value is the sound pressure relative
// to 90 dB: magnitude 10^((L - 90)/20) at the measured phase. Only k = 0..749 are used and
// column 73 is never written.

#include <complex>
#include <cstddef>
#include <span>

#include "model/StoreArray.h"

namespace balloon {

constexpr int kGridRows = 37;
constexpr int kGridColumns = 74;
constexpr int kValuesPerPoint = 760;
constexpr int kUsedValuesPerPoint = 750;
constexpr std::size_t kPointFloats = kValuesPerPoint * 2;                   // 1,520
constexpr std::size_t kRowFloats = kPointFloats * kGridColumns;            // 112,480
constexpr std::size_t kMatrixValueFloats = kRowFloats * kGridRows;         // 4,161,760
constexpr std::size_t kTrailerFloats = 8;
constexpr std::size_t kMatrixFloats = kMatrixValueFloats + kTrailerFloats; // 4,161,768
constexpr std::size_t kMatrixBytes = kMatrixFloats * 4;                    // 16,647,072

/// The grid step. Its number is the one settings and files keep: 0 = 5 degrees, 1 = 10
/// degrees (model/Grid.h answers everything the step decides).
enum class GridStep : int { kStep5 = 0, kStep10 = 1 };
using enum GridStep;

class BalloonMatrix {
 public:
  BalloonMatrix() : floats_(kMatrixFloats) {}

  /// The 1,520 floats (760 complex values) of grid point (v, h); v in 0..36, h in 0..73.
  std::span<float> Point(int v, int h) {
    return {floats_.data() + Offset(v, h), kPointFloats};
  }
  std::span<const float> Point(int v, int h) const {
    return {floats_.data() + Offset(v, h), kPointFloats};
  }
  std::complex<float> Value(int v, int h, int k) const {
    const float* p = floats_.data() + Offset(v, h) + 2 * static_cast<std::size_t>(k);
    return {p[0], p[1]};
  }
  void SetValue(int v, int h, int k, std::complex<float> value) {
    float* p = floats_.data() + Offset(v, h) + 2 * static_cast<std::size_t>(k);
    p[0] = value.real();
    p[1] = value.imag();
  }
  /// The shown level at a value, relative to 90 dB: 10·log10(re² + im² + 1e-13).
  double ShownLevel(int v, int h, int k) const;

  std::span<float> Trailer() { return {floats_.data() + kMatrixValueFloats, kTrailerFloats}; }
  std::span<const float> Trailer() const {
    return {floats_.data() + kMatrixValueFloats, kTrailerFloats};
  }
  /// The whole array, trailer included: the image of a balloon file.
  std::span<float> All() { return floats_.span(); }
  std::span<const float> All() const { return floats_.span(); }

  static constexpr std::size_t Offset(int v, int h) {
    return (static_cast<std::size_t>(v) * kGridColumns + static_cast<std::size_t>(h)) *
           kPointFloats;
  }

 private:
  StoreArray<float> floats_;
};

/// The shown level of a complex value: 10·log10(re² + im² + 1e-13).
double ShownLevel(float re, float im);

}  // namespace balloon
