/*
 * Writes the excitation signal into the interleaved stereo play buffer and rebuilds the sequence
 * tables for the recovery. GenerateMls first checks that the tables, play buffer and pre-emphasis
 * arrays fit the order, then builds the tables and clears the buffer. With no positive
 * pre-emphasis frequency it writes the plain +-amplitude sequence with a silent tail. Otherwise
 * PreEmphasise filters the sequence, using the FFT tables and the Hadamard correlation, before the
 * samples are scaled and clipped.
 */
#include "dsp/MlsGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/TextNumber.h"
#include "dsp/ComplexFft.h"
#include "dsp/MlsCorrelation.h"
#include "dsp/MlsSequence.h"

namespace balloon {

namespace {

constexpr std::array<int, 8> kSampleRates = {11025, 12000, 22050, 24000,
                                             44100, 48000, 96000, 192000};
constexpr std::int64_t kVolumeUnit = 83'386 * 256;  // 21,346,816
constexpr std::size_t kClearedPlaySamples = 268'000;

// NaN becomes 0, and values beyond the 32-bit range saturate; -2147483648.7 lies between the
// bounds and truncates to INT32_MIN.
std::int32_t ClipToInt32(long double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0L) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483649.0L) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);  // truncates toward zero
}

// Volume 0..100 gives at most 2,134,681,600; anything else the settings might hold is
// clipped rather than allowed to overflow.
std::int32_t Amplitude(int volume) {
  return ClipToInt32(static_cast<long double>(static_cast<std::int64_t>(volume) * kVolumeUnit));
}

// Needs at least L bits across the 32-bit words and room for the lead-in plus two samples per
// frame. At order 13 that is 50 + 2 x 8191 = 16432 samples.
bool TablesFit(const MlsTables& tables, std::span<const std::int32_t> play, int order) {
  if (order < kMinMlsOrder || order > kMaxMlsOrder) return false;
  const std::size_t length = (std::size_t{1} << order) - 1;
  return tables.bits.size() * 32 >= length && tables.scatter.size() >= length &&
         tables.gather.size() >= length && play.size() >= kPlayLeadInSamples + 2 * length;
}

bool OrderFits(const MlsGeneration& target, int order) {
  if (!TablesFit(target.tables, target.play, order)) return false;
  const std::size_t size = std::size_t{1} << order;
  // Each array holds `size` complex points as interleaved real and imaginary floats.
  for (const auto& work : target.preEmphasis.arrays)
    if (work.size() < 2 * size) return false;
  return true;
}

void WritePlain(const MlsTables& tables, std::span<std::int32_t> playBuffer, std::size_t length,
                std::int32_t amplitude, std::size_t silentFrom) {
  std::int32_t* play = playBuffer.data() + kPlayLeadInSamples;
  for (std::size_t k = 0; k < length; ++k) {
    // Bit 1 gives -amplitude; frames from silentFrom on are 0. The same value goes to both
    // channels.
    const std::int32_t v = k >= silentFrom ? 0 : MlsBit(tables.bits, k) ? -amplitude : amplitude;
    play[2 * k] = v;
    play[2 * k + 1] = v;
  }
}

// The sequence circularly convolved with the impulse response g of the high-pass
// j(f/f0) / (1 + j(f/f0)), built on the positive-frequency half of the spectrum; the
// result e[0..L-1] is left in the first pre-emphasis array, which it returns.
const float* PreEmphasise(const MlsGeneration& target, int order, double f0, double sampleRate) {
  const std::size_t size = std::size_t{1} << order, length = size - 1;
  auto& work = target.preEmphasis.arrays;
  float* h = work[0].data();
  float* p = work[1].data();
  float* q = work[2].data();
  // The bin spacing in Hz. The loop fills h with (x^2 + jx) / (1 + x^2) = jx / (1 + jx), so at f =
  // f0 the value is 0.5 + 0.5j.
  const float step = static_cast<float>(sampleRate / static_cast<double>(size));
  const float omegaC = static_cast<float>(2.0 * M_PI * f0);
  for (std::size_t k = 0; k < size; ++k) {
    const float omega = static_cast<float>(static_cast<double>(k) * 2.0 * M_PI * step);
    const float x = static_cast<float>(static_cast<double>(omega) / omegaC);
    const double x2 = static_cast<double>(x) * x;
    const float d = static_cast<float>(x2 + 1.0);
    h[2 * k] = static_cast<float>(x2 / d);
    h[2 * k + 1] = static_cast<float>(x / d);
  }
  const int floats = static_cast<int>(2 * size);
  std::fill_n(p, 2 * size, 0.0f);
  std::fill_n(q, 2 * size, 0.0f);
  // A single impulse at sample 0 has a flat spectrum, so the product below is h scaled by that
  // height.
  p[0] = 1.97f;
  ComplexFft(floats, -1, work[1].span(), target.fft.index.span(), target.fft.trig.span());
  // Only the first size/2 bins are multiplied and the rest of q stays zero, so the inverse
  // transform works from the positive-frequency half alone.
  for (std::size_t k = 0; k < size / 2; ++k) {
    q[2 * k] = h[2 * k] * p[2 * k] - h[2 * k + 1] * p[2 * k + 1];
    q[2 * k + 1] = h[2 * k] * p[2 * k + 1] + h[2 * k + 1] * p[2 * k];
  }
  ComplexFft(floats, 1, work[2].span(), target.fft.index.span(), target.fft.trig.span());
  // t[L-1-m] = g[m]; correlating the reversed response and reversing the result again
  // convolves the sequence with g. The spectrum h is done with: t takes its place, and the
  // correlation transforms in the impulse's array.
  float* t = h;
  // Only the real parts (even floats) of the first L points are kept.
  for (std::size_t m = 0; m < length; ++m) t[length - 1 - m] = q[2 * m];
  // The impulse array p is no longer needed, so it serves as the transform's work; t is correlated
  // in place.
  CorrelateWithMls(target.tables, work[1].span(), order, work[0].span(), work[0].span());
  std::reverse(t, t + length);
  return t;
}

}  // namespace

int SampleRateOfIndex(int rateIndex) {
  // Out-of-range indices clamp, so -3 gives 11025 and 9 gives 192000.
  return kSampleRates[static_cast<std::size_t>(std::clamp(rateIndex, 0, 7))];
}

std::string GenerateMls(const MlsGeneration& target, const MlsSettings& settings, int order) {
  // When the order does not fit, it returns before anything is written.
  if (!OrderFits(target, order)) return {};
  std::string caption = BuildMlsTables(target.tables, order);
  const std::size_t length = (std::size_t{1} << order) - 1;
  const std::int32_t amplitude = Amplitude(settings.volume);
  std::fill_n(target.play.data(), std::min(target.play.size(), kClearedPlaySamples), 0);

  const double f0 = LeadingNumber(settings.preEmphasisText);
  // The negated test also sends a NaN frequency down the plain path.
  if (!(f0 > 0)) {
    const std::size_t tail = static_cast<std::size_t>(kPlaySilentTailFrames);
    // With L <= 1000 every frame is silent; at order 13 frames 7191 to 8190 are silent.
    WritePlain(target.tables, target.play, length, amplitude, length > tail ? length - tail : 0);
    return caption;
  }

  const float* e = PreEmphasise(target, order, f0, SampleRateOfIndex(settings.rateIndex));
  // This is the same product as kVolumeUnit x volume, kept in long double, so only each filtered
  // sample is clipped.
  const long double scale = 83'386.0L * settings.volume * 256.0L;
  std::int32_t* play = target.play.data() + kPlayLeadInSamples;
  for (std::size_t k = 0; k < length; ++k) {
    const std::int32_t filtered = ClipToInt32(scale * e[k]);
    const std::int32_t plain = MlsBit(target.tables.bits, k) ? -amplitude : amplitude;
    // The right channel always gets the filtered sequence; the left gets it only with two channels
    // set.
    play[2 * k] = settings.twoChannels ? filtered : plain;
    play[2 * k + 1] = filtered;
  }
  return caption;
}

std::string GenerateMlsPlain(MlsTables& tables, std::span<std::int32_t> play,
                             const MlsSettings& settings, int order) {
  if (!TablesFit(tables, play, order)) return {};
  std::string caption = BuildMlsTables(tables, order);
  const std::size_t length = (std::size_t{1} << order) - 1;
  std::fill(play.begin(), play.end(), 0);
  // Passing silentFrom = L leaves no silent tail.
  WritePlain(tables, play, length, Amplitude(settings.volume), length);
  return caption;
}

}  // namespace balloon
