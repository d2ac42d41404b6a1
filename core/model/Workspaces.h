#pragma once
// The measurement's working arrays, cut along the stages that read and write them: the
// sequence tables, the recording, the recovery's workspace, the analysis windows, the
// pre-emphasis and transform work of the generator, and the spectrum and curve workspace.
// Each stage takes the parts it uses (or spans of them), never the whole set. The default
// sizes serve the longest sequence (order 18, L = 262,143); a test makes smaller ones for
// the order it measures with. Every part is allocated once, zeroed, and never resized.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/StoreArray.h"

namespace balloon {

/// Points of the frequency axis and of every curve on it.
constexpr int kFrequencyPoints = 750;

struct LevelPhase {
  float level = 0;  // dB
  float phase = 0;  // degrees
};

/// The sequence tables of the last generated order: the scatter and gather permutations of
/// the correlation (L entries each) and the sequence bits ((L + 31) / 32 words).
struct MlsTables {
  MlsTables() : MlsTables(268'000, 2'144'000) {}
  MlsTables(std::size_t entries, std::size_t bitWords)
      : scatter(entries), gather(entries), bits(bitWords) {}
  /// Tables just large enough for sequences of `order` (2^order - 1 entries).
  static MlsTables ForOrder(int order) {
    const std::size_t length = (std::size_t{1} << order) - 1;
    return MlsTables(length, (length + 31) / 32);
  }

  StoreArray<std::int32_t> scatter;
  StoreArray<std::int32_t> gather;
  StoreArray<std::int32_t> bits;
};

/// What the sound card plays and records, and the two channels converted from it. The
/// recovery leaves the aligned impulse responses in `ref` and `in`.
struct Recording {
  StoreArray<float> ref{1'072'000};
  StoreArray<float> in{1'072'000};
  StoreArray<std::uint8_t> capture{4'216'000};
  StoreArray<std::int32_t> play{1'072'000};  // interleaved stereo frames
};

/// The MLS recovery's own workspace: one period of a channel (its head taken from the next
/// period), the correlation's Walsh-Hadamard transform, the first pass's response, and the
/// aligned In response it keeps beside the record for the matched filter.
struct RecoveryWork {
  RecoveryWork() : RecoveryWork(1'072'000, 3'162'000) {}
  RecoveryWork(std::size_t work, std::size_t copy)
      : period(work), hadamard(work), response(work), inResponseCopy(copy) {}

  StoreArray<float> period;
  StoreArray<float> hadamard;
  StoreArray<float> response;
  StoreArray<float> inResponseCopy;
};

/// The time windows applied to the Ref and In responses, with what they were last computed
/// for, so that they are computed again only when those settings change.
struct AnalysisWindows {
  AnalysisWindows() : AnalysisWindows(1'072'000) {}
  explicit AnalysisWindows(std::size_t entries) : ref(entries), in(entries) {}

  StoreArray<float> ref;
  StoreArray<float> in;

  /// The window settings `ref` and `in` hold; meaningless until `computed`.
  struct Key {
    int windowType = 0;
    int mlsLengthIndex = 0;
    bool frontWindowOn = false;
    std::string widthText;
    std::string frontText;
    bool operator==(const Key&) const = default;
  } key;
  bool computed = false;
};

/// The work tables of the complex transform (ComplexFft): its bit-reversal record and its
/// twiddle table, built at first use for the largest transform asked for.
struct FftTables {
  StoreArray<std::int32_t> index{655'360};
  StoreArray<float> trig{655'360};
};

/// The generator's pre-emphasis: the high-pass's spectrum, the impulse's transform and the
/// filtered result (complex, 2^order points each), reused for the filtered sequence.
struct PreEmphasisWork {
  PreEmphasisWork() : PreEmphasisWork(524'288) {}
  /// Arrays of `floats` each: 2^(order + 1) serve sequences up to `order`.
  explicit PreEmphasisWork(std::size_t floats)
      : arrays{StoreArray<float>(floats), StoreArray<float>(floats), StoreArray<float>(floats)} {}

  std::array<StoreArray<float>, 3> arrays;
};

/// The SPL curve's workspace: the transforms of the windowed responses (complex
/// interleaved), the spectrum they leave (real and imaginary parts apart), the Ref and In
/// curves on the way, the matched filter's magnitude, and the result.
struct SpectrumWork {
  SpectrumWork() : SpectrumWork(1'072'000) {}
  /// Arrays of `floats` each: 2^(order + 1) serve the curves of `order`.
  explicit SpectrumWork(std::size_t floats)
      : transform(floats), filterTransform(floats), re(floats), im(floats) {}

  StoreArray<float> transform;
  StoreArray<float> filterTransform;
  StoreArray<float> re;
  StoreArray<float> im;
  StoreArray<LevelPhase> refLevelCurve{750};
  StoreArray<LevelPhase> inLevelCurve{1'025};
  StoreArray<LevelPhase> responseCurve{2'049};
  StoreArray<LevelPhase> matchedFilterMagnitude{1'025};
};

}  // namespace balloon
