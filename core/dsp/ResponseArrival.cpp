#include "dsp/ResponseArrival.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace balloon {

namespace {

// Samples each side of the largest one that the reconstruction uses.
constexpr int kTaps = 32;
// The coarse search steps through [-1, 1] samples in this many steps per sample.
constexpr int kSteps = 32;

// The band-limited response at `offset` samples from sample p: a Hann-windowed sinc over
// kTaps samples each side (samples outside the response count as 0).
double Reconstruct(std::span<const float> x, long p, double offset) {
  double sum = 0;
  for (int k = -kTaps; k <= kTaps; ++k) {
    const long i = p + k;
    if (i < 0 || i >= static_cast<long>(x.size())) continue;
    const double t = offset - k;
    if (std::fabs(t) >= kTaps + 1) continue;
    const double sinc = t == 0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
    const double hann = 0.5 * (1 + std::cos(std::numbers::pi * t / (kTaps + 1)));
    sum += x[i] * sinc * hann;
  }
  return std::fabs(sum);
}

}  // namespace

double ResponseArrival(std::span<const float> response, std::size_t first, std::size_t last) {
  if (last > response.size()) last = response.size();
  if (first >= last) return -1;
  std::size_t peak = first;
  float best = 0;
  for (std::size_t i = first; i < last; ++i) {
    const float v = std::fabs(response[i]);
    if (v > best) {
      best = v;
      peak = i;
    }
  }
  if (best == 0) return -1;
  const long p = static_cast<long>(peak);
  // Coarse: the best of the steps within a sample each side; fine: a parabola through it
  // and its two neighbours.
  int bestStep = 0;
  double bestValue = -1;
  double values[2 * kSteps + 1];
  for (int s = -kSteps; s <= kSteps; ++s) {
    values[s + kSteps] = Reconstruct(response, p, static_cast<double>(s) / kSteps);
    if (values[s + kSteps] > bestValue) {
      bestValue = values[s + kSteps];
      bestStep = s;
    }
  }
  double offset = static_cast<double>(bestStep) / kSteps;
  if (bestStep > -kSteps && bestStep < kSteps) {
    const double a = values[bestStep + kSteps - 1], b = values[bestStep + kSteps],
                 c = values[bestStep + kSteps + 1];
    const double curvature = a - 2 * b + c;
    if (curvature < 0) offset += 0.5 * (a - c) / curvature / kSteps;
  }
  return static_cast<double>(p) + offset;
}

long ResponseOnset(std::span<const float> response, std::size_t first, double arrival, long lookback,
                   float fraction) {
  if (!(arrival >= 0) || arrival >= static_cast<double>(response.size())) return -1;
  const long peak = static_cast<long>(std::lround(std::min(arrival, static_cast<double>(response.size() - 1))));
  float largest = 0;
  for (long i = std::max(0L, peak - 1); i <= std::min<long>(peak + 1, static_cast<long>(response.size()) - 1); ++i)
    largest = std::max(largest, std::fabs(response[static_cast<std::size_t>(i)]));
  const float threshold = fraction * largest;
  const long earliest = std::max(static_cast<long>(first), peak - lookback);
  long onset = peak;
  for (long i = earliest; i < peak; ++i)
    if (std::fabs(response[static_cast<std::size_t>(i)]) >= threshold) {
      onset = i;
      break;
    }
  return onset;
}

}  // namespace balloon
