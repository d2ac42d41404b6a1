#include "sim/SimulatedAcoustics.h"

#include <fftw3.h>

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
  // Marsaglia's polar method: a point drawn uniformly in the unit disc gives two
  // independent normal deviates for one logarithm and no cosine; the second one is kept
  // for the next call.
  double Gaussian() {
    if (spareReady) {
      spareReady = false;
      return spare;
    }
    double u, v, s;
    do {
      u = 2.0 * Uniform() - 1.0;
      v = 2.0 * Uniform() - 1.0;
      s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double factor = std::sqrt(-2.0 * std::log(s) / s);
    spare = v * factor;
    spareReady = true;
    return u * factor;
  }
  double spare = 0;
  bool spareReady = false;
};

std::int32_t Quantise(double value) {
  const double scaled = std::nearbyint(value * k24BitScale);
  const double clipped = std::clamp(scaled, -k24BitScale, k24BitScale - 1.0);
  return static_cast<std::int32_t>(clipped) * 256;
}

}  // namespace

void PistonTable::Cover(double xMax) {
  const auto needed = static_cast<std::size_t>(std::ceil(std::max(0.0, xMax) * kPerUnit)) + 2;
  for (std::size_t i = value_.size(); i < needed; ++i) {
    const double x = static_cast<double>(i) / kPerUnit;
    value_.push_back(PistonDirectivity(x));
    // d/dx 2·J1(x)/x = -2·J2(x)/x
    slope_.push_back(i == 0 ? 0.0 : -2.0 * std::cyl_bessel_j(2.0, x) / x);
  }
}

double PistonTable::operator()(double x) const {
  const double t = x * kPerUnit;
  const auto i = std::min(static_cast<std::size_t>(t), value_.size() - 2);
  const double u = t - static_cast<double>(i);
  const double step = 1.0 / kPerUnit;
  const double u2 = u * u, u3 = u2 * u;
  return (2 * u3 - 3 * u2 + 1) * value_[i] + (u3 - 2 * u2 + u) * step * slope_[i] +
         (3 * u2 - 2 * u3) * value_[i + 1] + (u3 - u2) * step * slope_[i + 1];
}

struct SimulatedAcoustics::Transforms {
  // Both buffers and plans for one size. The played sound's spectrum stays in `spectrum`
  // while the same sound is played at the same place: the sequence plays one buffer again
  // and again, so only the inverse transform runs for each recording.
  explicit Transforms(std::size_t size)
      : n(size),
        spectrum(fftw_alloc_complex(size)),
        work(fftw_alloc_complex(size)),
        forward(fftw_plan_dft_1d(static_cast<int>(size), spectrum, spectrum, FFTW_FORWARD,
                                 FFTW_ESTIMATE)),
        inverse(fftw_plan_dft_1d(static_cast<int>(size), work, work, FFTW_BACKWARD,
                                 FFTW_ESTIMATE)) {}
  ~Transforms() {
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
    fftw_free(spectrum);
    fftw_free(work);
  }
  Transforms(const Transforms&) = delete;
  Transforms& operator=(const Transforms&) = delete;

  Complex* Spectrum() { return reinterpret_cast<Complex*>(spectrum); }
  Complex* Work() { return reinterpret_cast<Complex*>(work); }

  std::size_t n;
  fftw_complex* spectrum;
  fftw_complex* work;
  fftw_plan forward;
  fftw_plan inverse;
  std::vector<std::int32_t> spectrumOf;  // the played frames whose spectrum is held
  std::int64_t spectrumAt = -1;          // where they were placed
};

struct SimulatedAcoustics::FixedPaths {
  std::size_t n = 0;
  int sampleRate = 0;
  AcousticSettings settings;
  std::vector<Complex> electrical;  // the whole loop-back path
  std::vector<Complex> woofer;      // microphone, air, band limit and the woofer's branch
  std::vector<Complex> tweeter;     // the same with the tweeter's branch
  std::vector<double> shading;      // the box's rear shading
};

SimulatedAcoustics::SimulatedAcoustics(LoudspeakerModel model, AcousticSettings settings)
    : model_(model), settings_(settings) {}

SimulatedAcoustics::~SimulatedAcoustics() = default;

void SimulatedAcoustics::PrepareFixedPaths(std::size_t n, int sampleRate) {
  const AcousticSettings& s = settings_;
  if (fixed_ && fixed_->n == n && fixed_->sampleRate == sampleRate) {
    const AcousticSettings& had = fixed_->settings;
    if (had.electricalDelaySamples == s.electricalDelaySamples &&
        had.amplifierGain == s.amplifierGain && had.bandEdgeHz == s.bandEdgeHz &&
        had.microphoneDistanceM == s.microphoneDistanceM &&
        had.microphoneGain == s.microphoneGain) {
      return;
    }
  }
  if (!fixed_) fixed_ = std::make_unique<FixedPaths>();
  FixedPaths& f = *fixed_;
  f.n = n;
  f.sampleRate = sampleRate;
  f.settings = s;
  const std::size_t bins = n / 2 + 1;
  f.electrical.resize(bins);
  f.woofer.resize(bins);
  f.tweeter.resize(bins);
  f.shading.resize(bins);
  const double binHz = static_cast<double>(sampleRate) / static_cast<double>(n);
  const double airDelay = s.microphoneDistanceM / model_.Parameters().speedOfSoundMps;
  for (std::size_t k = 0; k < bins; ++k) {
    const double hz = static_cast<double>(k) * binHz;
    const Complex air = s.microphoneGain * BandLimit(hz, sampleRate) *
                        std::polar(1.0, -2.0 * std::numbers::pi * hz * airDelay);
    const DriverBranches branches = model_.Branches(hz);
    f.electrical[k] = ElectricalResponse(hz, sampleRate);
    f.woofer[k] = air * branches.woofer;
    f.tweeter[k] = air * branches.tweeter;
    f.shading[k] = model_.RearShading(hz);
  }
}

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
  NoiseSource noise{settings_.seed * 0x9E3779B97F4A7C15ull + recordingNumber, 0.0, false};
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

  if (!transforms_ || transforms_->n != n) transforms_ = std::make_unique<Transforms>(n);
  Transforms& t = *transforms_;
  PrepareFixedPaths(n, sampleRate);
  const FixedPaths& f = *fixed_;

  // Left in the real part, right in the imaginary part: one transform serves both.
  if (t.spectrumAt != playAt || !std::ranges::equal(t.spectrumOf, play)) {
    Complex* spectrum = t.Spectrum();
    std::fill(spectrum, spectrum + n, Complex{});
    for (std::int64_t p = 0; p < playFrames; ++p) {
      spectrum[static_cast<std::size_t>(playAt + p)] =
          Complex(play[2 * p] / kFullScale, play[2 * p + 1] / kFullScale);
    }
    fftw_execute(t.forward);
    t.spectrumOf.assign(play.begin(), play.end());
    t.spectrumAt = playAt;
  }

  // The angle-dependent part of the loudspeaker's response, bin by bin: the pistons'
  // patterns from the table, the drivers' path leads by rotation (set afresh from the
  // closed form every 256 bins, so no rounding builds up).
  const LoudspeakerParameters& lp = model_.Parameters();
  const SpeakerDirection d = LoudspeakerModel::Direction(horizontalDegrees, verticalDegrees);
  const double binHz = static_cast<double>(sampleRate) / static_cast<double>(n);
  const double binK = model_.WaveNumber(binHz);
  const double wooferX = binK * lp.wooferRadiusM * d.sinOffAxis;
  const double tweeterX = binK * lp.tweeterRadiusM * d.sinOffAxis;
  pistons_.Cover(static_cast<double>(n / 2) * std::max(wooferX, tweeterX));
  const Complex wooferStep = std::polar(1.0, binK * model_.WooferPath(d));
  const Complex tweeterStep = std::polar(1.0, binK * model_.TweeterPath(d));
  const double rearLoss = 1.0 - std::pow(10.0, -lp.rearAttenuationDb / 20.0);
  const double rearSide = rearLoss * (1.0 - d.along) / 2.0;
  Complex wooferLead, tweeterLead;

  // Bins k and n - k are done together: split the two channels' spectra, apply each path,
  // and pack the results so that the inverse gives Ref in the real and In in the imaginary part.
  const Complex* spectrum = t.Spectrum();
  Complex* work = t.Work();
  for (std::size_t k = 0; k <= n / 2; ++k) {
    if (k % 256 == 0) {
      const double wave = model_.WaveNumber(static_cast<double>(k) * binHz);
      wooferLead = std::polar(1.0, wave * model_.WooferPath(d));
      tweeterLead = std::polar(1.0, wave * model_.TweeterPath(d));
    }
    const std::size_t m = (n - k) % n;
    const Complex z = spectrum[k];
    const Complex zm = spectrum[m];
    const Complex left = (z + std::conj(zm)) * 0.5;
    const Complex right = (z - std::conj(zm)) * Complex(0.0, -0.5);
    const double kd = static_cast<double>(k);
    Complex electrical = f.electrical[k];
    Complex acoustic = (1.0 - rearSide * f.shading[k]) *
                       (f.woofer[k] * pistons_(kd * wooferX) * wooferLead +
                        f.tweeter[k] * pistons_(kd * tweeterX) * tweeterLead);
    if (k == 0 || k == n / 2) {  // these bins of a real signal are real
      electrical = electrical.real();
      acoustic = acoustic.real();
    }
    const Complex ref = left * electrical;
    const Complex in = right * acoustic;
    work[k] = ref + Complex(0.0, 1.0) * in;
    // Bin n - k holds the mirror images: conj(ref) + j conj(in).
    work[m] = std::conj(ref) + Complex(0.0, 1.0) * std::conj(in);
    wooferLead *= wooferStep;
    tweeterLead *= tweeterStep;
  }
  fftw_execute(t.inverse);

  const double scale = 1.0 / static_cast<double>(n);
  for (std::int64_t r = 0; r < recordFrames; ++r) {
    const Complex y = work[static_cast<std::size_t>(recordAt + r)] * scale;
    const double in = y.imag() + settings_.noiseRms * noise.Gaussian();
    le::WriteI32(record, static_cast<std::size_t>(8 * r), Quantise(y.real()));
    le::WriteI32(record, static_cast<std::size_t>(8 * r + 4), Quantise(in));
  }
}

}  // namespace balloon
