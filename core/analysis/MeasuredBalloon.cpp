/*
 * Reads a balloon's matrix through its grid, axis and band. The constructor cuts the band at half
 * the sampling rate, and NarrowBand can only shrink it further. The level, phase and measured
 * tests all read values through Value's mirror. OpenMeasuredBalloon checks the step code, the
 * From/To pair and the rate before handing a balloon out.
 */
#include "analysis/MeasuredBalloon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace balloon {

MeasuredBalloon::MeasuredBalloon(const BalloonMatrix& matrix, const BalloonGrid& grid,
                                 const FrequencyAxis& axis, double sampleRateHz)
    : matrix_(&matrix), grid_(grid), frequencies_(axis.Values()) {
  // Points are taken off the top of the band while the last one lies at or above half the rate; at
  // 48000 Hz the loop stops at the first point below 24000 Hz. The band may end empty, which
  // OpenMeasuredBalloon refuses.
  if (sampleRateHz > 0)
    while (bandEnd_ > 0 && frequencies_[std::size_t(bandEnd_ - 1)] >= 0.5 * sampleRateHz) --bandEnd_;
}

std::string MeasuredBalloon::NarrowBand(double fMinHz, double fMaxHz) {
  // Starts from the current band, so narrowing never widens it; a minimum above the maximum leaves
  // no point and fails.
  int begin = bandBegin_, end = bandEnd_;
  while (begin < end && frequencies_[std::size_t(begin)] < fMinHz) ++begin;
  while (end > begin && frequencies_[std::size_t(end - 1)] > fMaxHz) --end;
  if (begin == end) {
    char text[160];
    std::snprintf(text, sizeof text, "no measured frequency between %g and %g Hz (the balloon holds %g .. %g Hz)",
                  fMinHz, fMaxHz, double(frequencies_[std::size_t(bandBegin_)]),
                  double(frequencies_[std::size_t(std::max(bandEnd_ - 1, 0))]));
    return text;
  }
  bandBegin_ = begin;
  bandEnd_ = end;
  return {};
}

bool MeasuredBalloon::DirectionMeasured(int v, int h) const {
  for (int k = bandBegin_; k < bandEnd_; ++k)
    if (Measured(v, h, k)) return true;
  return false;
}

double MeasuredBalloon::SplDb(int v, int h, int k) const {
  const auto z = Value(v, h, k);
  if (!std::isfinite(z.real()) || !std::isfinite(z.imag()))
    return std::numeric_limits<double>::quiet_NaN();
  // A measured value's own level, without the shown level's floor, which would lift a
  // quiet level (0.41 dB at -30 dB SPL) and again at every export and import.
  const double power = double(z.real()) * z.real() + double(z.imag()) * z.imag();
  // Squares are taken in double, so a float part of 1e-25 still gives a positive power (1e-50) and
  // its own level. A magnitude of 0.01 has power 1e-4 and reads -40 + 90 = 50 dB SPL.
  if (power > 0) return 10.0 * std::log10(power) + 90.0;
  return ShownLevel(z.real(), z.imag()) + 90.0;
}

double MeasuredBalloon::PhaseDeg(int v, int h, int k) const {
  const auto z = Value(v, h, k);
  return std::atan2(double(z.imag()), double(z.real())) * kDegreesPerRadian;
}

double MeasuredBalloon::Power(int v, int h, int k) const {
  const auto z = Value(v, h, k);
  return double(z.real()) * z.real() + double(z.imag()) * z.imag() + 1e-13;
}

int MeasuredBalloon::NearestIndex(double hz) const {
  // Zero, negative and NaN frequencies give index 0.
  if (!(hz > 0)) return 0;
  const double target = std::log(hz);
  const auto above = std::lower_bound(frequencies_.begin(), frequencies_.end(), float(hz));
  if (above == frequencies_.begin()) return 0;
  // The whole axis is searched, not only the band, so the index may lie outside the band.
  if (above == frequencies_.end()) return FrequencyAxis::kPoints - 1;
  const int i = int(above - frequencies_.begin());
  const double up = std::log(double(*above)) - target;
  const double down = target - std::log(double(frequencies_[std::size_t(i - 1)]));
  // Neighbours are compared by log distance, with ties going to the lower. Between 1000 and 1250
  // Hz, 1100 Hz lies 0.095 above the lower and 0.128 below the upper, so the lower index wins.
  return up < down ? i : i - 1;
}

BalloonOpening OpenMeasuredBalloon(const BalloonMatrix& matrix, int angleStep, int fromIndex,
                                   int toIndex, double sampleRateHz) {
  const auto grid = GridForStep(angleStep);
  if (!grid)
    return {std::nullopt, "unknown grid step code " + std::to_string(angleStep) +
                              " (0 = 5 degrees, 1 = 10 degrees)"};
  FrequencyAxis axis;
  if (!axis.Compute(fromIndex, toIndex))
    return {std::nullopt, "no frequency range for the From/To selection " +
                              std::to_string(fromIndex) + "/" + std::to_string(toIndex)};
  MeasuredBalloon balloon(matrix, *grid, axis, sampleRateHz);
  if (balloon.BandEnd() == 0)
    return {std::nullopt, "the sampling rate's half lies below the whole frequency axis"};
  return {balloon, {}};
}

std::string PhaseOriginLine(const std::array<double, 3>& m) {
  char text[160];
  std::snprintf(text, sizeof text,
                "phase origin: acoustic centre at x %.1f mm, y %.1f mm, z %.1f mm from the turntables' axis",
                1000 * m[0], 1000 * m[1], 1000 * m[2]);
  return text;
}

}  // namespace balloon
