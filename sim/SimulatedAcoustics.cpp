#include "sim/SimulatedAcoustics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "base/LittleEndian.h"

namespace balloon {
namespace {

using Complex = std::complex<double>;
constexpr double kFullScale = 2147483648.0;  // 2^31
constexpr double k24BitScale = 8388608.0;    // 2^23
// Room after the signal for the responses' tails and the air's delay, so that nothing of
// one end of the circular transform reaches the other end inside the recording.
constexpr std::int64_t kTailFrames = 32'768;

// In-place radix-2 transform; sign -1 forward, +1 inverse (unscaled).
void Fft(std::vector<Complex>& a, int sign) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = sign * 2.0 * std::numbers::pi / static_cast<double>(len);
    for (std::size_t k = 0; k < len / 2; ++k) {
      // Each twiddle straight from its angle: no error builds up over 2^19 points.
      const Complex w = std::polar(1.0, angle * static_cast<double>(k));
      for (std::size_t start = 0; start < n; start += len) {
        const Complex u = a[start + k];
        const Complex t = w * a[start + k + len / 2];
        a[start + k] = u + t;
        a[start + k + len / 2] = u - t;
      }
    }
  }
}

// SplitMix64: a small generator whose output is the same on every platform.
struct NoiseSource {
  std::uint64_t state;
  double Uniform() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return (static_cast<double>(z >> 11) + 0.5) / 9007199254740992.0;  // (0, 1)
  }
  double Gaussian() {
    return std::sqrt(-2.0 * std::log(Uniform())) * std::cos(2.0 * std::numbers::pi * Uniform());
  }
};

std::int32_t Quantise(double value) {
  const double scaled = std::nearbyint(value * k24BitScale);
  const double clipped = std::clamp(scaled, -k24BitScale, k24BitScale - 1.0);
  return static_cast<std::int32_t>(clipped) * 256;
}

}  // namespace

SimulatedAcoustics::SimulatedAcoustics(LoudspeakerModel model, AcousticSettings settings)
    : model_(model), settings_(settings) {}

double SimulatedAcoustics::BandLimit(double hz, int sampleRate) const {
  const double nyquist = sampleRate / 2.0;
  const double edge = std::min(settings_.bandEdgeHz, 0.9 * nyquist);
  if (hz <= edge) return 1.0;
  if (hz >= nyquist) return 0.0;
  return 0.5 * (1.0 + std::cos(std::numbers::pi * (hz - edge) / (nyquist - edge)));
}

Complex SimulatedAcoustics::ElectricalResponse(double hz, int sampleRate) const {
  const double delay = settings_.electricalDelaySamples / static_cast<double>(sampleRate);
  return settings_.amplifierGain * BandLimit(hz, sampleRate) *
         std::polar(1.0, -2.0 * std::numbers::pi * hz * delay);
}

Complex SimulatedAcoustics::AcousticResponse(double hz, int sampleRate, double horizontalDegrees,
                                             double verticalDegrees) const {
  const double delay = settings_.microphoneDistanceM / model_.Parameters().speedOfSoundMps;
  return settings_.microphoneGain * BandLimit(hz, sampleRate) *
         model_.Response(hz, horizontalDegrees, verticalDegrees) *
         std::polar(1.0, -2.0 * std::numbers::pi * hz * delay);
}

void SimulatedAcoustics::Render(std::span<const std::int32_t> play, std::int64_t playOffsetFrames,
                                int sampleRate, double horizontalDegrees, double verticalDegrees,
                                std::span<std::uint8_t> record, std::uint64_t recordingNumber) {
  const std::int64_t recordFrames = static_cast<std::int64_t>(record.size() / 8);
  const std::int64_t playFrames = static_cast<std::int64_t>(play.size() / 2);
  NoiseSource noise{settings_.seed * 0x9E3779B97F4A7C15ull + recordingNumber};
  if (playFrames == 0) {  // nothing played: the inputs hear the microphone's noise only
    for (std::int64_t r = 0; r < recordFrames; ++r) {
      le::WriteI32(record, static_cast<std::size_t>(8 * r), 0);
      le::WriteI32(record, static_cast<std::size_t>(8 * r + 4),
                   Quantise(settings_.noiseRms * noise.Gaussian()));
    }
    return;
  }
  // One timeline from whichever started first; the recording begins at -origin on it.
  const std::int64_t origin = std::min<std::int64_t>(0, playOffsetFrames);
  const std::int64_t playAt = playOffsetFrames - origin;
  const std::int64_t recordAt = -origin;
  const std::int64_t span = std::max(recordAt + recordFrames, playAt + playFrames) + kTailFrames;
  const std::size_t n = std::bit_ceil(static_cast<std::size_t>(span));

  // Left in the real part, right in the imaginary part: one transform serves both.
  work_.assign(n, Complex{});
  for (std::int64_t p = 0; p < playFrames; ++p) {
    work_[static_cast<std::size_t>(playAt + p)] =
        Complex(play[2 * p] / kFullScale, play[2 * p + 1] / kFullScale);
  }
  Fft(work_, -1);
  const double binHz = static_cast<double>(sampleRate) / static_cast<double>(n);
  // Bins k and n - k are done together: split the two channels' spectra, apply each path,
  // and pack the results so that the inverse gives Ref in the real and In in the imaginary part.
  for (std::size_t k = 0; k <= n / 2; ++k) {
    const std::size_t m = (n - k) % n;
    const Complex z = work_[k];
    const Complex zm = work_[m];
    const Complex left = (z + std::conj(zm)) / 2.0;
    const Complex right = (z - std::conj(zm)) / Complex(0.0, 2.0);
    const double hz = static_cast<double>(k) * binHz;
    Complex electrical = ElectricalResponse(hz, sampleRate);
    Complex acoustic = AcousticResponse(hz, sampleRate, horizontalDegrees, verticalDegrees);
    if (k == 0 || k == n / 2) {  // these bins of a real signal are real
      electrical = electrical.real();
      acoustic = acoustic.real();
    }
    const Complex ref = left * electrical;
    const Complex in = right * acoustic;
    work_[k] = ref + Complex(0.0, 1.0) * in;
    // Bin n - k holds the mirror images: conj(ref) + j conj(in).
    work_[m] = std::conj(ref) + Complex(0.0, 1.0) * std::conj(in);
  }
  Fft(work_, +1);

  const double scale = 1.0 / static_cast<double>(n);
  for (std::int64_t r = 0; r < recordFrames; ++r) {
    const Complex y = work_[static_cast<std::size_t>(recordAt + r)] * scale;
    const double in = y.imag() + settings_.noiseRms * noise.Gaussian();
    le::WriteI32(record, static_cast<std::size_t>(8 * r), Quantise(y.real()));
    le::WriteI32(record, static_cast<std::size_t>(8 * r + 4), Quantise(in));
  }
}

}  // namespace balloon
