#include "files/BalloonFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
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

namespace {

struct FreeBytes {
  void operator()(std::uint8_t* p) const { std::free(p); }
};
using Bytes = std::unique_ptr<std::uint8_t, FreeBytes>;

struct FileBytes {
  bool opened = false;
  std::size_t size = 0;  // kMatrixBytes + 1: longer than a balloon
};

// Reads up to kMatrixBytes + 1 bytes of the file into `bytes` with plain read() calls,
// straight from the system's cache into the buffer.
FileBytes ReadWhole(const std::string& path, std::uint8_t* bytes) {
  FileBytes result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return result;
  result.opened = true;
  const std::size_t wanted = kMatrixBytes + 1;
  while (result.size < wanted) {
    const ssize_t n = ::read(fd, bytes + result.size, wanted - result.size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of file, or a read error: the length check refuses it
    result.size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return result;
}

}  // namespace

BalloonReadResult ReadBalloonFile(const std::string& path, BalloonMatrix& matrix) {
  // The file goes into a buffer first: the matrix changes only once the whole file is in.
  // The buffer is kept for the next load (one per thread), so its pages are in memory
  // already; read() fills it, and on a little-endian host the floats are the file's
  // bytes, copied in one go.
  // A folder, FIFO or device is refused before it is opened for reading (a FIFO would
  // block for ever).
  if (std::string problem = CheckReadableFile(path); !problem.empty())
    return {BalloonReadStatus::kCannotOpen, {}, problem};
  thread_local Bytes buffer;
  if (!buffer) buffer.reset(static_cast<std::uint8_t*>(std::malloc(kMatrixBytes + 1)));
  if (!buffer) return {BalloonReadStatus::kCannotOpen, {}, "not enough memory"};
  const FileBytes file = ReadWhole(path, buffer.get());
  if (!file.opened) return {BalloonReadStatus::kCannotOpen, {}, std::strerror(errno)};
  if (file.size != kMatrixBytes) return {BalloonReadStatus::kNotRecognized, {}, {}};

  const std::span<const std::uint8_t> bytes(buffer.get(), kMatrixBytes);
  std::span<float> all = matrix.All();
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(all.data(), bytes.data(), kMatrixBytes);
  } else {
    for (std::size_t i = 0; i < kMatrixFloats; ++i) all[i] = le::ReadF32(bytes, 4 * i);
  }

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
