#include "field/SphericalWaves.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace balloon {

namespace {

using Complex = std::complex<double>;

// The angles of a set of points about an origin, for every harmonic up to an order: one
// column of (order + 1)² values per point, so a fit reads each point's harmonics in one run.
struct PointHarmonics {
  PointHarmonics(std::span<const Vec3> points, Vec3 origin, int maxOrder)
      : order(maxOrder), y(CoefficientCount(maxOrder), Eigen::Index(points.size())) {
    radius.reserve(points.size());
    for (std::size_t p = 0; p < points.size(); ++p) {
      const Vec3 d = points[p] - origin;
      const double r = d.Norm();
      if (!(r > 0)) throw std::invalid_argument("a field point lies on the expansion's origin");
      radius.push_back(r);
      const double theta = std::acos(std::clamp(d.z / r, -1.0, 1.0));
      const double phi = std::atan2(d.y, d.x);
      SphericalHarmonics(maxOrder, theta, phi, {y.col(Eigen::Index(p)).data(), std::size_t(y.rows())});
    }
  }
  int order;
  Eigen::MatrixXcd y;  // (order + 1)² × points
  std::vector<double> radius;
};

// h_n(k·r) / h_n(k·r0) for n = 0..order.
void HankelRatios(int order, double k, double r, std::span<const Complex> atReference,
                  std::span<Complex> work, std::span<Complex> out) {
  SphericalHankel2(order, k * r, work);
  for (int n = 0; n <= order; ++n) out[std::size_t(n)] = work[std::size_t(n)] / atReference[std::size_t(n)];
}

}  // namespace

double Vec3::Norm() const { return std::sqrt(x * x + y * y + z * z); }

Vec3 MicrophoneDirection(double horizontalDeg, double verticalDeg) {
  constexpr double kRad = std::numbers::pi / 180.0;
  const double h = horizontalDeg * kRad, v = verticalDeg * kRad;
  // The box turns, the microphone stays: at a positive h the microphone lies to the box's
  // right, which is −y in the box's frame.
  return {std::cos(v) * std::cos(h), -std::cos(v) * std::sin(h), std::sin(v)};
}

void SphericalHankel2(int order, double x, std::span<Complex> out) {
  const Complex wave = std::polar(1.0, -x);
  out[0] = Complex(0, 1) * wave / x;
  if (order == 0) return;
  out[1] = wave * Complex(-1.0 / x, 1.0 / (x * x));
  for (int n = 1; n < order; ++n)
    out[std::size_t(n + 1)] = double(2 * n + 1) / x * out[std::size_t(n)] - out[std::size_t(n - 1)];
}

void SphericalHarmonics(int order, double theta, double phi, std::span<Complex> out) {
  // Orthonormal associated Legendre functions by the standard stable recurrences: the
  // diagonal P̄_mm from P̄_00 = 1/√(4π), the first step off it, then three terms in n.
  const double c = std::cos(theta), s = std::sin(theta);
  double pmm = 0.5 / std::sqrt(std::numbers::pi);
  for (int m = 0; m <= order; ++m) {
    if (m > 0) pmm *= -std::sqrt((2.0 * m + 1.0) / (2.0 * m)) * s;
    const Complex turn = std::polar(1.0, m * phi);
    const double sign = (m % 2) ? -1.0 : 1.0;
    double pPrev = 0, p = pmm;
    for (int n = m; n <= order; ++n) {
      if (n == m + 1) {
        pPrev = p;
        p = std::sqrt(2.0 * m + 3.0) * c * pmm;
      } else if (n > m + 1) {
        const double a = std::sqrt((4.0 * n * n - 1.0) / (double(n) * n - double(m) * m));
        const double aPrev = std::sqrt((4.0 * (n - 1) * (n - 1) - 1.0) /
                                       (double(n - 1) * (n - 1) - double(m) * m));
        const double next = a * (c * p - pPrev / aPrev);
        pPrev = p;
        p = next;
      }
      const Complex y = p * turn;
      out[std::size_t(CoefficientIndex(n, m))] = y;
      if (m > 0) out[std::size_t(CoefficientIndex(n, -m))] = sign * std::conj(y);
    }
  }
}

std::complex<double> FieldPressure(const WaveCoefficients& c, Vec3 origin, Vec3 point) {
  const Vec3 d = point - origin;
  const double r = d.Norm();
  const std::size_t count = std::size_t(c.order + 1);
  std::vector<Complex> h(count), h0(count), y(std::size_t(CoefficientCount(c.order)));
  SphericalHankel2(c.order, c.waveNumber * r, h);
  SphericalHankel2(c.order, c.waveNumber * c.referenceRadius, h0);
  SphericalHarmonics(c.order, std::acos(std::clamp(d.z / r, -1.0, 1.0)), std::atan2(d.y, d.x), y);
  Complex sum = 0;
  for (int n = 0; n <= c.order; ++n) {
    Complex shell = 0;
    for (int m = -n; m <= n; ++m) shell += c.b[std::size_t(CoefficientIndex(n, m))] * y[std::size_t(CoefficientIndex(n, m))];
    sum += shell * (h[std::size_t(n)] / h0[std::size_t(n)]);
  }
  return sum;
}

struct SphericalWaveFitter::Work {
  Work(std::span<const Vec3> points, Vec3 origin, int maxOrder)
      : harmonics(points, origin, maxOrder),
        a(CoefficientCount(maxOrder), Eigen::Index(points.size())),
        rhs(CoefficientCount(maxOrder)),
        hankel(std::size_t(maxOrder + 1)), reference(std::size_t(maxOrder + 1)),
        ratio(std::size_t(maxOrder + 1)), measured(Eigen::Index(points.size())) {}
  PointHarmonics harmonics;
  Eigen::MatrixXcd a;      // the weighted design matrix, transposed: coefficients × points
  Eigen::MatrixXcd gram;   // its normal matrix
  Eigen::VectorXcd rhs;
  std::vector<Complex> hankel, reference, ratio;
  Eigen::VectorXcd measured;
};

SphericalWaveFitter::SphericalWaveFitter(std::span<const Vec3> points, std::span<const double> weights,
                                         Vec3 origin, int maxOrder)
    : origin_(origin), maxOrder_(maxOrder), work_(std::make_unique<Work>(points, origin, maxOrder)) {
  radius_ = work_->harmonics.radius;
  double sum = 0;
  for (double r : radius_) sum += r;
  r0_ = radius_.empty() ? 1.0 : sum / double(radius_.size());
  sqrtWeight_.resize(weights.size());
  for (std::size_t p = 0; p < weights.size(); ++p) sqrtWeight_[p] = std::sqrt(weights[p]);
}

SphericalWaveFitter::~SphericalWaveFitter() = default;

WaveFit SphericalWaveFitter::Fit(double k, int order, std::span<const Complex> pressures) {
  Work& w = *work_;
  const Eigen::Index count = CoefficientCount(order);
  const Eigen::Index points = Eigen::Index(radius_.size());
  SphericalHankel2(order, k * r0_, w.reference);
  for (Eigen::Index p = 0; p < points; ++p) {
    const std::size_t q = std::size_t(p);
    HankelRatios(order, k, radius_[q], w.reference, w.hankel, w.ratio);
    const Complex* y = w.harmonics.y.col(p).data();
    Complex* a = w.a.col(p).data();
    const double s = sqrtWeight_[q];
    // The normal equations need the conjugate of each design row: A^H A = Σ_p conj(a_p) a_pᵀ.
    for (int n = 0; n <= order; ++n) {
      const Complex radial = s * w.ratio[std::size_t(n)];
      for (int i = n * n; i < (n + 1) * (n + 1); ++i) a[i] = std::conj(y[i] * radial);
    }
    w.measured[p] = s * pressures[q];
  }
  const auto design = w.a.topRows(count);  // conj(A)ᵀ: coefficients × points
  w.gram.setZero(count, count);
  w.gram.selfadjointView<Eigen::Lower>().rankUpdate(design);
  const double ridge = 1e-9 * w.gram.diagonal().real().mean();
  w.gram.diagonal().array() += ridge;
  w.rhs.head(count).noalias() = design * w.measured;
  Eigen::LLT<Eigen::MatrixXcd, Eigen::Lower> llt(w.gram);

  WaveFit fit;
  fit.coefficients.order = order;
  fit.coefficients.waveNumber = k;
  fit.coefficients.referenceRadius = r0_;
  fit.coefficients.b.resize(std::size_t(count));
  Eigen::Map<Eigen::VectorXcd> b(fit.coefficients.b.data(), count);
  b = llt.solve(w.rhs.head(count));
  // The fitted pressures are conj(design)ᵀ b.
  const Eigen::VectorXcd fitted = design.adjoint() * b;
  const double measuredNorm = w.measured.norm();
  fit.residual = measuredNorm > 0 ? (fitted - w.measured).norm() / measuredNorm : 0.0;
  return fit;
}

struct SphericalWaveEvaluator::Work {
  Work(std::span<const Vec3> points, Vec3 origin, int maxOrder)
      : harmonics(points, origin, maxOrder), hankel(std::size_t(maxOrder + 1)),
        reference(std::size_t(maxOrder + 1)), ratio(std::size_t(maxOrder + 1)) {}
  PointHarmonics harmonics;
  std::vector<Complex> hankel, reference, ratio;
};

SphericalWaveEvaluator::SphericalWaveEvaluator(std::span<const Vec3> points, Vec3 origin, int maxOrder)
    : work_(std::make_unique<Work>(points, origin, maxOrder)) {}

SphericalWaveEvaluator::~SphericalWaveEvaluator() = default;

void SphericalWaveEvaluator::Evaluate(const WaveCoefficients& c, std::span<Complex> out) {
  Work& w = *work_;
  if (c.order > w.harmonics.order) throw std::invalid_argument("order above the evaluator's");
  SphericalHankel2(c.order, c.waveNumber * c.referenceRadius, w.reference);
  for (std::size_t p = 0; p < w.harmonics.radius.size(); ++p) {
    HankelRatios(c.order, c.waveNumber, w.harmonics.radius[p], w.reference, w.hankel, w.ratio);
    const Complex* y = w.harmonics.y.col(Eigen::Index(p)).data();
    Complex sum = 0;
    for (int n = 0; n <= c.order; ++n) {
      Complex shell = 0;
      for (int i = n * n; i < (n + 1) * (n + 1); ++i) shell += c.b[std::size_t(i)] * y[i];
      sum += shell * w.ratio[std::size_t(n)];
    }
    out[p] = sum;
  }
}

}  // namespace balloon
