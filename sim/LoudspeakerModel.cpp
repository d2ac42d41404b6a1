#include "sim/LoudspeakerModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace balloon {

double PistonDirectivity(double x) {
  if (std::fabs(x) < 1e-6) return 1.0 - x * x / 8.0;
  return 2.0 * std::cyl_bessel_j(1.0, std::fabs(x)) / std::fabs(x);
}

std::complex<double> LoudspeakerModel::Response(double hz, double horizontalDegrees,
                                                double verticalDegrees) const {
  using C = std::complex<double>;
  constexpr double kDegree = std::numbers::pi / 180.0;
  const double h = horizontalDegrees * kDegree;
  const double v = verticalDegrees * kDegree;
  // The microphone's direction in the box's frame: x to the side, y up, z along the axis.
  const double up = std::sin(v);
  const double along = std::cos(v) * std::cos(h);
  const double sinOffAxis = std::sqrt(std::max(0.0, 1.0 - along * along));
  const double k = 2.0 * std::numbers::pi * hz / p_.speedOfSoundMps;

  const C boxS(0.0, hz / p_.boxCutoffHz);
  const C box = boxS * boxS / (boxS * boxS + boxS / p_.boxQ + 1.0);

  const C s(0.0, hz / p_.crossoverHz);
  const C butterworth = 1.0 / (s * s + std::numbers::sqrt2 * s + 1.0);
  const C lowPass = butterworth * butterworth;
  const C highPass = (s * s * butterworth) * (s * s * butterworth);

  // A driver higher on the baffle is nearer a microphone above the axis: its sound arrives
  // earlier, a phase lead of k times the path difference.
  const C woofer = lowPass * PistonDirectivity(k * p_.wooferRadiusM * sinOffAxis) *
                   std::polar(1.0, k * p_.wooferHeightM * up);
  const C tweeter = highPass * PistonDirectivity(k * p_.tweeterRadiusM * sinOffAxis) *
                    std::polar(1.0, k * p_.tweeterHeightM * up);

  // Low frequencies wrap round the box; above the baffle step the rear falls to the set
  // attenuation, with a cardioid-like blend in between.
  const double f2 = hz * hz;
  const double shading = f2 / (f2 + p_.baffleStepHz * p_.baffleStepHz);
  const double rearLoss = 1.0 - std::pow(10.0, -p_.rearAttenuationDb / 20.0);
  const double baffle = 1.0 - rearLoss * shading * (1.0 - along) / 2.0;

  return box * baffle * (woofer + tweeter);
}

}  // namespace balloon
