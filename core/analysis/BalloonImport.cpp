#include "analysis/BalloonImport.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <numbers>
#include <map>
#include <set>
#include <utility>

#include "analysis/MeasuredBalloon.h"
#include "model/FrequencyAxis.h"
#include "model/Grid.h"

namespace balloon {

namespace {

// Frequencies written with a few decimals miss the axis point they stand for by a hair:
// within this ratio a curve's end still counts as reaching the point.
constexpr double kEndTolerance = 1e-4;

// The source's phases unwrapped (no step of more than half a turn between neighbours).
std::vector<double> Unwrapped(const std::vector<double>& phase) {
  const double turn = 2 * std::numbers::pi * kDegreesPerRadian;
  std::vector<double> out(phase);
  double offset = 0;
  for (std::size_t i = 1; i < out.size(); ++i) {
    const double step = phase[i] + offset - out[i - 1];
    offset -= turn * std::round(step / turn);
    out[i] = phase[i] + offset;
  }
  return out;
}

bool OnGrid(const ImportedCurve& c, int step) {
  return c.tiltDeg % step == 0 && c.horizontalDeg % step == 0 && c.tiltDeg >= -90 && c.tiltDeg <= 90 &&
         c.horizontalDeg >= 0 && c.horizontalDeg < 360;
}

// Half a thousandth of a hertz, the rounding of the exports' frequencies, and a little.
constexpr double kSameFrequencyHz = 6e-4;

}  // namespace

void OrbitDirection(Plane plane, int angleDeg, int& tiltDeg, int& horizontalDeg) {
  if (plane == Plane::kHorizontal) {
    tiltDeg = 0;
    horizontalDeg = ((angleDeg % 360) + 360) % 360;
  } else if (angleDeg >= -90 && angleDeg <= 90) {
    tiltDeg = angleDeg;
    horizontalDeg = 0;
  } else {
    tiltDeg = angleDeg > 0 ? 180 - angleDeg : -180 - angleDeg;
    horizontalDeg = 180;
  }
}

void AxisCovering(double lowHz, double highHz, int& fromIndex, int& toIndex) {
  fromIndex = 0;
  for (int i = 0; i < 8; ++i) {
    const auto limits = FrequencyAxisLimits(i, 7);
    if (limits && limits->fMin <= lowHz * (1 + kEndTolerance)) fromIndex = i;
  }
  toIndex = 7;
  for (int i = 7; i >= 0; --i) {
    const auto limits = FrequencyAxisLimits(0, i);
    if (limits && limits->fMax >= highHz * (1 - kEndTolerance)) toIndex = i;
  }
  // A band so narrow that no pair covers it from both sides keeps a usable pair.
  if (!FrequencyAxisLimits(fromIndex, toIndex)) fromIndex = 0;
}

std::string ImportedCurveProblem(const ImportedCurve& c) {
  const auto at = [](std::size_t i, double hz) {
    char text[64];
    std::snprintf(text, sizeof text, "frequency point %zu (%g Hz)", i + 1, hz);
    return std::string(text);
  };
  for (std::size_t i = 0; i < c.hz.size(); ++i) {
    const double hz = c.hz[i];
    if (!std::isfinite(hz)) return "frequency point " + std::to_string(i + 1) + " is not a number";
    if (!(hz > 0) || hz > kHighestImportedHz) return at(i, hz) + " is not a possible frequency";
    if (i > 0 && !(hz > c.hz[i - 1])) return at(i, hz) + " does not rise above the one before";
  }
  for (std::size_t i = 0; i < c.levelDb.size() && i < c.hz.size(); ++i) {
    const double level = c.levelDb[i];
    if (std::isnan(level)) continue;  // no value there
    if (!(std::fabs(level) <= kLargestImportedDb))
      return "the level at " + at(i, c.hz[i]) + " is " + (std::isinf(level) ? "infinite" : "beyond +-500 dB");
    if (i < c.phaseDeg.size() && !std::isfinite(c.phaseDeg[i]))
      return "the phase at " + at(i, c.hz[i]) + " is not a number";
  }
  return {};
}

ImportSummary FillImportedBalloon(std::span<const ImportedCurve> curves, std::optional<GridStep> angleStep,
                                  BalloonMatrix& matrix) {
  ImportSummary summary;
  for (const ImportedCurve& c : curves) {
    if (std::string problem = ImportedCurveProblem(c); !problem.empty()) {
      summary.error = c.source + ": " + problem + "; nothing was imported";
      return summary;
    }
  }
  std::vector<const ImportedCurve*> usable;
  double low = INFINITY, high = 0;
  for (const ImportedCurve& c : curves) {
    if (c.hz.empty()) {
      summary.notes.push_back(c.source + ": no frequencies, left out");
      continue;
    }
    usable.push_back(&c);
    low = std::min(low, c.hz.front());
    high = std::max(high, c.hz.back());
  }
  if (usable.empty()) {
    summary.error = "nothing to import: no curve has any frequency";
    return summary;
  }
  int step = 10;
  if (angleStep) {
    step = Grid(*angleStep).StepDegrees();
  } else {
    for (const ImportedCurve* c : usable)
      if (!OnGrid(*c, 10)) step = 5;
  }
  summary.settings.angleStep = static_cast<int>(step == 10 ? kStep10 : kStep5);
  AxisCovering(low, high, summary.settings.fromIndex, summary.settings.toIndex);
  FrequencyAxis axis;
  axis.Compute(summary.settings.fromIndex, summary.settings.toIndex);

  const int lastRow = 180 / step, seam = 360 / step;
  std::set<std::pair<int, int>> filled;
  std::map<std::pair<int, int>, const ImportedCurve*> filledBy;
  for (const ImportedCurve* c : usable) {
    if (!OnGrid(*c, step)) {
      summary.notes.push_back(c->source + ": tilt " + std::to_string(c->tiltDeg) + ", horizontal " +
                              std::to_string(c->horizontalDeg) + " is not on the " + std::to_string(step) +
                              " degree grid, left out");
      continue;
    }
    const std::size_t n = c->hz.size();
    std::vector<double> logHz(n);
    for (std::size_t i = 0; i < n; ++i) logHz[i] = std::log(c->hz[i]);
    const std::vector<double> phase = c->phaseDeg.size() == n ? Unwrapped(c->phaseDeg) : std::vector<double>(n, 0.0);
    const int v = (90 - c->tiltDeg) / step, h = c->horizontalDeg / step;
    const std::pair<int, int> place{v, v == 0 || v == lastRow ? 0 : h};
    const auto earlier = filledBy.find(place);
    double largestDifferenceDb = 0;  // from the curve given earlier for this direction
    for (int k = 0; k < FrequencyAxis::kPoints; ++k) {
      const double f = axis[k];
      if (f < c->hz.front() * (1 - kEndTolerance) || f > c->hz.back() * (1 + kEndTolerance)) continue;
      const double x = std::log(f);
      std::size_t lo = 0, hi = 0;
      if (n > 1) {
        hi = std::clamp<std::size_t>(std::size_t(std::upper_bound(logHz.begin(), logHz.end(), x) - logHz.begin()), 1, n - 1);
        lo = hi - 1;
      }
      double t = hi == lo ? 0.0 : std::clamp((x - logHz[lo]) / (logHz[hi] - logHz[lo]), 0.0, 1.0);
      // A source point within the exports' rounding of the frequency (three decimals) is
      // this axis point itself: its neighbour does not count (it may have no value, and
      // across a phase jump even a millionth of it would move the phase).
      if (std::fabs(c->hz[lo] - f) <= kSameFrequencyHz) t = 0;
      else if (std::fabs(c->hz[hi] - f) <= kSameFrequencyHz) t = 1;
      const double level = t < 1e-9 ? c->levelDb[lo] : t > 1 - 1e-9 ? c->levelDb[hi]
                                    : c->levelDb[lo] + t * (c->levelDb[hi] - c->levelDb[lo]);
      if (!std::isfinite(level)) continue;
      const double degrees = t < 1e-9 ? phase[lo] : t > 1 - 1e-9 ? phase[hi] : phase[lo] + t * (phase[hi] - phase[lo]);
      const std::complex<double> value =
          std::polar(std::pow(10.0, (level - 90.0) / 20.0), degrees / kDegreesPerRadian);
      const std::complex<float> stored(float(value.real()), float(value.imag()));
      if (earlier != filledBy.end()) {
        const std::complex<float> before = matrix.Value(v, place.second, k);
        if (before != std::complex<float>(0, 0))
          largestDifferenceDb = std::max(largestDifferenceDb,
                                         std::fabs(20.0 * std::log10(std::abs(std::complex<double>(before))) + 90.0 - level));
      }
      if (std::isfinite(level)) summary.highestHz = std::max(summary.highestHz, f);
      // A pole is every column of its row; column 0 is the seam column again.
      if (v == 0 || v == lastRow) {
        for (int column = 0; column <= seam; ++column) matrix.SetValue(v, column, k, stored);
      } else {
        matrix.SetValue(v, h, k, stored);
        if (h == 0) matrix.SetValue(v, seam, k, stored);
      }
    }
    // Two sources for one direction (the 180 degree curves of an orbit pair, say): the
    // later one is kept, and a real disagreement is told.
    if (earlier != filledBy.end() && largestDifferenceDb > kConflictDb) {
      char text[96];
      std::snprintf(text, sizeof text, " differ by up to %.1f dB at tilt %d, horizontal %d; the second is kept",
                    largestDifferenceDb, c->tiltDeg, c->horizontalDeg);
      summary.notes.push_back(earlier->second->source + " and " + c->source + text);
    }
    filledBy[place] = c;
    filled.insert(place);
    ++summary.curvesUsed;
  }
  summary.pointsFilled = int(filled.size());
  if (summary.curvesUsed == 0) {
    summary.error = "nothing to import: no curve lies on the " + std::to_string(step) + " degree grid";
    return summary;
  }
  summary.ok = true;
  return summary;
}

}  // namespace balloon
