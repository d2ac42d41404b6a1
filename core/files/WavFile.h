#pragma once
// Sweep recordings as WAV files, so that any audio editor opens them: stereo, the left
// channel the Ref input and the right the In input, as the sound card delivers them;
// 24-bit PCM (the station's own resolution: a round trip is bit for bit) or 32-bit float.
// The file's comment says which sweep was played (ExpSweep::Describe). Written and read
// through libsndfile, in memory, so a write is atomic and a read never touches more than
// the file's bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/AtomicFile.h"

namespace balloon {

enum class WavSampleFormat { kPcm24, kFloat32, kOther };

struct WavRecording {
  int sampleRate = 48'000;
  WavSampleFormat format = WavSampleFormat::kPcm24;
  std::vector<float> samples;  // interleaved left (Ref), right (In); full scale is +-1
  std::string comment;         // the played sweep's description; may be empty

  std::size_t Frames() const { return samples.size() / 2; }
};

/// The longest recording read or written: 2^22 frames (87 s at 48 kHz).
constexpr std::size_t kMaxWavFrames = std::size_t{1} << 22;

/// Writes the recording atomically as a WAV file of its format (kOther writes 24-bit).
/// 24-bit samples are rounded to the nearest 1/2^23 and clipped to full scale; a sample
/// that is already such a value is stored exactly. Refuses a recording of an odd sample
/// count, no frames, more than kMaxWavFrames or a rate outside 1000 .. 768000 Hz.
WriteResult WriteWavFile(const std::string& path, const WavRecording& recording);

struct WavReadResult {
  std::optional<WavRecording> recording;
  std::string error;  // why the file was refused, for the operator; empty when read
};

/// Reads a stereo WAV file: any of libsndfile's sample formats, 24-bit and 32-bit PCM
/// exactly (as multiples of 1/2^31), floats as they are. Only regular files are opened;
/// anything but a readable two-channel WAV of at most kMaxWavFrames is refused with a
/// message. Survives any bytes. Any thread.
WavReadResult ReadWavFile(const std::string& path);

}  // namespace balloon
