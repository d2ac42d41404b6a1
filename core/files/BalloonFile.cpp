#include "files/BalloonFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "base/LittleEndian.h"
#include "model/Grid.h"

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

}  // namespace

BalloonFileSettings BalloonSettingsOf(const MlsSettings& mls, const DisplaySettings& display) {
  return {mls.windowType, mls.rateIndex,  mls.smoothingIndex, mls.fftWindowStart,
          mls.fromIndex,  mls.toIndex,    static_cast<int>(display.angleStep)};
}

void ApplyBalloonSettings(const BalloonFileSettings& s, MlsSettings& mls,
                          DisplaySettings& display) {
  mls.windowType = s.windowType;
  mls.rateIndex = s.rateIndex;
  mls.smoothingIndex = s.smoothingIndex;
  mls.fftWindowStart = s.fftWindowStart;
  mls.fromIndex = s.fromIndex;
  mls.toIndex = s.toIndex;
  display.angleStep = Grid::StepOfCode(s.angleStep);
}

namespace {

struct FileBytes {
  bool opened = false;
  std::size_t size = 0;  // kMatrixBytes + 1: longer than a balloon
};

// Reads up to kMatrixBytes of the file into `bytes` with plain read() calls, straight from
// the system's cache, then one byte more to tell whether the file is longer.
FileBytes ReadWhole(const std::string& path, std::uint8_t* bytes) {
  FileBytes result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return result;
  result.opened = true;
  const auto fill = [&](std::uint8_t* into, std::size_t wanted) {
    std::size_t done = 0;
    while (done < wanted) {
      const ssize_t n = ::read(fd, into + done, wanted - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // end of file, or a read error: the length check refuses it
      done += static_cast<std::size_t>(n);
    }
    return done;
  };
  result.size = fill(bytes, kMatrixBytes);
  std::uint8_t more = 0;
  if (result.size == kMatrixBytes) result.size += fill(&more, 1);
  ::close(fd);
  return result;
}

// Counts the values that are NaN or infinite (every exponent bit set) and finds the first.
std::string NotNumbers(std::span<const float> values) {
  const auto bad = [](float value) {
    return (std::bit_cast<std::uint32_t>(value) & 0x7f80'0000u) == 0x7f80'0000u;
  };
  // Counted without a branch, which the compiler turns into vector code; the first one is
  // looked for only in a file that has any.
  std::size_t count = 0;
  for (const float value : values) count += bad(value) ? 1 : 0;
  if (count == 0) return {};
  const std::size_t first = static_cast<std::size_t>(std::find_if(values.begin(), values.end(), bad) - values.begin());
  const std::size_t row = first / kRowFloats;
  const std::size_t column = first % kRowFloats / kPointFloats;
  const std::size_t value = first % kPointFloats / 2;
  return "it holds " + std::to_string(count) +
         " values that are not numbers (NaN or infinity), the first at grid row " +
         std::to_string(row) + ", column " + std::to_string(column) + ", frequency point " +
         std::to_string(value);
}

}  // namespace

BalloonReadResult ReadBalloonFile(const std::string& path, BalloonMatrix& matrix) {
  // The file goes into a second matrix first, which then changes places with the caller's
  // (the storage is swapped, nothing copied): the caller's matrix changes only once the
  // whole file is in. The second matrix is kept for the next load (one per thread), so its
  // pages are in memory already; read() fills it with the file's bytes, which on a
  // little-endian host are the floats themselves.
  // A folder, FIFO or device is refused before it is opened for reading (a FIFO would
  // block for ever).
  if (std::string problem = CheckReadableFile(path); !problem.empty())
    return {BalloonReadStatus::kCannotOpen, {}, problem};
  thread_local std::unique_ptr<BalloonMatrix> spare;
  if (!spare) {
    try {
      spare = std::make_unique<BalloonMatrix>();
    } catch (const std::bad_alloc&) {
      return {BalloonReadStatus::kCannotOpen, {}, "not enough memory"};
    }
  }
  std::span<float> all = spare->All();
  auto* raw = reinterpret_cast<std::uint8_t*>(all.data());
  const FileBytes file = ReadWhole(path, raw);
  if (!file.opened) return {BalloonReadStatus::kCannotOpen, {}, std::strerror(errno)};
  if (file.size != kMatrixBytes) return {BalloonReadStatus::kNotRecognized, {}, {}};
  return AdoptBalloonImage(*spare, matrix);
}

BalloonReadResult AdoptBalloonImage(BalloonMatrix& image, BalloonMatrix& matrix) {
  std::span<float> all = image.All();
  auto* raw = reinterpret_cast<std::uint8_t*>(all.data());
  std::array<std::uint8_t, kMatrixBytes - kTrailerOffset> trailer{};
  std::memcpy(trailer.data(), raw + kTrailerOffset, trailer.size());
  if constexpr (std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < kMatrixFloats; ++i)
      all[i] = le::ReadF32(std::span<const std::uint8_t>(raw + 4 * i, 4), 0);
  }
  const std::span<const std::uint8_t> bytes(trailer);

  // Float-stored indexes are truncated; every index is kept inside its list.
  const auto floatField = [&](TrailerField f, int high) {
    return std::clamp(le::TruncateToInt(le::ReadF32(bytes, 4 * std::size_t(f))), 0, high);
  };
  const auto intField = [&](TrailerField f, int high) {
    return std::clamp(le::ReadI32(bytes, 4 * std::size_t(f)), 0, high);
  };
  if (std::string problem = NotNumbers(all.first(kMatrixValueFloats)); !problem.empty())
    return {BalloonReadStatus::kNotNumbers, {}, std::move(problem)};
  BalloonReadResult result{BalloonReadStatus::kRead, {}, {}};
  BalloonFileSettings& s = result.settings;
  s.windowType = floatField(kWindowTypeField, 9);
  s.rateIndex = floatField(kRateIndexField, 7);
  s.smoothingIndex = floatField(kSmoothingIndexField, 5);
  s.fftWindowStart = floatField(kFftWindowStartField, 400);
  s.fromIndex = intField(kFromIndexField, 9);
  s.toIndex = intField(kToIndexField, 7);
  s.angleStep = intField(kAngleStepField, 1);
  std::swap(matrix, image);
  return result;
}

WriteResult WriteBalloonFile(const std::string& path, BalloonMatrix& matrix,
                             const BalloonFileSettings& s) {
  std::array<std::uint8_t, kTrailerFloats * 4> trailerBytes{};
  const std::span<std::uint8_t> out(trailerBytes);
  const auto at = [](TrailerField f) { return 4 * std::size_t(f); };
  le::WriteF32(out, at(kWindowTypeField), static_cast<float>(s.windowType));
  le::WriteF32(out, at(kRateIndexField), static_cast<float>(s.rateIndex));
  le::WriteF32(out, at(kSmoothingIndexField), static_cast<float>(s.smoothingIndex));
  le::WriteF32(out, at(kUnusedField), 0.0f);
  le::WriteF32(out, at(kFftWindowStartField), static_cast<float>(s.fftWindowStart));
  le::WriteI32(out, at(kFromIndexField), s.fromIndex);
  le::WriteI32(out, at(kToIndexField), s.toIndex);
  le::WriteI32(out, at(kAngleStepField), s.angleStep);

  // The trailer in memory holds what the file holds, the integers as their bit patterns.
  std::span<float> trailer = matrix.Trailer();
  for (std::size_t i = 0; i < kTrailerFloats; ++i)
    trailer[i] = le::ReadF32(std::span<const std::uint8_t>(trailerBytes), 4 * i);

  // The matrix goes to the temporary file as it is: on a little-endian host its floats
  // are the file's bytes, written straight from the matrix in one call; a big-endian
  // host encodes them a slice at a time.
  AtomicFile file(path);
  const std::span<const float> all = matrix.All();
  if constexpr (std::endian::native == std::endian::little) {
    file.Write({reinterpret_cast<const std::uint8_t*>(all.data()), kMatrixBytes});
  } else {
    std::array<std::uint8_t, 64 * 1024> slice{};
    for (std::size_t i = 0; i < kMatrixFloats && !file.Failed();) {
      const std::size_t n = std::min(slice.size() / 4, kMatrixFloats - i);
      for (std::size_t j = 0; j < n; ++j) le::WriteF32(slice, 4 * j, all[i + j]);
      file.Write(std::span<const std::uint8_t>(slice.data(), 4 * n));
      i += n;
    }
  }
  return file.Commit();
}

}  // namespace balloon
