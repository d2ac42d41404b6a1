#include "sim/SimulatedAcoustics.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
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
// The drivers' path leads turn by a fixed step from bin to bin and are set afresh from the
// closed form every so many bins, so no rounding builds up.
constexpr std::size_t kLeadRefreshBins = 256;
// The sound field is summed over its sources exactly every so many bins and interpolated
// between (cubic Lagrange on four nodes), after its delay from the box's reference point is
// taken out: what remains turns by at most the drivers' size over c (well under a
// millisecond), so the interpolation stays within 1e-9 of the exact sum, far below the
// 24-bit converters' step.
constexpr std::size_t kFieldNodeBins = 32;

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

// std::nearbyint in the default rounding mode (to nearest, ties to even), without the call:
// below 2^52, adding and taking away 2^52 leaves the nearest whole number; ties go to the
// even one either side of zero, so the size can be rounded and the sign put back.
double NearestWhole(double x) {
  constexpr double k2To52 = 4503599627370496.0;
  const double size = std::fabs(x);
  if (!(size < k2To52)) return x;  // whole already, or not a number
  return std::copysign((size + k2To52) - k2To52, x);
}

std::int32_t Quantise(double value) {
  const double scaled = NearestWhole(value * k24BitScale);
  const double clipped = std::clamp(scaled, -k24BitScale, k24BitScale - 1.0);
  return static_cast<std::int32_t>(clipped) * 256;
}

// One 32-bit sample into the recording's bytes, least significant byte first.
void StoreLittleEndian(std::uint8_t* at, std::int32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, 4);
  } else {
    le::WriteI32(std::span<std::uint8_t>(at, 4), 0, value);
  }
}

// Both inputs into the recording's frames: the transforms' outputs scaled back, the
// microphone's noise added to In, each quantised to 24 bits.
void WriteRecording(const double* in, const double* ref, std::size_t n, std::int64_t recordFrames,
                    NoiseSource& noise, double noiseRms, std::span<std::uint8_t> record) {
  const double scale = 1.0 / static_cast<double>(n);
  std::uint8_t* frame = record.data();
  for (std::int64_t r = 0; r < recordFrames; ++r, frame += 8) {
    const double heard = in[r] * scale + noiseRms * noise.Gaussian();
    StoreLittleEndian(frame, Quantise(ref[r] * scale));
    StoreLittleEndian(frame + 4, Quantise(heard));
  }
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

double PistonTable::operator()(double x) const { return At(x); }

struct SimulatedAcoustics::Transforms {
  // The buffers and plans for one size. One complex transform takes both played channels
  // (left in the real part, right in the imaginary part); their spectra are split and kept
  // while the same sound is played at the same place: the sequence plays one buffer again
  // and again. The left input's whole recording depends only on that sound and the fixed
  // loop-back path, so it is kept too, and each recording runs one real inverse transform
  // of the right input's spectrum through the loudspeaker at the angles of the moment.
  explicit Transforms(std::size_t size)
      : n(size),
        spectrum(fftw_alloc_complex(size)),
        half(fftw_alloc_complex(size / 2 + 1)),
        forward(fftw_plan_dft_1d(static_cast<int>(size), spectrum, spectrum, FFTW_FORWARD,
                                 FFTW_ESTIMATE)),
        inverse(fftw_plan_dft_c2r_1d(static_cast<int>(size), half, reinterpret_cast<double*>(half),
                                     FFTW_ESTIMATE)),
        right(size / 2 + 1),
        left(size / 2 + 1),
        ref(size) {}
  ~Transforms() {
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
    fftw_free(spectrum);
    fftw_free(half);
  }
  Transforms(const Transforms&) = delete;
  Transforms& operator=(const Transforms&) = delete;

  Complex* Spectrum() { return reinterpret_cast<Complex*>(spectrum); }
  Complex* Half() { return reinterpret_cast<Complex*>(half); }
  double* Signal() { return reinterpret_cast<double*>(half); }  // the inverse's output

  std::size_t n;
  fftw_complex* spectrum;  // both channels; the forward transform's place
  fftw_complex* half;      // bins 0 .. n/2 of one real signal, its signal after the inverse
  fftw_plan forward;
  fftw_plan inverse;
  std::vector<Complex> right;            // the right output's spectrum, bins 0 .. n/2
  std::vector<Complex> left;             // the left output's, likewise
  std::vector<double> ref;               // the left input's signal (unscaled)
  std::vector<std::int32_t> spectrumOf;  // the played frames whose spectra are held
  std::int64_t spectrumAt = -1;          // where they were placed
  std::uint64_t refOfPaths = 0;          // the fixed paths `ref` was made with (0: none)
};

struct SimulatedAcoustics::FixedPaths {
  std::uint64_t generation = 0;  // counts the times the paths were worked out
  std::size_t n = 0;
  int sampleRate = 0;
  AcousticSettings settings;
  std::vector<Complex> electrical;  // the whole loop-back path
  std::vector<Complex> woofer;      // microphone, air, band limit and the woofer's branch
  std::vector<Complex> tweeter;     // the same with the tweeter's branch
  std::vector<double> shading;      // the box's rear shading
  std::array<double, 3> offset{};    // the sound field's, when it was made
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
        had.microphoneGain == s.microphoneGain && had.soundField == s.soundField &&
        had.offsetM == s.offsetM && had.drivers == s.drivers) {
      return;
    }
  }
  if (!fixed_) fixed_ = std::make_unique<FixedPaths>();
  FixedPaths& f = *fixed_;
  ++f.generation;
  f.n = n;
  f.sampleRate = sampleRate;
  f.settings = s;
  const std::size_t bins = n / 2 + 1;
  f.electrical.resize(bins);
  f.woofer.resize(bins);
  f.tweeter.resize(bins);
  f.shading.resize(bins);
  const double binHz = static_cast<double>(sampleRate) / static_cast<double>(n);
  // The sound field carries its own delays, source by source.
  const double airDelay = s.soundField ? 0.0 : s.microphoneDistanceM / model_.Parameters().speedOfSoundMps;
  const double wooferPlays = s.drivers == DriverSelection::kHigh ? 0.0 : 1.0;
  const double tweeterPlays = s.drivers == DriverSelection::kLow ? 0.0 : 1.0;
  if (s.soundField && (!field_ || f.offset != s.offsetM))
    field_ = std::make_unique<SoundFieldModel>(model_, s.offsetM);
  f.offset = s.offsetM;
  for (std::size_t k = 0; k < bins; ++k) {
    const double hz = static_cast<double>(k) * binHz;
    const Complex air = s.microphoneGain * BandLimit(hz, sampleRate) *
                        std::polar(1.0, -2.0 * std::numbers::pi * hz * airDelay);
    const DriverBranches branches = model_.Branches(hz);
    f.electrical[k] = ElectricalResponse(hz, sampleRate);
    f.woofer[k] = wooferPlays * air * branches.woofer;
    f.tweeter[k] = tweeterPlays * air * branches.tweeter;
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
  const double gain = settings_.microphoneGain * BandLimit(hz, sampleRate);
  if (settings_.soundField) {
    const SoundFieldModel field(model_, settings_.offsetM);
    return gain * field.Pressure(hz, horizontalDegrees, verticalDegrees, settings_.microphoneDistanceM,
                                 settings_.drivers);
  }
  const double delay = settings_.microphoneDistanceM / model_.Parameters().speedOfSoundMps;
  Complex response = model_.Response(hz, horizontalDegrees, verticalDegrees);
  if (settings_.drivers != DriverSelection::kBoth) {
    // One driver alone: its branch, piston and lead under the same baffle factor.
    const LoudspeakerParameters& p = model_.Parameters();
    const SpeakerDirection d = LoudspeakerModel::Direction(horizontalDegrees, verticalDegrees);
    const double k = model_.WaveNumber(hz);
    const DriverBranches b = model_.Branches(hz);
    const bool low = settings_.drivers == DriverSelection::kLow;
    response = model_.Baffle(model_.RearShading(hz), d) * (low ? b.woofer : b.tweeter) *
               PistonDirectivity(k * (low ? p.wooferRadiusM : p.tweeterRadiusM) * d.sinOffAxis) *
               std::polar(1.0, k * (low ? model_.WooferPath(d) : model_.TweeterPath(d)));
  }
  return gain * response * std::polar(1.0, -2.0 * std::numbers::pi * hz * delay);
}

void SimulatedAcoustics::FieldResponse(std::size_t n, int sampleRate, double horizontalDegrees,
                                       double verticalDegrees) {
  const FixedPaths& f = *fixed_;
  const std::size_t half = n / 2;
  const double binHz = static_cast<double>(sampleRate) / static_cast<double>(n);
  const std::array<double, 3> mic =
      SoundFieldModel::Microphone(horizontalDegrees, verticalDegrees, settings_.microphoneDistanceM);
  const double reference = field_->ReferenceDistance(mic);
  // Nodes at bins −1·Q, 0, Q, ... past the last bin by two, so every bin has four about it.
  const std::size_t nodes = half / kFieldNodeBins + 4;
  fieldNodes_.resize(2 * nodes);
  for (std::size_t q = 0; q < nodes; ++q) {
    const double hz = (static_cast<double>(q) - 1.0) * static_cast<double>(kFieldNodeBins) * binHz;
    const DriverFields fields = field_->Fields(hz, mic);
    const Complex back = std::polar(1.0, model_.WaveNumber(hz) * reference);
    fieldNodes_[2 * q] = fields.woofer * back;
    fieldNodes_[2 * q + 1] = fields.tweeter * back;
  }
  fieldPath_.resize(half + 1);
  const Complex step = std::polar(1.0, -model_.WaveNumber(binHz) * reference);
  for (std::size_t block = 0; block <= half; block += kLeadRefreshBins) {
    Complex delay = std::polar(1.0, -model_.WaveNumber(static_cast<double>(block) * binHz) * reference);
    const std::size_t end = std::min(block + kLeadRefreshBins, half + 1);
    for (std::size_t k = block; k < end; ++k) {
      const std::size_t q = k / kFieldNodeBins + 1;  // the node at or below bin k
      const double t = static_cast<double>(k % kFieldNodeBins) / kFieldNodeBins;
      const double w0 = -t * (t - 1) * (t - 2) / 6, w1 = (t + 1) * (t - 1) * (t - 2) / 2;
      const double w2 = -(t + 1) * t * (t - 2) / 2, w3 = (t + 1) * t * (t - 1) / 6;
      const Complex* z = &fieldNodes_[2 * (q - 1)];
      const Complex woofer = w0 * z[0] + w1 * z[2] + w2 * z[4] + w3 * z[6];
      const Complex tweeter = w0 * z[1] + w1 * z[3] + w2 * z[5] + w3 * z[7];
      fieldPath_[k] = (woofer * f.woofer[k] + tweeter * f.tweeter[k]) * delay;
      delay *= step;
    }
  }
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
  const std::size_t half = n / 2;
  if (t.spectrumAt != playAt || !std::ranges::equal(t.spectrumOf, play)) {
    Complex* spectrum = t.Spectrum();
    std::fill(spectrum, spectrum + n, Complex{});
    for (std::int64_t p = 0; p < playFrames; ++p) {
      spectrum[static_cast<std::size_t>(playAt + p)] =
          Complex(play[2 * p] / kFullScale, play[2 * p + 1] / kFullScale);
    }
    fftw_execute(t.forward);
    for (std::size_t k = 0; k <= half; ++k) {
      const Complex z = spectrum[k];
      const Complex zm = spectrum[(n - k) % n];
      t.left[k] = (z + std::conj(zm)) * 0.5;
      t.right[k] = (z - std::conj(zm)) * Complex(0.0, -0.5);
    }
    t.spectrumOf.assign(play.begin(), play.end());
    t.spectrumAt = playAt;
    t.refOfPaths = 0;
  }
  // Bins 0 and n / 2 of a real signal are real.
  Complex* bins = t.Half();
  const auto inverse = [&] {
    bins[0] = bins[0].real();
    bins[half] = bins[half].real();
    fftw_execute(t.inverse);
  };
  if (t.refOfPaths != f.generation) {
    for (std::size_t k = 0; k <= half; ++k) bins[k] = t.left[k] * f.electrical[k];
    inverse();
    std::copy(t.Signal(), t.Signal() + n, t.ref.begin());
    t.refOfPaths = f.generation;
  }

  if (settings_.soundField) {
    FieldResponse(n, sampleRate, horizontalDegrees, verticalDegrees);
    for (std::size_t k = 0; k <= half; ++k) bins[k] = t.right[k] * fieldPath_[k];
    inverse();
    WriteRecording(t.Signal() + recordAt, t.ref.data() + recordAt, n, recordFrames, noise, settings_.noiseRms, record);
    return;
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
  pistons_.Cover(static_cast<double>(half) * std::max(wooferX, tweeterX));
  const Complex wooferStep = std::polar(1.0, binK * model_.WooferPath(d));
  const Complex tweeterStep = std::polar(1.0, binK * model_.TweeterPath(d));
  const double rearLoss = 1.0 - std::pow(10.0, -lp.rearAttenuationDb / 20.0);
  const double rearSide = rearLoss * (1.0 - d.along) / 2.0;

  // The right input's spectrum: the right output's through the loudspeaker, the air and the
  // microphone. Written out in real arithmetic (the same products std::complex forms, without
  // its checks for infinite parts), as this loop is most of the simulated card's own work.
  const PistonTable& pistons = pistons_;
  const double* woofer = reinterpret_cast<const double*>(f.woofer.data());
  const double* tweeter = reinterpret_cast<const double*>(f.tweeter.data());
  const double* shading = f.shading.data();
  const double* right = reinterpret_cast<const double*>(t.right.data());
  double* out = reinterpret_cast<double*>(bins);
  for (std::size_t block = 0; block <= half; block += kLeadRefreshBins) {
    const double wave = model_.WaveNumber(static_cast<double>(block) * binHz);
    const Complex wooferLead = std::polar(1.0, wave * model_.WooferPath(d));
    const Complex tweeterLead = std::polar(1.0, wave * model_.TweeterPath(d));
    double wlr = wooferLead.real(), wli = wooferLead.imag();
    double tlr = tweeterLead.real(), tli = tweeterLead.imag();
    const double wsr = wooferStep.real(), wsi = wooferStep.imag();
    const double tsr = tweeterStep.real(), tsi = tweeterStep.imag();
    const std::size_t end = std::min(block + kLeadRefreshBins, half + 1);
    for (std::size_t k = block; k < end; ++k) {
      const double kd = static_cast<double>(k);
      const double pw = pistons.At(kd * wooferX), pt = pistons.At(kd * tweeterX);
      const double war = woofer[2 * k] * pw, wai = woofer[2 * k + 1] * pw;
      const double tar = tweeter[2 * k] * pt, tai = tweeter[2 * k + 1] * pt;
      const double baffle = 1.0 - rearSide * shading[k];
      const double ar = ((war * wlr - wai * wli) + (tar * tlr - tai * tli)) * baffle;
      const double ai = ((war * wli + wai * wlr) + (tar * tli + tai * tlr)) * baffle;
      const double rr = right[2 * k], ri = right[2 * k + 1];
      out[2 * k] = rr * ar - ri * ai;
      out[2 * k + 1] = rr * ai + ri * ar;
      // The leads turn on to the next bin.
      const double nwr = wlr * wsr - wli * wsi, nwi = wlr * wsi + wli * wsr;
      const double ntr = tlr * tsr - tli * tsi, nti = tlr * tsi + tli * tsr;
      wlr = nwr, wli = nwi, tlr = ntr, tli = nti;
    }
  }
  inverse();
  WriteRecording(t.Signal() + recordAt, t.ref.data() + recordAt, n, recordFrames, noise, settings_.noiseRms, record);
}

}  // namespace balloon
