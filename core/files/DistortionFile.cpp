/*
 * Holds a grid of distortion curves in memory and moves it to and from a little-endian sidecar
 * file. DistortionBalloon keeps one flat float vector, filled with NaN at construction and indexed
 * by quantity first, then row, column and frequency point; SetPoint and CopyPoint fill it, and
 * Values exposes the whole vector. WriteDistortionFile puts a 40-byte header before those floats
 * and hands the buffer to WriteFileAtomically. ReadDistortionFile checks the size, mark and
 * version, then compares each header field with a balloon that Make builds from the header's step
 * and indexes, and only then copies the floats into that balloon.
 */
#include "files/DistortionFile.h"
#include "files/SidecarPath.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "base/LittleEndian.h"
#include "model/FrequencyAxis.h"
#include "model/Grid.h"

namespace balloon {

namespace {

// The first eight bytes of every file written; a file whose first eight bytes differ is refused on
// reading.
constexpr char kMark[8] = {'B', 'A', 'L', 'D', 'I', 'S', 'T', '1'};
constexpr std::uint32_t kVersion = 1;

struct GridSize {
  int rows, columns;
};

// Rows and columns for a step code, or nullopt where Grid::OfReadCode gives no grid; Make relies
// on this to refuse unknown steps before the constructor dereferences the result.
std::optional<GridSize> GridOfStep(int angleStep) {
  const std::optional<Grid> grid = Grid::OfReadCode(angleStep);
  if (!grid) return std::nullopt;
  return GridSize{grid->Rows(), grid->Columns()};
}

}  // namespace

DistortionBalloon::DistortionBalloon(int angleStep, int fromIndex, int toIndex)
    : angleStep_(angleStep), fromIndex_(fromIndex), toIndex_(toIndex) {
  // Make is the only caller of this private constructor, and it checks the step first, so the
  // optional here holds a grid.
  const GridSize grid = *GridOfStep(angleStep);
  rows_ = grid.rows;
  columns_ = grid.columns;
  // One float per quantity, row, column and frequency point. With a 37 x 73 grid that is 3 x 2701
  // x 750 = 6,077,250 values, and each stays NaN until set.
  values_.assign(static_cast<std::size_t>(kDistortionQuantities) * rows_ * columns_ * kDistortionPoints,
                 std::numeric_limits<float>::quiet_NaN());
}

std::optional<DistortionBalloon> DistortionBalloon::Make(int angleStep, int fromIndex, int toIndex) {
  if (!GridOfStep(angleStep) || fromIndex < 0 || fromIndex >= kFromEntries || toIndex < 0 ||
      toIndex >= kToEntries)
    return std::nullopt;
  return DistortionBalloon(angleStep, fromIndex, toIndex);
}

void DistortionBalloon::SetPoint(int v, int h, std::span<const float> thdRatio, std::span<const float> h2Ratio,
                                 std::span<const float> h3Ratio) {
  // A point outside the grid returns without changing anything.
  if (v < 0 || v >= rows_ || h < 0 || h >= columns_) return;
  const std::pair<DistortionQuantity, std::span<const float>> curves[] = {
      {DistortionQuantity::kThd, thdRatio}, {DistortionQuantity::kH2, h2Ratio}, {DistortionQuantity::kH3, h3Ratio}};
  // Each curve is copied up to 750 values or its own length, whichever is less, so values past a
  // short span keep what they held. Ratios become percent: 0.012 is stored as 1.2.
  for (const auto& [q, ratios] : curves)
    for (int k = 0; k < kDistortionPoints && k < static_cast<int>(ratios.size()); ++k)
      At(q, v, h, k) = 100.0f * ratios[static_cast<std::size_t>(k)];
}

void DistortionBalloon::CopyPoint(int fromV, int fromH, int toV, int toH) {
  const auto inside = [&](int v, int h) { return v >= 0 && v < rows_ && h >= 0 && h < columns_; };
  // Both points must lie inside the grid, or nothing is copied; when they do, all three
  // quantities' 750 values are copied.
  if (!inside(fromV, fromH) || !inside(toV, toH)) return;
  for (int q = 0; q < kDistortionQuantities; ++q)
    for (int k = 0; k < kDistortionPoints; ++k)
      At(DistortionQuantity(q), toV, toH, k) = At(DistortionQuantity(q), fromV, fromH, k);
}

std::string DistortionSidecarPath(const std::string& balloonPath) {
  return SidecarPath(balloonPath, ".distortion");
}

WriteResult WriteDistortionFile(const std::string& path, const DistortionBalloon& balloon) {
  // The buffer is sized for the header plus every float at once, so every offset written below
  // stays inside it.
  std::vector<std::uint8_t> bytes(balloon.FileBytes());
  std::memcpy(bytes.data(), kMark, sizeof kMark);
  const std::span<std::uint8_t> out(bytes);
  le::WriteU32(out, 8, kVersion);
  le::WriteI32(out, 12, balloon.AngleStep());
  le::WriteI32(out, 16, balloon.Rows());
  le::WriteI32(out, 20, balloon.Columns());
  le::WriteI32(out, 24, kDistortionPoints);
  le::WriteI32(out, 28, balloon.FromIndex());
  le::WriteI32(out, 32, balloon.ToIndex());
  le::WriteI32(out, 36, kDistortionQuantities);
  const std::span<const float> values = balloon.Values();
  // The floats follow the header in memory order, so value i sits at byte 40 + 4i.
  for (std::size_t i = 0; i < values.size(); ++i) le::WriteF32(out, kDistortionHeaderBytes + 4 * i, values[i]);
  return WriteFileAtomically(path, bytes);
}

DistortionReadResult ReadDistortionFile(const std::string& path) {
  DistortionReadResult result;
  const auto refuse = [&](const std::string& why) {
    result.error = path + ": " + why;
    return result;
  };
  struct stat status {};
  // The size is checked before any byte is read, so a path that is not a regular file, or a huge
  // file, never gets a buffer of its own size.
  if (::stat(path.c_str(), &status) != 0) return refuse("cannot open the distortion file");
  if (!S_ISREG(status.st_mode)) return refuse("not a regular file");
  // The largest grid's file: 5° steps.
  const std::size_t largest = DistortionBalloon::Make(0, 0, 0)->FileBytes();
  const auto size = static_cast<std::uint64_t>(status.st_size);
  // A file shorter than the header or larger than the largest grid's file is refused before
  // reading; the exact size for the file's own grid is checked once the header has been read.
  if (size < kDistortionHeaderBytes || size > largest) return refuse("not a distortion file (wrong size)");

  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return refuse("cannot open the distortion file");
  const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  // A short read, such as a file that shrank after stat, is refused rather than parsed.
  if (got != bytes.size()) return refuse("the distortion file could not be read in full");

  const std::span<const std::uint8_t> in(bytes);
  if (std::memcmp(bytes.data(), kMark, sizeof kMark) != 0) return refuse("not a distortion file (no BALDIST1 mark)");
  if (le::ReadU32(in, 8) != kVersion) return refuse("a distortion file of a layout this program does not know");
  const int step = le::ReadI32(in, 12);
  // Make refuses an unknown step or an out-of-range index; the header's rows, columns, points and
  // quantities must then equal the values of that balloon.
  std::optional<DistortionBalloon> balloon = DistortionBalloon::Make(step, le::ReadI32(in, 28), le::ReadI32(in, 32));
  if (!balloon || le::ReadI32(in, 16) != balloon->Rows() || le::ReadI32(in, 20) != balloon->Columns() ||
      le::ReadI32(in, 24) != kDistortionPoints || le::ReadI32(in, 36) != kDistortionQuantities)
    return refuse("a distortion file whose grid, frequency range or contents are not known");
  // The earlier bound only capped the size; here it must equal the header plus this grid's floats,
  // so every ReadF32 below stays inside the buffer.
  if (balloon->FileBytes() != size) return refuse("a distortion file of the wrong size for its grid");
  const std::span<float> values = balloon->Values();
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = le::ReadF32(in, kDistortionHeaderBytes + 4 * i);
  result.balloon = std::move(balloon);
  return result;
}

}  // namespace balloon
