#pragma once
// The test signal: the maximum-length sequence written into the PlayBuffer as 32-bit
// stereo samples, optionally pre-emphasised by a first-order high-pass, together with the
// sequence tables the recovery needs afterwards.

#include <cstdint>
#include <span>
#include <string>

#include "model/Settings.h"
#include "model/Workspaces.h"

namespace balloon {

/// First sequence sample in the PlayBuffer: the sequence starts at frame 25.
constexpr int kPlayLeadInSamples = 50;
/// Frames at the end of the sequence left silent when there is no pre-emphasis.
constexpr int kPlaySilentTailFrames = 1000;

/// The sample rate of the "Sampling Rate" list entry `rateIndex` (clamped to the list):
/// 11025, 12000, 22050, 24000, 44100, 48000, 96000 or 192000.
int SampleRateOfIndex(int rateIndex);

/// What the generator writes: the sequence tables the recovery needs afterwards, the play
/// buffer (interleaved stereo frames, at least 268,000 samples) and its work arrays.
struct MlsGeneration {
  MlsTables& tables;
  std::span<std::int32_t> play;
  PreEmphasisWork& preEmphasis;
  FftTables& fft;
};

/// Builds the sequence tables for `order` and the play signal from the settings' Volume,
/// pre-emphasis text, "2 Channels" flag and sample rate: frames 25 .. 25 + L - 1 of the
/// PlayBuffer, +-Volume x 21,346,816 (bit 0 positive), the last 1000 sequence frames
/// silent; with a pre-emphasis above 0 Hz the filtered sequence instead, every frame, with
/// samples beyond the 32-bit range clipped. Clears the first 268,000 samples first; works in
/// the pre-emphasis arrays and the transform tables. Returns the caption text for the
/// measurement window, or an empty text, touching nothing, for an order outside 2..18 (or
/// one the arrays are too short for). User-interface thread; allocates only the caption.
std::string GenerateMls(const MlsGeneration& target, const MlsSettings& settings, int order);

/// Builds the same tables as GenerateMls for a stored recording, clears the whole
/// PlayBuffer and writes the plain +-Volume x 21,346,816 sequence into both channels for
/// all L frames from frame 25 on (no silent tail, no pre-emphasis). Returns the caption
/// text (shown nowhere by the caller), or an empty text for an order outside 2..18.
std::string GenerateMlsPlain(MlsTables& tables, std::span<std::int32_t> play,
                             const MlsSettings& settings, int order);

}  // namespace balloon
