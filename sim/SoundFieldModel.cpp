#include "sim/SoundFieldModel.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace balloon {

namespace {

using Complex = std::complex<double>;

// A disc of `radius` about `centre` in the baffle's plane (x fixed) as equal-area rings,
// each ring's points turned half a step against the last so no spokes line up.
std::vector<FieldSource> Disc(std::array<double, 3> centre, double radius, int rings, int perRing) {
  std::vector<FieldSource> sources;
  const double weight = 1.0 / (rings * perRing);
  for (int r = 0; r < rings; ++r) {
    const double rho = radius * std::sqrt((r + 0.5) / rings);
    for (int i = 0; i < perRing; ++i) {
      const double a = 2 * std::numbers::pi * (i + 0.5 * (r % 2)) / perRing;
      sources.push_back({{centre[0], centre[1] + rho * std::cos(a), centre[2] + rho * std::sin(a)}, weight});
    }
  }
  return sources;
}

// Σ weight · (m + d · cos θ' · (1 + 1/(jkr))) · e^(−jkr)/r over a driver's sources. The
// dipole's near-field term is written with d/k, which stays finite at 0 Hz.
Complex DriverField(const std::vector<FieldSource>& sources, const std::array<double, 3>& mic,
                    double k, double monopole, double dipole, double dipoleOverK) {
  Complex sum = 0;
  for (const FieldSource& s : sources) {
    const double dx = mic[0] - s.at[0], dy = mic[1] - s.at[1], dz = mic[2] - s.at[2];
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double along = dx / r;  // cos of the angle off the box's axis, seen from the source
    const Complex wave = std::polar(s.weight / r, -k * r);
    sum += wave * Complex(monopole + dipole * along, -dipoleOverK * along / r);
  }
  return sum;
}

}  // namespace

std::optional<DriverSelection> ParseDriverSelection(std::string_view text) {
  if (text == "both") return DriverSelection::kBoth;
  if (text == "low") return DriverSelection::kLow;
  if (text == "high") return DriverSelection::kHigh;
  return std::nullopt;
}

std::optional<std::array<double, 3>> ParseFieldOffset(std::string_view text) {
  std::array<double, 3> offset{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t comma = text.find(',');
    if ((i < 2) != (comma != std::string_view::npos)) return std::nullopt;
    const std::string_view part = text.substr(0, comma);
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), offset[i]);
    if (error != std::errc() || end != part.data() + part.size() || part.empty()) return std::nullopt;
    if (!std::isfinite(offset[i]) || std::fabs(offset[i]) > 1.0) return std::nullopt;
    if (i < 2) text.remove_prefix(comma + 1);
  }
  return offset;
}

SoundFieldModel::SoundFieldModel(const LoudspeakerModel& model, std::array<double, 3> offsetM)
    : model_(model), reference_(offsetM) {
  const LoudspeakerParameters& p = model.Parameters();
  // The drivers sit on the baffle through the reference point; a driver "right" of it lies
  // toward −y.
  woofer_ = Disc({offsetM[0], offsetM[1] - p.wooferSideM, offsetM[2] + p.wooferHeightM}, p.wooferRadiusM, 6, 16);
  tweeter_ = Disc({offsetM[0], offsetM[1] - p.tweeterSideM, offsetM[2] + p.tweeterHeightM}, p.tweeterRadiusM, 3, 12);
}

std::array<double, 3> SoundFieldModel::Microphone(double horizontalDegrees, double verticalDegrees,
                                                  double distanceM) {
  const SpeakerDirection d = LoudspeakerModel::Direction(horizontalDegrees, verticalDegrees);
  // The model's frame: x to the box's right, y up, z along its axis.
  return {distanceM * d.along, -distanceM * d.side, distanceM * d.up};
}

double SoundFieldModel::ReferenceDistance(const std::array<double, 3>& mic) const {
  const double dx = mic[0] - reference_[0], dy = mic[1] - reference_[1], dz = mic[2] - reference_[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

DriverFields SoundFieldModel::Fields(double hz, const std::array<double, 3>& mic) const {
  const LoudspeakerParameters& p = model_.Parameters();
  const double rearLoss = 1.0 - std::pow(10.0, -p.rearAttenuationDb / 20.0);
  const double shading = model_.RearShading(hz);
  const double dipole = 0.5 * rearLoss * shading;
  const double monopole = 1.0 - dipole;
  // d/k = L/2 · f²/(f² + f_s²) · c/(2πf) = L/2 · f·c / (2π(f² + f_s²)).
  const double dipoleOverK = 0.5 * rearLoss * hz * p.speedOfSoundMps /
                             (2 * std::numbers::pi * (hz * hz + p.baffleStepHz * p.baffleStepHz));
  const double k = model_.WaveNumber(hz);
  return {DriverField(woofer_, mic, k, monopole, dipole, dipoleOverK),
          DriverField(tweeter_, mic, k, monopole, dipole, dipoleOverK)};
}

Complex SoundFieldModel::Pressure(double hz, double horizontalDegrees, double verticalDegrees,
                                  double distanceM, DriverSelection drivers) const {
  const DriverFields fields = Fields(hz, Microphone(horizontalDegrees, verticalDegrees, distanceM));
  const DriverBranches branches = model_.Branches(hz);
  Complex p = 0;
  if (drivers != DriverSelection::kHigh) p += branches.woofer * fields.woofer;
  if (drivers != DriverSelection::kLow) p += branches.tweeter * fields.tweeter;
  return p;
}

}  // namespace balloon
