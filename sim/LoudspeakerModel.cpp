#include "sim/LoudspeakerModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace balloon {

double PistonDirectivity(double x) {
  if (std::fabs(x) < 1e-6) return 1.0 - x * x / 8.0;
  return 2.0 * std::cyl_bessel_j(1.0, std::fabs(x)) / std::fabs(x);
}

SpeakerDirection LoudspeakerModel::Direction(double horizontalDegrees, double verticalDegrees) {
  constexpr double kDegree = std::numbers::pi / 180.0;
  const double h = horizontalDegrees * kDegree;
  const double v = verticalDegrees * kDegree;
  // The microphone's direction in the box's frame: x to the box's right, y up, z along the
  // axis. A positive h turns the box counter-clockwise seen from above: the microphone,
  // which stays, ends up to the box's right.
  SpeakerDirection d;
  d.up = std::sin(v);
  d.side = std::cos(v) * std::sin(h);
  d.along = std::cos(v) * std::cos(h);
  d.sinOffAxis = std::sqrt(std::max(0.0, 1.0 - d.along * d.along));
  return d;
}

DriverBranches LoudspeakerModel::Branches(double hz) const {
  using C = std::complex<double>;
  const C boxS(0.0, hz / p_.boxCutoffHz);
  const C box = boxS * boxS / (boxS * boxS + boxS / p_.boxQ + 1.0);

  const C s(0.0, hz / p_.crossoverHz);
  const C butterworth = 1.0 / (s * s + std::numbers::sqrt2 * s + 1.0);
  const C lowPass = butterworth * butterworth;
  const C highPass = (s * s * butterworth) * (s * s * butterworth);
  return {box * lowPass, box * highPass};
}

double LoudspeakerModel::RearShading(double hz) const {
  const double f2 = hz * hz;
  return f2 / (f2 + p_.baffleStepHz * p_.baffleStepHz);
}

double LoudspeakerModel::Baffle(double shading, const SpeakerDirection& d) const {
  // Low frequencies wrap round the box; above the baffle step the rear falls to the set
  // attenuation, with a cardioid-like blend in between.
  const double rearLoss = 1.0 - std::pow(10.0, -p_.rearAttenuationDb / 20.0);
  return 1.0 - rearLoss * shading * (1.0 - d.along) / 2.0;
}

double LoudspeakerModel::WaveNumber(double hz) const {
  return 2.0 * std::numbers::pi * hz / p_.speedOfSoundMps;
}

std::complex<double> LoudspeakerModel::Response(double hz, double horizontalDegrees,
                                                double verticalDegrees) const {
  const SpeakerDirection d = Direction(horizontalDegrees, verticalDegrees);
  const double k = WaveNumber(hz);
  const DriverBranches branches = Branches(hz);
  // A driver higher on the baffle is nearer a microphone above the axis (one further right,
  // a microphone to the right): its sound arrives earlier, a phase lead of k times the path
  // difference.
  const std::complex<double> woofer = branches.woofer *
                                      PistonDirectivity(k * p_.wooferRadiusM * d.sinOffAxis) *
                                      std::polar(1.0, k * WooferPath(d));
  const std::complex<double> tweeter = branches.tweeter *
                                       PistonDirectivity(k * p_.tweeterRadiusM * d.sinOffAxis) *
                                       std::polar(1.0, k * TweeterPath(d));
  return Baffle(RearShading(hz), d) * (woofer + tweeter);
}

}  // namespace balloon
