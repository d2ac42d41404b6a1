/*
 * Converts stereo recordings to and from WAV bytes through libsndfile and keeps the whole file in
 * memory. The MemoryFile callbacks let libsndfile read and write a byte vector. Writing encodes
 * every sample into that vector and closes the handle so the header's sizes are final, then hands
 * the bytes to WriteFileAtomically. Reading loads the file after a size check and opens it through
 * the same callbacks. It then refuses a file whose RIFF or data chunk runs past its bytes, a
 * channel count other than two, an out-of-range length or rate, a short read, and non-finite or
 * huge samples.
 */
#include "files/WavFile.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>

#include "base/LittleEndian.h"

namespace balloon {

namespace {

// libsndfile hands integer samples over in a ±2^31 range, so dividing by this value gives full
// scale ±1.
constexpr double kFullScale = 2147483648.0;  // 2^31
// Seek allows positions up to this far past the current end, and the read size limit adds this
// much once.
constexpr std::size_t kHeaderRoom = 1 << 16;  // chunks other than the samples, at most
// Samples converted per libsndfile call: small enough to live on the stack.
constexpr std::size_t kChunkFrames = 4096;

// The file's bytes in memory, for libsndfile's virtual input and output.
struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  // The place where the next Read or Write starts; after a Seek it may lie past the end of bytes.
  sf_count_t position = 0;
};

sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
  sf_count_t target = offset;
  if (whence == SEEK_CUR) target = f->position + offset;
  if (whence == SEEK_END) target = size + offset;
  // A target before 0, or more than kHeaderRoom past the current end, is refused with -1 and the
  // position does not change.
  if (target < 0 || target > size + static_cast<sf_count_t>(kHeaderRoom)) return -1;
  f->position = target;
  return target;
}

sf_count_t Read(void* buffer, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
  // A read at or past the end returns 0 bytes, which libsndfile takes as the end of the file.
  if (count <= 0 || f->position >= size) return 0;
  const sf_count_t n = std::min(count, size - f->position);
  std::memcpy(buffer, f->bytes.data() + f->position, static_cast<std::size_t>(n));
  f->position += n;
  return n;
}

sf_count_t Write(const void* buffer, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  if (count <= 0) return 0;
  const auto end = static_cast<std::size_t>(f->position + count);
  // A write past the end grows the vector, and resize fills any gap left by an earlier Seek past
  // the end with zeros.
  if (end > f->bytes.size()) f->bytes.resize(end);
  std::memcpy(f->bytes.data() + f->position, buffer, static_cast<std::size_t>(count));
  f->position += count;
  return count;
}

sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

// The order matches the fields of SF_VIRTUAL_IO: length, seek, read, write, tell.
SF_VIRTUAL_IO VirtualIo() { return {Length, Seek, Read, Write, Tell}; }

struct CloseSndfile {
  // Lets Sndfile close the handle on every return path; for a write, closing is what completes the
  // header.
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using Sndfile = std::unique_ptr<SNDFILE, CloseSndfile>;

std::int32_t To24BitContainer(float sample) {
  // The upper 24 bits carry the sample; the lowest byte is 0.
  const double steps = std::nearbyint(static_cast<double>(sample) * 8388608.0);
  // The sample is scaled to 2^23 steps and rounded, clipped to the signed 24-bit range and shifted
  // up one byte: 0.5 gives 4194304 x 256 = 1073741824, and 1.0 clips to 8388607 x 256 =
  // 2147483392.
  return static_cast<std::int32_t>(std::clamp(steps, -8388608.0, 8388607.0)) * 256;
}

}  // namespace

WriteResult WriteWavFile(const std::string& path, const WavRecording& recording) {
  // These checks run before libsndfile is used: the samples must pair into frames and give at
  // least one frame and at most kMaxWavFrames.
  if (recording.samples.empty() || recording.samples.size() % 2 != 0 ||
      recording.Frames() > kMaxWavFrames)
    return {false, "a WAV recording holds 1 to " + std::to_string(kMaxWavFrames) + " stereo frames"};
  if (recording.sampleRate < 1'000 || recording.sampleRate > 768'000)
    return {false, "a WAV recording's rate must be 1000 to 768000 Hz"};
  const bool isFloat = recording.format == WavSampleFormat::kFloat32;
  SF_INFO info{};
  info.samplerate = recording.sampleRate;
  info.channels = 2;
  // kFloat32 writes floats; kPcm24 and kOther both write 24-bit PCM.
  info.format = SF_FORMAT_WAV | (isFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
  MemoryFile memory;
  // The reserve only saves reallocations; Write grows the vector whenever it needs more room.
  memory.bytes.reserve(recording.samples.size() * (isFloat ? 4 : 3) + 1024);
  SF_VIRTUAL_IO io = VirtualIo();
  Sndfile file(sf_open_virtual(&io, SFM_WRITE, &info, &memory));
  if (!file) return {false, std::string("the WAV writer refused: ") + sf_strerror(nullptr)};
  if (!recording.comment.empty()) sf_set_string(file.get(), SF_STR_COMMENT, recording.comment.c_str());

  const std::size_t total = recording.samples.size();
  if (isFloat) {
    if (sf_write_float(file.get(), recording.samples.data(), static_cast<sf_count_t>(total)) !=
        static_cast<sf_count_t>(total))
      return {false, std::string("the WAV writer failed: ") + sf_strerror(file.get())};
  } else {
    // Conversion runs 4096 frames at a time through a stack buffer, so no second full-size copy is
    // made; the last chunk may be shorter.
    std::int32_t chunk[2 * kChunkFrames];
    for (std::size_t at = 0; at < total; at += 2 * kChunkFrames) {
      const std::size_t count = std::min(total - at, 2 * kChunkFrames);
      for (std::size_t i = 0; i < count; ++i) chunk[i] = To24BitContainer(recording.samples[at + i]);
      if (sf_write_int(file.get(), chunk, static_cast<sf_count_t>(count)) != static_cast<sf_count_t>(count))
        return {false, std::string("the WAV writer failed: ") + sf_strerror(file.get())};
    }
  }
  file.reset();  // closing writes the final chunk sizes
  return WriteFileAtomically(path, memory.bytes);
}

namespace {

// A sample beyond this many times full scale is refused.
constexpr float kLargestSample = 1000.0f;

// The chunks of a RIFF WAVE file, walked by their headers: a "data" chunk claiming more
// bytes than follow it (libsndfile reads such a file as far as it goes) is told.
std::string DataChunkBeyondFile(std::span<const std::uint8_t> bytes) {
  // Bytes that do not start with a RIFF ... WAVE header produce no claim.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return {};
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    // Each chunk is a 4-byte id and a 4-byte little-endian size, followed by that many bytes.
    const std::uint64_t size = le::ReadU32(bytes, at + 4);
    const std::uint64_t left = bytes.size() - (at + 8);
    if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      if (size > left)
        return "its data chunk claims " + std::to_string(size) + " bytes, but only " + std::to_string(left) +
               " follow it";
      return {};
    }
    // A chunk other than data that runs past the end stops the walk without a claim.
    if (size > left) return {};
    // Chunks are padded to an even length: a chunk of size 16 starting at 12 is followed by one at
    // 36, a chunk of size 17 by one at 38.
    at += 8 + static_cast<std::size_t>(size) + (size & 1);
  }
  return {};
}

}  // namespace

WavReadResult ReadWavFile(const std::string& path) {
  WavReadResult result;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    result.error = "cannot open " + path;
    return result;
  }
  if (!S_ISREG(status.st_mode)) {
    result.error = path + " is not a regular file";
    return result;
  }
  // Up to 8 bytes per sample for two channels of kMaxWavFrames, plus kHeaderRoom: 67,174,400
  // bytes.
  const std::size_t largest = kMaxWavFrames * 2 * 8 + kHeaderRoom;
  if (static_cast<std::uint64_t>(status.st_size) > largest) {
    result.error = path + " is too large for a recording (more than " + std::to_string(kMaxWavFrames) + " frames)";
    return result;
  }
  MemoryFile memory;
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      result.error = "cannot open " + path;
      return result;
    }
    memory.bytes.resize(static_cast<std::size_t>(status.st_size));
    const std::size_t got = std::fread(memory.bytes.data(), 1, memory.bytes.size(), f);
    std::fclose(f);
    // A short read shrinks the buffer instead of leaving zeros at its end, so the RIFF size check
    // below sees the cut.
    memory.bytes.resize(got);
  }

  SF_INFO info{};
  SF_VIRTUAL_IO io = VirtualIo();
  Sndfile file(sf_open_virtual(&io, SFM_READ, &info, &memory));
  if (!file) {
    result.error = path + " is not a WAV file that can be read: " + sf_strerror(nullptr);
    return result;
  }
  const int major = info.format & SF_FORMAT_TYPEMASK;
  const int subtype = info.format & SF_FORMAT_SUBMASK;
  if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) {
    result.error = path + " is not a WAV file";
    return result;
  }
  // libsndfile reads a cut file as far as it goes; a recording cut short is refused, so
  // that nothing of it is lost without a word. The RIFF chunk says how long the file was.
  const std::span<const std::uint8_t> bytes(memory.bytes);
  // The RIFF size counts the bytes after its own first 8, so a RIFF size of 1000 needs a file of
  // at least 1008 bytes.
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
      static_cast<std::uint64_t>(le::ReadU32(bytes, 4)) + 8 > bytes.size()) {
    result.error = path + " is cut short: it ends before its last sample";
    return result;
  }
  if (const std::string claim = DataChunkBeyondFile(bytes); !claim.empty()) {
    result.error = path + ": " + claim;
    return result;
  }
  if (info.channels != 2) {
    result.error = path + " has " + std::to_string(info.channels) + " channels; a recording has two (Ref, In)";
    return result;
  }
  if (info.frames <= 0 || static_cast<std::uint64_t>(info.frames) > kMaxWavFrames ||
      info.samplerate < 1'000 || info.samplerate > 768'000) {
    result.error = path + " holds no recording of 1 to " + std::to_string(kMaxWavFrames) +
                   " frames at 1000 to 768000 Hz";
    return result;
  }

  WavRecording recording;
  recording.sampleRate = info.samplerate;
  // Any subtype other than 24-bit PCM and float is reported as kOther, which a later write stores
  // as 24-bit.
  recording.format = subtype == SF_FORMAT_PCM_24   ? WavSampleFormat::kPcm24
                     : subtype == SF_FORMAT_FLOAT ? WavSampleFormat::kFloat32
                                                  : WavSampleFormat::kOther;
  const std::size_t total = static_cast<std::size_t>(info.frames) * 2;
  recording.samples.resize(total);
  std::size_t got = 0;
  if (subtype == SF_FORMAT_PCM_24 || subtype == SF_FORMAT_PCM_32) {
    // Integers as libsndfile gives them (left-aligned in 32 bits), scaled exactly.
    std::int32_t chunk[2 * kChunkFrames];
    while (got < total) {
      const sf_count_t n = sf_read_int(file.get(), chunk, static_cast<sf_count_t>(std::min(total - got, 2 * kChunkFrames)));
      if (n <= 0) break;
      // The division is done in double and the result narrowed to float; a 24-bit value v stored
      // as v x 256 comes back as v / 2^23, the value To24BitContainer started from.
      for (sf_count_t i = 0; i < n; ++i) recording.samples[got + static_cast<std::size_t>(i)] = static_cast<float>(chunk[i] / kFullScale);
      got += static_cast<std::size_t>(n);
    }
  } else {
    // Every other subtype, float included, is read in one call, with libsndfile converting to
    // float.
    const sf_count_t n = sf_read_float(file.get(), recording.samples.data(), static_cast<sf_count_t>(total));
    got = n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  // Either path ends early when libsndfile gives fewer samples than info.frames promised.
  if (got != total) {
    result.error = path + " ends before its last sample";
    return result;
  }
  if (!std::all_of(recording.samples.begin(), recording.samples.end(), [](float s) { return std::isfinite(s); })) {
    result.error = path + " holds samples that are not finite numbers";
    return result;
  }
  // Full scale is +-1; a float sample far beyond it is not a recording (its square alone
  // overflows the analysis).
  if (!std::all_of(recording.samples.begin(), recording.samples.end(),
                   [](float s) { return std::fabs(s) <= kLargestSample; })) {
    result.error = path + " holds samples beyond 1000 times full scale; it is not a recording";
    return result;
  }
  // Without a comment string, recording.comment stays empty.
  if (const char* comment = sf_get_string(file.get(), SF_STR_COMMENT)) recording.comment = comment;
  result.recording = std::move(recording);
  return result;
}

}  // namespace balloon
