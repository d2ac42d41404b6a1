#pragma once
// The distortion of a balloon measured with sweeps, in a file of its own beside the
// balloon file ("take.bal" -> "take.distortion"), so the balloon file keeps its layout.
// For every grid point and every point of the frequency axis: the total harmonic
// distortion and the 2nd and 3rd harmonics, in percent of the fundamental; NaN where a
// value was not measured (a point not measured with a sweep, a harmonic above the sweep's
// stop frequency). Little-endian; docs/file-formats.md gives the layout.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/AtomicFile.h"

namespace balloon {

enum class DistortionQuantity : int { kThd = 0, kH2 = 1, kH3 = 2 };
constexpr int kDistortionQuantities = 3;
constexpr std::size_t kDistortionHeaderBytes = 40;
constexpr int kDistortionPoints = 750;

class DistortionBalloon {
 public:
  /// An empty (all NaN) balloon on the grid of `angleStep` (0 = 5°: 37 rows x 73 columns,
  /// 1 = 10°: 19 x 37) and the axis of the From/To indexes; nullopt for a step code other
  /// than 0 and 1 or an index outside its list.
  static std::optional<DistortionBalloon> Make(int angleStep, int fromIndex, int toIndex);

  int AngleStep() const { return angleStep_; }
  int FromIndex() const { return fromIndex_; }
  int ToIndex() const { return toIndex_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

  float At(DistortionQuantity q, int v, int h, int k) const { return values_[Index(q, v, h, k)]; }
  float& At(DistortionQuantity q, int v, int h, int k) { return values_[Index(q, v, h, k)]; }
  /// One quantity's 750 values at point (v, h).
  std::span<float> Curve(DistortionQuantity q, int v, int h) {
    return {values_.data() + Index(q, v, h, 0), kDistortionPoints};
  }
  /// Stores one point's curves, given as ratios of the fundamental (NaN: not measured),
  /// in percent. Each span holds 750 values. Points outside the grid are ignored.
  void SetPoint(int v, int h, std::span<const float> thdRatio, std::span<const float> h2Ratio,
                std::span<const float> h3Ratio);
  /// Copies every quantity of one point to another (the sequence's last row mirrors its first).
  void CopyPoint(int fromV, int fromH, int toV, int toH);

  std::span<const float> Values() const { return values_; }
  std::span<float> Values() { return values_; }

  /// The file's size for this grid.
  std::size_t FileBytes() const { return kDistortionHeaderBytes + values_.size() * 4; }

 private:
  DistortionBalloon(int angleStep, int fromIndex, int toIndex);
  std::size_t Index(DistortionQuantity q, int v, int h, int k) const {
    return ((static_cast<std::size_t>(q) * rows_ + v) * columns_ + h) * kDistortionPoints + k;
  }

  int angleStep_ = 0, fromIndex_ = 0, toIndex_ = 0, rows_ = 0, columns_ = 0;
  std::vector<float> values_;
};

/// "take.bal" -> "take.distortion" (any case of ".bal"); other names get ".distortion" added.
std::string DistortionSidecarPath(const std::string& balloonPath);

/// Writes the file atomically.
WriteResult WriteDistortionFile(const std::string& path, const DistortionBalloon& balloon);

struct DistortionReadResult {
  std::optional<DistortionBalloon> balloon;
  std::string error;  // why the file was refused; empty when read
};

/// Reads a distortion file: a regular file only, with its mark, version 1, a known grid
/// step with its rows and columns, From/To indexes inside their lists, 750 points, three
/// quantities and exactly the size they make. Survives any bytes. Any thread.
DistortionReadResult ReadDistortionFile(const std::string& path);

}  // namespace balloon
