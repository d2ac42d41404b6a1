#include "dsp/MatchedFilter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/TextNumber.h"
#include "dsp/Float8.h"
#include "model/FrequencyAxis.h"

// The phase integral works on a grid that continues the frequency axis' progression 160
// points above To and puts axis point j at working index 79 + j. The integral is
// unchanged by such a constant frequency ratio, so the phase found at working index
// 79 + j belongs to axis point j. Below the low anchor the magnitude is replaced by its
// asymptote (Slope x 6 dB per octave), above the high anchor it is held flat, and the
// integral is closed by straight-line tails on both sides.
//
// 6.284 stands for 2 pi, 3.142 for pi and 8.686 for the dB per neper throughout; the
// stored curves were made with them.

namespace balloon {

namespace {

constexpr int kGrid = kMatchedFilterGridPoints;
constexpr int kOffset = kMatchedFilterAxisOffset;
constexpr float kTwoPi = 6.284f;
constexpr float kPi = 3.142f;
constexpr float kDbPerNeper = 8.686f;
constexpr float kHalfOverDbPerNeper = 0.0575639f;  // 0.5 / 8.686

struct Grid {
  std::array<float, kGrid> frequency;  // w
  std::array<float, kGrid> omega;      // 6.284 w
};

// First working index whose frequency exceeds v, less one; 0 when that is index 0, the
// last index when none does (also for a v that is not a number).
int AnchorIndex(const Grid& grid, double v) {
  for (int k = 0; k < kGrid; ++k)
    if (grid.frequency[static_cast<std::size_t>(k)] > v) return k == 0 ? 0 : k - 1;
  return kGrid - 1;
}

double Clamped(double v, const AxisLimits& limits) {
  if (1.02 * limits.fMin > v) v = 1.02 * limits.fMin;
  if (0.98 * limits.fMax < v) v = 0.98 * limits.fMax;
  return v;
}

bool BuildGrid(const MlsSettings& settings, Grid& grid, MatchedFilterAnchors& anchors) {
  const auto limits = FrequencyAxisLimits(settings.fromIndex, settings.toIndex);
  if (!limits) return false;
  anchors.pointsPerDecade = static_cast<float>(limits->PointsPerDecade());
  for (int k = 0; k < kGrid; ++k) {
    const double f = limits->fMin * std::pow(10.0, (k + 1) / static_cast<double>(anchors.pointsPerDecade));
    grid.frequency[static_cast<std::size_t>(k)] = static_cast<float>(f);
    grid.omega[static_cast<std::size_t>(k)] = static_cast<float>(kTwoPi * static_cast<double>(static_cast<float>(f)));
  }
  // Octaves from From to To, the last one counted in proportion.
  double d = limits->fMin;
  int whole = 0;
  while (2 * d <= limits->fMax) ++whole, d *= 2;
  const double octaves = whole + (limits->fMax - d) / d;
  anchors.pointsPerOctave = static_cast<float>(750.0 / octaves);
  anchors.slopePerPoint =
      static_cast<float>(LeadingNumber(settings.slopeText) * 6.0 / anchors.pointsPerOctave);
  anchors.low = AnchorIndex(grid, Clamped(LeadingNumber(settings.f3dbText) / 2, *limits));
  anchors.high = AnchorIndex(grid, Clamped(limits->fMax, *limits));
  return true;
}

float Term(float omega, float m, float omegaJ2, float mJ) { return (m - mJ) / (omega * omega - omegaJ2); }

using simd::Float8;

// The trapezoid sums of the gain-phase integral for the eight working points j0 .. j0 + 7,
// one per lane. Each lane adds its 909 terms in order, exactly as one point at a time
// would; the two terms next to a lane's own (singular) point are done one by one.
BALLOON_INLINE void PhaseSums(const Grid& grid, const std::array<float, kGrid>& m, int j0, float* sums) {
  const auto& w = grid.frequency;
  const auto& om = grid.omega;
  Float8 mJ, omegaJ2;
  for (int l = 0; l < 8; ++l) {
    const std::size_t j = static_cast<std::size_t>(j0 + l);
    mJ[l] = m[j];
    omegaJ2[l] = om[j] * om[j];
  }
  // A plain expression rather than a capturing lambda: the sanitizer build misreads the
  // lambda's captures once it is forced inline.
#define BALLOON_PHASE_TERM(k) \
  ((simd::Splat8(m[(k)]) - mJ) / (simd::Splat8(om[(k)] * om[(k)]) - omegaJ2))
  const Float8 half = simd::Splat8(kHalfOverDbPerNeper);
  Float8 sum = simd::Splat8(0.0f);
  Float8 lower = BALLOON_PHASE_TERM(0);
  for (int k = 0; k < kGrid - 1; ++k) {
    const std::size_t uk = static_cast<std::size_t>(k);
    const Float8 upper = BALLOON_PHASE_TERM(uk + 1);
    Float8 z = simd::Splat8(om[uk + 1] - om[uk]) * (upper + lower);
    if (k >= j0 - 1 && k <= j0 + 7) {
      for (int l = 0; l < 8; ++l) {
        const int j = j0 + l;
        if (k == j) {
          // The singular point is the lower end: move it up a little.
          const float omegaShifted = om[uk] + 0.12f * (w[uk + 1] - w[uk]);
          const float mShifted = m[uk] + 0.02f * (m[uk + 1] - m[uk]);
          z[l] = (om[uk + 1] - omegaShifted) * (upper[l] + Term(omegaShifted, mShifted, omegaJ2[l], mJ[l]));
        } else if (k == j - 1) {
          // The singular point is the upper end: move it past the singularity.
          const float omegaShifted = om[uk + 1] + 0.12f * (w[uk + 1] - w[uk]);
          const float mShifted = m[uk + 1] + 0.02f * (m[uk + 1] - m[uk]);
          z[l] = (omegaShifted - om[uk]) * (Term(omegaShifted, mShifted, omegaJ2[l], mJ[l]) + lower[l]);
        }
      }
    }
    sum += z * half;
    lower = upper;
  }
#undef BALLOON_PHASE_TERM
  simd::Store8(sums, sum);
}

void PhaseSumsBaseline(const Grid& grid, const std::array<float, kGrid>& m, int j0, float* sums) {
  PhaseSums(grid, m, j0, sums);
}

#if BALLOON_HAVE_AVX2_COPY
BALLOON_TARGET_AVX2 void PhaseSumsAvx2(const Grid& grid, const std::array<float, kGrid>& m, int j0,
                                       float* sums) {
  PhaseSums(grid, m, j0, sums);
}
#endif

}  // namespace

void ComputeMatchedFilterMagnitude(std::span<const float> frequencies, const MlsSettings& settings,
                                   std::span<LevelPhase> magnitude) {
  const double fc = LeadingNumber(settings.f3dbText);
  const double q = LeadingNumber(settings.qText);
  const double slope = LeadingNumber(settings.slopeText);
  const std::size_t count = std::min({frequencies.size(), magnitude.size(), std::size_t{750}});
  for (std::size_t j = 0; j < count; ++j) {
    // |u^2 / (1 - u^2 + j u/Q)|^2 with u = (f/Fc)^(S/2): a second-order high-pass in u.
    const double u = std::pow(frequencies[j] / fc, slope / 2);
    const double a = u / q, r = 1 - u * u, d = r * r + a * a;
    const double re = -(u * u * r) / d, im = (u * u * a) / d;
    magnitude[j].level = static_cast<float>(10 * std::log10(re * re + im * im + 1e-10));
  }
}

std::optional<MatchedFilterAnchors> FindMatchedFilterAnchors(const MlsSettings& settings) {
  Grid grid;
  MatchedFilterAnchors anchors;
  if (!BuildGrid(settings, grid, anchors)) return std::nullopt;
  return anchors;
}

bool ComputeMatchedFilterResponse(const MlsSettings& settings, std::span<const LevelPhase> magnitude,
                                  std::span<LevelPhase> responseCurve) {
  if (magnitude.size() < 750 || responseCurve.size() < 750) return false;
  Grid grid;
  MatchedFilterAnchors anchors;
  if (!BuildGrid(settings, grid, anchors)) return false;
  const float slope = static_cast<float>(LeadingNumber(settings.slopeText));
  const auto& w = grid.frequency;
  const auto& om = grid.omega;

  std::array<float, kGrid> m{};
  for (int j = 0; j < 750; ++j) m[static_cast<std::size_t>(kOffset + j)] = magnitude[static_cast<std::size_t>(j)].level;
  // Below the low anchor: the asymptote. When the anchor lies below the first axis point
  // the asymptote starts from that point, so every working position is written anew on
  // every call.
  const int low = std::min(std::max(anchors.low, kOffset - 1), kGrid - 2);
  for (int k = low; k >= 0; --k)
    m[static_cast<std::size_t>(k)] = m[static_cast<std::size_t>(k + 1)] - anchors.slopePerPoint;
  for (int k = std::max(anchors.high, 1); k < kGrid; ++k)
    m[static_cast<std::size_t>(k)] = m[static_cast<std::size_t>(k - 1)];

  // Tail lines through the first and the last 45 points, in nepers against ln omega.
  std::array<float, kGrid> np{};
  for (std::size_t k = 0; k < kGrid; ++k) np[k] = m[k] / kDbPerNeper;
  const float ln0 = std::log(om[0]), ln44 = std::log(om[44]);
  const float ln865 = std::log(om[865]), ln909 = std::log(om[909]);
  const float aLow = (np[0] * ln44 - np[44] * ln0) / (ln44 - ln0);
  const float cLow = (ln0 - 1) * slope + aLow;
  const float kLow = 2 * om[0] / kPi;
  const float aHigh = (np[865] * ln909 - np[909] * ln865) / (ln909 - ln865);
  const float cHigh = aHigh;
  const float kHigh = 2 / (om[909] * kPi);

  auto* phaseSums = &PhaseSumsBaseline;
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) phaseSums = &PhaseSumsAvx2;
#endif
  // Working points 79 .. 828, eight at a time; the last group's extra lanes (up to 831)
  // lie inside the grid and are not used.
  for (int j0 = kOffset; j0 < kOffset + 750; j0 += 8) {
    float sums[8];
    phaseSums(grid, m, j0, sums);
    for (int j = j0; j < std::min(j0 + 8, kOffset + 750); ++j) {
      const std::size_t uj = static_cast<std::size_t>(j);
      const float omegaJ = om[uj], mJ = m[uj], sum = sums[j - j0];
      const float phiLow = -(kLow / omegaJ) * (cLow - np[uj]);
      const float phiHigh = kHigh * omegaJ * (cHigh - np[uj]);
      const float phase = phiLow + 4 * w[uj] * sum + phiHigh;  // 4 f stands for 2 omega / pi
      const float gain = static_cast<float>(std::pow(10.0, 0.05 * static_cast<double>(mJ)));
      auto& out = responseCurve[static_cast<std::size_t>(j - kOffset)];
      out.level = gain * std::cos(phase);
      out.phase = gain * std::sin(phase);
    }
  }
  return true;
}

}  // namespace balloon
