#include "field/BalloonField.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace balloon {

namespace {

using Complex = std::complex<double>;

double WaveNumber(double hz, double c) { return 2 * std::numbers::pi * hz / c; }

// A fit that leaves more than this of the pressure unexplained is tried again at the
// highest order the grid holds.
constexpr double kRaiseOrderResidual = 0.01;

// Solves the small symmetric system (4 × 4) of the centre's least squares by elimination.
bool Solve4(double a[4][4], double b[4], double x[4]) {
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (std::fabs(a[pivot][c]) < 1e-300) return false;
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (int r = c + 1; r < 4; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int j = c; j < 4; ++j) a[r][j] -= f * a[c][j];
      b[r] -= f * b[c];
    }
  }
  for (int c = 3; c >= 0; --c) {
    double s = b[c];
    for (int j = c + 1; j < 4; ++j) s -= a[c][j] * x[j];
    x[c] = s / a[c][c];
  }
  return true;
}

std::vector<Complex> PressuresAt(const MeasuredBalloon& balloon, const std::vector<GridDirection>& dirs,
                                 int k) {
  std::vector<Complex> p(dirs.size());
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    const auto z = balloon.Value(dirs[i].v, dirs[i].h, k);
    p[i] = {z.real(), z.imag()};
  }
  return p;
}

// The sum of the relative residuals at the test frequencies, for one origin.
double OriginCost(const GridPoints& points, Vec3 origin, int order,
                  const std::vector<std::pair<double, std::vector<Complex>>>& tests) {
  SphericalWaveFitter fitter(points.points, points.weights, origin, order);
  double cost = 0;
  for (const auto& [k, p] : tests) cost += fitter.Fit(k, order, p).residual;
  return cost;
}

}  // namespace

// The field at `distanceM` on a grid, times `scale`, its phase moved on by the air between
// the distances.
void WriteScaledFieldBalloon(const BalloonFieldExpansion& field, double distanceM, double scale,
                             int stepDeg, BalloonMatrix& out);

int GridOrder(int stepDeg) { return stepDeg >= 10 ? 17 : 35; }

GridPoints MeasuredGridPoints(const MeasuredBalloon& balloon, double distanceM) {
  // The sequence finishes a balloon by copying its first row into the last: a bottom pole
  // that holds exactly the top pole's values was never measured, and would put the top's
  // sound at the bottom.
  const int last = balloon.Grid().lastRow;
  bool bottomCopied = true;
  for (int k = balloon.BandBegin(); k < balloon.BandEnd() && bottomCopied; ++k)
    bottomCopied = balloon.Value(0, 0, k) == balloon.Value(last, 0, k);
  GridPoints g;
  for (const GridDirection& d : UniqueDirections(balloon.Grid())) {
    if (!balloon.DirectionMeasured(d.v, d.h)) continue;
    if (d.v == last && bottomCopied) continue;
    g.directions.push_back(d);
    g.points.push_back(distanceM * MicrophoneDirection(d.azimuthDeg, d.elevationDeg));
    g.weights.push_back(d.solidAngle);
  }
  return g;
}

std::optional<Vec3> EstimateAcousticCentre(const MeasuredBalloon& balloon, const FieldSettings& settings) {
  const GridPoints g = MeasuredGridPoints(balloon, settings.measuredDistanceM);
  const auto& f = balloon.Frequencies();
  int lo = balloon.BandBegin(), hi = balloon.BandEnd() - 1;
  while (lo < hi && f[std::size_t(lo)] < 300.0f) ++lo;
  while (hi > lo && f[std::size_t(hi)] > 5000.0f) --hi;
  if (g.directions.size() < 8 || hi - lo < 2) return std::nullopt;

  // The reference: the direction loudest over the band. Each direction's group delay is
  // taken relative to it, so the delay all directions share (the air to the axis, the
  // timing reference) drops out and no phase wraps between neighbouring axis points.
  std::size_t ref = 0;
  double loudest = -1;
  for (std::size_t i = 0; i < g.directions.size(); ++i) {
    double e = 0;
    for (int k = lo; k <= hi; ++k) e += std::norm(balloon.Value(g.directions[i].v, g.directions[i].h, k));
    if (e > loudest) loudest = e, ref = i;
  }
  // path_i = a − u_i·o, weighted by each direction's solid angle and how much it says.
  double a[4][4] = {}, b[4] = {};
  for (std::size_t i = 0; i < g.directions.size(); ++i) {
    double pathSum = 0, weightSum = 0;
    for (int k = lo; k < hi; ++k) {
      const auto m0 = balloon.Value(g.directions[i].v, g.directions[i].h, k);
      const auto m1 = balloon.Value(g.directions[i].v, g.directions[i].h, k + 1);
      const auto r0 = balloon.Value(g.directions[ref].v, g.directions[ref].h, k);
      const auto r1 = balloon.Value(g.directions[ref].v, g.directions[ref].h, k + 1);
      const Complex turn = Complex(m1) * std::conj(Complex(m0)) * std::conj(Complex(r1)) * Complex(r0);
      const double weight = std::abs(turn);
      if (!(weight > 0)) continue;
      const double dk = WaveNumber(f[std::size_t(k + 1)] - f[std::size_t(k)], settings.speedOfSoundMps);
      pathSum += weight * (-std::arg(turn) / dk);
      weightSum += weight;
    }
    if (!(weightSum > 0)) continue;
    const double path = pathSum / weightSum;
    const Vec3 u = (1.0 / settings.measuredDistanceM) * g.points[i];
    const double row[4] = {1.0, -u.x, -u.y, -u.z};
    const double w = g.weights[i] * weightSum;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) a[r][c] += w * row[r] * row[c];
      b[r] += w * row[r] * path;
    }
  }
  double x[4] = {};
  if (!Solve4(a, b, x)) return std::nullopt;
  const Vec3 centre{x[1], x[2], x[3]};
  // A centre outside the measurement sphere's inner half is noise, not a loudspeaker.
  if (!(centre.Norm() < 0.5 * settings.measuredDistanceM)) return std::nullopt;
  return centre;
}

void ReferPhaseToOrigin(const MeasuredBalloon& balloon, Vec3 origin, const FieldSettings& settings,
                        BalloonMatrix& out) {
  const BalloonGrid& grid = balloon.Grid();
  const auto& f = balloon.Frequencies();
  const double r = settings.measuredDistanceM;
  // The station's values turn as exp(−jkr) with the path r: the path from the origin,
  // longer than r by `extra`, is given back by exp(+jk·extra).
  for (int v = 0; v <= grid.lastRow; ++v) {
    for (int h = 0; h <= grid.seamColumn; ++h) {
      const Vec3 microphone = r * MicrophoneDirection(grid.AngleOfColumn(h), grid.TiltOfRow(v));
      const double extra = (microphone - origin).Norm() - r;
      for (int k = balloon.BandBegin(); k < balloon.BandEnd(); ++k) {
        const Complex z(out.Value(v, h, k));
        if (z == Complex{}) continue;  // never measured: stays so
        const Complex turned = z * std::polar(1.0, WaveNumber(f[std::size_t(k)], settings.speedOfSoundMps) * extra);
        out.SetValue(v, h, k, {float(turned.real()), float(turned.imag())});
      }
    }
  }
}

BalloonFieldExpansion ExpandBalloon(const MeasuredBalloon& balloon, const FieldSettings& settings) {
  BalloonFieldExpansion e;
  e.measuredDistanceM = settings.measuredDistanceM;
  e.speedOfSoundMps = settings.speedOfSoundMps;
  e.stepDeg = balloon.Grid().stepDeg;
  e.gridOrder = settings.maxOrder > 0 ? settings.maxOrder : GridOrder(e.stepDeg);
  e.bandBegin = balloon.BandBegin();

  const GridPoints g = MeasuredGridPoints(balloon, settings.measuredDistanceM);
  if (g.points.size() < 16) throw std::invalid_argument("too few measured directions for a sound field");
  const auto& f = balloon.Frequencies();
  const double c = settings.speedOfSoundMps;

  // The 10° directions: every grid holds them.
  GridPoints coarse;
  std::vector<std::size_t> coarseIndex;
  for (std::size_t i = 0; i < g.directions.size(); ++i) {
    const GridDirection& d = g.directions[i];
    if (int(d.elevationDeg) % 10 != 0 || int(d.azimuthDeg) % 10 != 0) continue;
    coarse.directions.push_back(d);
    coarse.points.push_back(g.points[i]);
    coarse.weights.push_back(g.weights[i]);
    coarseIndex.push_back(i);
  }

  if (settings.origin) {
    e.origin = *settings.origin;
  } else {
    // Refine the acoustic centre on the 10° directions (every grid holds them) at two
    // frequencies where the field needs a high share of what a 10° grid holds: the origin
    // that leaves the least residual at a fixed order is the one that needs the lowest.
    constexpr int kTestOrder = 10;
    std::vector<std::pair<double, std::vector<Complex>>> tests;
    const double topK = kTestOrder / 0.12;  // about 5.5 kHz
    for (double share : {1.0, 0.6}) {
      const double hz = std::min(topK * share * c / (2 * std::numbers::pi),
                                 double(f[std::size_t(balloon.BandEnd() - 1)]));
      const int k = balloon.NearestIndex(hz);
      if (!balloon.InBand(k)) continue;
      tests.push_back({WaveNumber(f[std::size_t(k)], c), PressuresAt(balloon, coarse.directions, k)});
    }
    Vec3 best = EstimateAcousticCentre(balloon, settings).value_or(Vec3{});
    if (!tests.empty()) {
      double bestCost = OriginCost(coarse, best, kTestOrder, tests);
      for (double step : {0.04, 0.02, 0.01, 0.005}) {
        for (bool moved = true; moved;) {
          moved = false;
          for (int axis = 0; axis < 6; ++axis) {
            Vec3 trial = best;
            const double s = axis % 2 ? -step : step;
            (axis / 2 == 0 ? trial.x : axis / 2 == 1 ? trial.y : trial.z) += s;
            if (trial.Norm() > 0.5 * settings.measuredDistanceM) continue;
            const double cost = OriginCost(coarse, trial, kTestOrder, tests);
            // A move must pay: where every origin fits alike (a small source, low
            // frequencies) the centre stays where the group delay put it.
            if (cost < 0.98 * bestCost) bestCost = cost, best = trial, moved = true;
          }
        }
      }
    }
    e.origin = best;
  }

  SphericalWaveFitter fitter(g.points, g.weights, e.origin, e.gridOrder);
  // A finer grid fits the orders a 10° grid holds on the 10° directions alone (a quarter of
  // the points, a sixteenth of the work at each order) and judges the fit on all of them.
  constexpr int kCoarseOrder = 17;
  const bool useCoarse = coarse.points.size() * 2 < g.points.size() && coarse.points.size() >= 16 &&
                         e.gridOrder > kCoarseOrder;
  std::unique_ptr<SphericalWaveFitter> coarseFitter;
  std::unique_ptr<SphericalWaveEvaluator> everywhere;
  if (useCoarse) {
    coarseFitter = std::make_unique<SphericalWaveFitter>(coarse.points, coarse.weights, e.origin, kCoarseOrder);
    everywhere = std::make_unique<SphericalWaveEvaluator>(g.points, e.origin, kCoarseOrder);
  }
  std::vector<Complex> p(g.points.size()), coarseP(coarse.points.size()), fitted(g.points.size());
  const auto fitAt = [&](double kw, int order) {
    if (!useCoarse || order > kCoarseOrder) return fitter.Fit(kw, order, p);
    for (std::size_t i = 0; i < coarseIndex.size(); ++i) coarseP[i] = p[coarseIndex[i]];
    WaveFit fit = coarseFitter->Fit(kw, order, coarseP);
    everywhere->Evaluate(fit.coefficients, fitted);
    double wrong = 0, all = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
      wrong += g.weights[i] * std::norm(fitted[i] - p[i]);
      all += g.weights[i] * std::norm(p[i]);
    }
    fit.residual = all > 0 ? std::sqrt(wrong / all) : 0.0;
    return fit;
  };
  for (int k = balloon.BandBegin(); k < balloon.BandEnd(); ++k) {
    for (std::size_t i = 0; i < g.directions.size(); ++i) {
      const auto z = balloon.Value(g.directions[i].v, g.directions[i].h, k);
      p[i] = {z.real(), z.imag()};
    }
    const double hz = f[std::size_t(k)];
    const double kw = WaveNumber(hz, c);
    const int start = std::clamp(int(std::ceil(kw * settings.sourceRadiusM)) + 3, 1, e.gridOrder);
    WaveFit fit = fitAt(kw, start);
    if (fit.residual > kRaiseOrderResidual && start < e.gridOrder) {
      WaveFit higher = fitAt(kw, e.gridOrder);
      if (higher.residual < fit.residual) fit = std::move(higher);
    }
    FrequencyField field;
    field.hz = hz;
    field.residual = fit.residual;
    field.held = fit.residual <= settings.heldResidual;
    field.coefficients = std::move(fit.coefficients);
    e.fields.push_back(std::move(field));
  }
  return e;
}

double BalloonFieldExpansion::UnheldAboveHz() const {
  std::size_t i = fields.size();
  while (i > 0 && !fields[i - 1].held) --i;
  return i == fields.size() ? 0.0 : fields[i].hz;
}

std::string BalloonFieldExpansion::UnheldBandText() const {
  int unheld = 0;
  double worst = 0, lowest = 0, highest = 0;
  for (const FrequencyField& f : fields) {
    if (f.held) continue;
    if (unheld++ == 0) lowest = f.hz;
    highest = f.hz;
    worst = std::max(worst, f.residual);
  }
  if (unheld == 0) return "held everywhere";
  const auto hzText = [](double hz) {
    char b[32];
    if (hz >= 1000) std::snprintf(b, sizeof b, "%.3g kHz", hz / 1000);
    else std::snprintf(b, sizeof b, "%.3g Hz", hz);
    return std::string(b);
  };
  char text[200];
  std::snprintf(text, sizeof text, "not held: %s .. %s (%d of %zu frequencies; residual up to %.2f)",
                hzText(lowest).c_str(), hzText(highest).c_str(), unheld, fields.size(), worst);
  std::string out = text;
  const double above = UnheldAboveHz();
  if (above > 0) out += ", none held above " + hzText(above);
  return out;
}

void WriteFieldBalloon(const BalloonFieldExpansion& field, double distanceM, int stepDeg,
                       BalloonMatrix& out) {
  WriteScaledFieldBalloon(field, distanceM, 1.0, stepDeg, out);
}

void WriteFarFieldBalloon(const BalloonFieldExpansion& field, int stepDeg, BalloonMatrix& out) {
  constexpr double kFar = 1000.0;
  WriteScaledFieldBalloon(field, kFar, kFar / field.measuredDistanceM, stepDeg, out);
}

void WriteScaledFieldBalloon(const BalloonFieldExpansion& field, double distanceM, double scale,
                             int stepDeg, BalloonMatrix& out) {
  const BalloonGrid grid = *GridForStep(stepDeg == 10 ? 1 : 0);
  std::vector<Vec3> points;
  std::vector<std::pair<int, int>> places;
  for (int v = 0; v <= grid.lastRow; ++v)
    for (int h = 0; h <= grid.seamColumn; ++h) {
      points.push_back(distanceM * MicrophoneDirection(grid.AngleOfColumn(h), grid.TiltOfRow(v)));
      places.push_back({v, h});
    }
  int order = 0;
  for (const FrequencyField& f : field.fields) order = std::max(order, f.coefficients.order);
  SphericalWaveEvaluator evaluator(points, field.origin, order);
  std::vector<Complex> values(points.size());
  const double extraPath = distanceM - field.measuredDistanceM;
  for (std::size_t i = 0; i < field.fields.size(); ++i) {
    const FrequencyField& f = field.fields[i];
    const int k = field.bandBegin + int(i);
    if (!f.held) {
      for (const auto& [v, h] : places) out.SetValue(v, h, k, {0.0f, 0.0f});
      continue;
    }
    evaluator.Evaluate(f.coefficients, values);
    const Complex shift = std::polar(scale, f.coefficients.waveNumber * extraPath);
    for (std::size_t p = 0; p < places.size(); ++p) {
      const Complex z = values[p] * shift;
      out.SetValue(places[p].first, places[p].second, k, {float(z.real()), float(z.imag())});
    }
  }
}

}  // namespace balloon
