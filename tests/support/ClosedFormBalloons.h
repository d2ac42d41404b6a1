#pragma once
// Balloons of sources with a closed-form directivity, written straight into a matrix by
// the grid rules: step s of 5° or 10°, row v at tilt 90 − v·s, column h at h·s degrees,
// rows 0..180/s and columns 0..360/s (the 360° column is the 0° direction again). Each
// value is the pressure relative to 90 dB, as the measurement stores it.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "model/BalloonMatrix.h"
#include "model/FrequencyAxis.h"

namespace balloon::test {

constexpr double kSpeedOfSound = 343.0;

/// Writes pressure(tiltDeg, horizontalDeg, k) into every grid point of the step.
template <typename Pressure>
void FillBalloon(BalloonMatrix& matrix, GridStep angleStep, Pressure pressure) {
  const int s = angleStep == kStep10 ? 10 : 5;
  for (int v = 0; v <= 180 / s; ++v)
    for (int h = 0; h <= 360 / s; ++h)
      for (int k = 0; k < kUsedValuesPerPoint; ++k) {
        const std::complex<double> p = pressure(90 - v * s, h * s, k);
        matrix.SetValue(v, h, k, {float(p.real()), float(p.imag())});
      }
}

/// cos of the angle between the direction (tilt, horizontal) and the front; exactly 0 in
/// the baffle's plane, so 90° and 270° fall on the same side of it.
inline double CosOffAxis(double tiltDeg, double horizontalDeg) {
  constexpr double r = std::numbers::pi / 180.0;
  const double c = std::cos(tiltDeg * r) * std::cos(horizontalDeg * r);
  return std::abs(c) < 1e-12 ? 0.0 : c;
}

/// The far-field pattern of a rigid piston in an infinite baffle, 2·J1(x)/x with
/// x = ka·sin θ, radiating into the front half space only.
/// In the baffle's plane itself the field jumps from the front's value to nothing; a grid
/// point there stands for a cell half in front and half behind, so it takes half the power.
/// Behind the baffle the pressure is far below anything the station shows, but not zero:
/// an exact zero in the matrix marks a value never measured.
constexpr double kSilent = 1e-12;
inline double PistonPattern(double ka, double cosTheta) {
  if (cosTheta < 0) return kSilent;
  if (cosTheta == 0) return std::sqrt(0.5) * PistonPattern(ka, 1e-300);
  const double sinTheta = std::sqrt(std::max(0.0, 1.0 - cosTheta * cosTheta));
  const double x = ka * sinTheta;
  return x < 1e-9 ? 1.0 : 2.0 * std::cyl_bessel_j(1.0, x) / x;
}

/// A baffled piston of radius `radiusM` with `onAxisSpl` dB SPL on axis at every frequency
/// and a phase that falls with frequency (a delay), so exports carry phases of every sign.
inline void FillPistonBalloon(BalloonMatrix& matrix, GridStep angleStep, const FrequencyAxis& axis,
                              double radiusM, double onAxisSpl = 90.0) {
  const double amplitude = std::pow(10.0, (onAxisSpl - 90.0) / 20.0);
  FillBalloon(matrix, angleStep, [&](int tilt, int horizontal, int k) {
    const double f = axis[k];
    const double ka = 2 * std::numbers::pi * f / kSpeedOfSound * radiusM;
    const double phase = -2 * std::numbers::pi * f * 0.0001;  // 0.1 ms
    // The pattern changes sign in its side lobes; the sign stays in the complex value.
    return amplitude * PistonPattern(ka, CosOffAxis(tilt, horizontal)) * std::polar(1.0, phase);
  });
}

}  // namespace balloon::test
