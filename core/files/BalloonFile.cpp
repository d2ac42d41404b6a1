#include "files/BalloonFile.h"

#include <algorithm>
#include <vector>

#include "base/LittleEndian.h"

namespace balloon {

namespace {

// Trailer fields, in floats from its start: five float-stored settings (the fourth is
// always 0), then three 32-bit integers.
enum TrailerField : std::size_t {
  kWindowTypeField = 0,
  kRateIndexField = 1,
  kSmoothingIndexField = 2,
  kUnusedField = 3,
  kFftWindowStartField = 4,
  kFromIndexField = 5,
  kToIndexField = 6,
  kAngleStepField = 7,
};

constexpr std::size_t kTrailerOffset = kMatrixValueFloats * 4;  // 16,647,040

std::size_t FieldOffset(TrailerField field) { return kTrailerOffset + 4 * field; }

}  // namespace

BalloonFileSettings BalloonSettingsOf(const MlsSettings& mls, const DisplaySettings& display) {
  return {mls.windowType, mls.rateIndex,  mls.smoothingIndex, mls.fftWindowStart,
          mls.fromIndex,  mls.toIndex,    display.angleStep};
}

void ApplyBalloonSettings(const BalloonFileSettings& s, MlsSettings& mls,
                          DisplaySettings& display) {
  mls.windowType = s.windowType;
  mls.rateIndex = s.rateIndex;
  mls.smoothingIndex = s.smoothingIndex;
  mls.fftWindowStart = s.fftWindowStart;
  mls.fromIndex = s.fromIndex;
  mls.toIndex = s.toIndex;
  display.angleStep = s.angleStep;
}

BalloonReadResult ReadBalloonFile(const std::string& path, BalloonMatrix& matrix) {
  const ReadResult file = ReadFilePrefix(path, kMatrixBytes);
  if (!file.opened) return {BalloonReadStatus::kCannotOpen, {}, file.error};
  if (file.truncated || file.bytes.size() != kMatrixBytes)
    return {BalloonReadStatus::kNotRecognized, {}, {}};

  const std::span<const std::uint8_t> bytes(file.bytes);
  std::span<float> all = matrix.All();
  for (std::size_t i = 0; i < kMatrixFloats; ++i) all[i] = le::ReadF32(bytes, 4 * i);

  // Float-stored indexes are truncated; every index is kept inside its list.
  const auto floatField = [&](TrailerField f, int high) {
    return std::clamp(le::TruncateToInt(le::ReadF32(bytes, FieldOffset(f))), 0, high);
  };
  const auto intField = [&](TrailerField f, int high) {
    return std::clamp(le::ReadI32(bytes, FieldOffset(f)), 0, high);
  };
  BalloonReadResult result{BalloonReadStatus::kRead, {}, {}};
  BalloonFileSettings& s = result.settings;
  s.windowType = floatField(kWindowTypeField, 9);
  s.rateIndex = floatField(kRateIndexField, 7);
  s.smoothingIndex = floatField(kSmoothingIndexField, 5);
  s.fftWindowStart = floatField(kFftWindowStartField, 400);
  s.fromIndex = intField(kFromIndexField, 9);
  s.toIndex = intField(kToIndexField, 7);
  s.angleStep = intField(kAngleStepField, 1);
  return result;
}

WriteResult WriteBalloonFile(const std::string& path, BalloonMatrix& matrix,
                             const BalloonFileSettings& s) {
  std::vector<std::uint8_t> bytes(kMatrixBytes);
  const std::span<std::uint8_t> out(bytes);
  const std::span<const float> all = matrix.All();
  for (std::size_t i = 0; i < kMatrixValueFloats; ++i) le::WriteF32(out, 4 * i, all[i]);

  le::WriteF32(out, FieldOffset(kWindowTypeField), static_cast<float>(s.windowType));
  le::WriteF32(out, FieldOffset(kRateIndexField), static_cast<float>(s.rateIndex));
  le::WriteF32(out, FieldOffset(kSmoothingIndexField), static_cast<float>(s.smoothingIndex));
  le::WriteF32(out, FieldOffset(kUnusedField), 0.0f);
  le::WriteF32(out, FieldOffset(kFftWindowStartField), static_cast<float>(s.fftWindowStart));
  le::WriteI32(out, FieldOffset(kFromIndexField), s.fromIndex);
  le::WriteI32(out, FieldOffset(kToIndexField), s.toIndex);
  le::WriteI32(out, FieldOffset(kAngleStepField), s.angleStep);

  // The trailer in memory holds what the file holds, the integers as their bit patterns.
  std::span<float> trailer = matrix.Trailer();
  for (std::size_t i = 0; i < kTrailerFloats; ++i)
    trailer[i] = le::ReadF32(std::span<const std::uint8_t>(bytes), kTrailerOffset + 4 * i);

  return WriteFileAtomically(path, bytes);
}

}  // namespace balloon
