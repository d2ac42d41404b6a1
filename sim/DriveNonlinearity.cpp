/*
 * Builds the drive polynomial from target harmonic percentages, reports its harmonic ratios, and
 * applies it to the loudspeaker channel of play frames.
 */
#include "sim/DriveNonlinearity.h"

#include <algorithm>
#include <cmath>

namespace balloon {

namespace {
constexpr double kFullScale = 2147483648.0;  // 2^31
}

DriveNonlinearity DriveNonlinearity::ForHarmonics(double h2Percent, double h3Percent, double amplitude) {
  // With u = a3·A²/4 the 3rd harmonic's ratio is u / (1 + 3u): solve for u, then a2.
  const double r2 = h2Percent / 100.0, r3 = h3Percent / 100.0;
  // Inverts r3 = u/(1+3u); needs r3 below 1/3. Example: 10 % gives u = 0.1/0.7 ≈ 0.143.
  const double u = r3 / (1.0 - 3.0 * r3);
  DriveNonlinearity p;
  p.a3 = 4.0 * u / (amplitude * amplitude);
  p.a2 = 2.0 * r2 * (1.0 + 3.0 * u) / amplitude;
  return p;
}

double DriveNonlinearity::SecondHarmonicRatio(double amplitude) const {
  // The denominator is the fundamental's growth: (A + 3/4·a3·A³) / A.
  return a2 * amplitude / 2.0 / (1.0 + 0.75 * a3 * amplitude * amplitude);
}

double DriveNonlinearity::ThirdHarmonicRatio(double amplitude) const {
  return a3 * amplitude * amplitude / 4.0 / (1.0 + 0.75 * a3 * amplitude * amplitude);
}

void DriveNonlinearity::ApplyToSpeakerChannel(std::span<std::int32_t> frames) const {
  if (!Active()) return;
  // Odd indices hold the right channel of the interleaved frames.
  for (std::size_t i = 1; i < frames.size(); i += 2) {
    const double bent = (*this)(frames[i] / kFullScale) * kFullScale;
    // Clamping before the cast keeps the result inside int32's range.
    frames[i] = static_cast<std::int32_t>(std::clamp(std::nearbyint(bent), -kFullScale, kFullScale - 1.0));
  }
}

}  // namespace balloon
