/*
 * Fits and evaluates a field of outgoing spherical waves, p = Σ b_nm · h_n(kr)/h_n(kr0) · Y_nm(θ,
 * φ), at a fixed set of points about an origin. PointHarmonics computes each point's radius and
 * harmonics once. SphericalWaveFitter and SphericalWaveEvaluator keep those in a Work object whose
 * buffers are sized for a maximum order, so repeated calls across frequencies reuse them. Fit
 * builds the weighted design matrix, forms the lower triangle of A^H A with a tiled SIMD kernel,
 * adds a small ridge, and solves with its own Cholesky factor, falling back to Eigen's LDLT; it
 * reports a relative residual.
 */
#include "field/SphericalWaves.h"

#include "dsp/KernelChoice.h"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace balloon {

namespace {

using Complex = std::complex<double>;

// The angles of a set of points about an origin, for every harmonic up to an order: one
// column of (order + 1)² values per point, so a fit reads each point's harmonics in one run.
struct PointHarmonics {
  // Throws for a point on the origin, where no direction exists; !(r > 0) also catches a NaN
  // radius. Each point's harmonics are written straight into its column of y, which Eigen stores
  // contiguously.
  PointHarmonics(std::span<const Vec3> points, Vec3 origin, int maxOrder)
      : order(maxOrder), y(CoefficientCount(maxOrder), Eigen::Index(points.size())) {
    radius.reserve(points.size());
    for (std::size_t p = 0; p < points.size(); ++p) {
      const Vec3 d = points[p] - origin;
      const double r = d.Norm();
      if (!(r > 0)) throw std::invalid_argument("a field point lies on the expansion's origin");
      radius.push_back(r);
      // Rounding can push d.z / r just past ±1 for points on the z axis, and acos would then give
      // NaN.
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
  // atReference must hold h_n(k·r0) for the same k; at r = r0 every ratio is 1.
  SphericalHankel2(order, k * r, work);
  for (int n = 0; n <= order; ++n) out[std::size_t(n)] = work[std::size_t(n)] / atReference[std::size_t(n)];
}

// The normal matrix's lower triangle, G(i, j) = Σ_p conj(a_i(p)) · a_j(p) for j <= i, from
// the design rows split into real and imaginary parts (`stride` doubles per row, a multiple
// of 4, zero past the points). Most of a fit's time goes here: the rows are taken 128
// points at a time, so a tile of every row stays in the cache while the pairs of rows are
// formed two by two.
typedef double V4 __attribute__((vector_size(32)));
// These loads need only 8-byte alignment, so rows in vector storage, which promises no 32-byte
// alignment, can still be read four doubles at a time.
typedef double V4Unaligned __attribute__((vector_size(32), aligned(8)));
// A multiple of 4, as every stride is, so tiles step in whole four-double loads. One row's tile is
// 2 KiB across both parts; at order 10 the 121 rows take about 242 KiB.
constexpr std::size_t kGramTile = 128;

// Pairs of rows (i, i1) meet pairs (j, j1), so eight loads feed eight complex sums, each conj(x)·y
// in parts: for x = a + ib and y = e + if, real ae + bf, imaginary af − be. With an odd count the
// last pair repeats its row (i1 == i) and that product is dropped. add also drops q > r, the (i,
// i+1) entry that a diagonal block produces above the diagonal. Results are added tile after tile,
// so the target must start at zero.
#define BALLOON_GRAM_BODY                                                                        \
  for (std::size_t t0 = 0; t0 < stride; t0 += kGramTile) {                                       \
    const std::size_t t1 = std::min(stride, t0 + kGramTile);                                     \
    for (int i = 0; i < count; i += 2) {                                                         \
      const int i1 = std::min(i + 1, count - 1);                                                 \
      const double *ri0 = re + std::size_t(i) * stride, *ii0 = im + std::size_t(i) * stride;     \
      const double *ri1 = re + std::size_t(i1) * stride, *ii1 = im + std::size_t(i1) * stride;   \
      for (int j = 0; j <= i; j += 2) {                                                          \
        const int j1 = std::min(j + 1, count - 1);                                               \
        const double *rj0 = re + std::size_t(j) * stride, *ij0 = im + std::size_t(j) * stride;   \
        const double *rj1 = re + std::size_t(j1) * stride, *ij1 = im + std::size_t(j1) * stride; \
        V4 s00r = {}, s00i = {}, s01r = {}, s01i = {}, s10r = {}, s10i = {}, s11r = {}, s11i = {}; \
        for (std::size_t p = t0; p < t1; p += 4) {                                               \
          const V4 a = *reinterpret_cast<const V4Unaligned*>(ri0 + p);                           \
          const V4 b = *reinterpret_cast<const V4Unaligned*>(ii0 + p);                           \
          const V4 c = *reinterpret_cast<const V4Unaligned*>(ri1 + p);                           \
          const V4 d = *reinterpret_cast<const V4Unaligned*>(ii1 + p);                           \
          const V4 e = *reinterpret_cast<const V4Unaligned*>(rj0 + p);                           \
          const V4 f = *reinterpret_cast<const V4Unaligned*>(ij0 + p);                           \
          const V4 g = *reinterpret_cast<const V4Unaligned*>(rj1 + p);                           \
          const V4 h = *reinterpret_cast<const V4Unaligned*>(ij1 + p);                           \
          s00r += a * e + b * f;                                                                 \
          s00i += a * f - b * e;                                                                 \
          s01r += a * g + b * h;                                                                 \
          s01i += a * h - b * g;                                                                 \
          s10r += c * e + d * f;                                                                 \
          s10i += c * f - d * e;                                                                 \
          s11r += c * g + d * h;                                                                 \
          s11i += c * h - d * g;                                                                 \
        }                                                                                        \
        const auto add = [&](int r, int q, V4 sr, V4 si) {                                       \
          if (q > r) return;                                                                     \
          const std::size_t at = std::size_t(r) * std::size_t(count) + std::size_t(q);           \
          gRe[at] += (sr[0] + sr[1]) + (sr[2] + sr[3]);                                          \
          gIm[at] += (si[0] + si[1]) + (si[2] + si[3]);                                          \
        };                                                                                       \
        add(i, j, s00r, s00i);                                                                   \
        if (j1 != j) add(i, j1, s01r, s01i);                                                     \
        if (i1 != i) {                                                                           \
          add(i1, j, s10r, s10i);                                                                \
          if (j1 != j) add(i1, j1, s11r, s11i);                                                  \
        }                                                                                        \
      }                                                                                          \
    }                                                                                            \
  }

void GramLowerBaseline(const double* re, const double* im, int count, std::size_t stride, double* gRe,
                       double* gIm) {
  BALLOON_GRAM_BODY
}

#if BALLOON_HAVE_AVX2_COPY
// Products and sums are fused here (the baseline copy keeps them apart): the same sums to
// rounding.
BALLOON_TARGET_AVX2 __attribute__((optimize("fp-contract=fast"))) void GramLowerAvx2(const double* re, const double* im, int count, std::size_t stride,
                                       double* gRe, double* gIm) {
  BALLOON_GRAM_BODY
}
#endif

// Clears the whole count × count arrays, upper triangle included, because the kernel only adds.
void GramLower(const double* re, const double* im, int count, std::size_t stride, double* gRe, double* gIm) {
  std::fill(gRe, gRe + std::size_t(count) * std::size_t(count), 0.0);
  std::fill(gIm, gIm + std::size_t(count) * std::size_t(count), 0.0);
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) return GramLowerAvx2(re, im, count, stride, gRe, gIm);
#endif
  GramLowerBaseline(re, im, count, stride, gRe, gIm);
}

// The Cholesky factor of the normal matrix, left-looking: L(i, j) = (G(i, j) − Σ_{p<j}
// L(i, p)·conj(L(j, p))) / L(j, j), each sum a run along two rows of L (kept by row, real and
// imaginary parts apart, `stride` doubles a row). Returns false when the matrix is not
// positive definite. G's lower triangle is read from gRe/gIm (count × count).
#define BALLOON_CHOLESKY_BODY                                                                    \
  for (int j = 0; j < count; ++j) {                                                              \
    const double* rj = lr + std::size_t(j) * stride;                                             \
    const double* ij = li + std::size_t(j) * stride;                                             \
    const int whole = j / 4 * 4;                                                                 \
    for (int i = j; i < count; ++i) {                                                            \
      const double* ri = lr + std::size_t(i) * stride;                                           \
      const double* ii = li + std::size_t(i) * stride;                                           \
      V4 sr = {}, si = {};                                                                       \
      for (int p = 0; p < whole; p += 4) {                                                       \
        const V4 a = *reinterpret_cast<const V4Unaligned*>(ri + p);                              \
        const V4 b = *reinterpret_cast<const V4Unaligned*>(ii + p);                              \
        const V4 c = *reinterpret_cast<const V4Unaligned*>(rj + p);                              \
        const V4 d = *reinterpret_cast<const V4Unaligned*>(ij + p);                              \
        sr += a * c + b * d;                                                                     \
        si += b * c - a * d;                                                                     \
      }                                                                                          \
      double tr = (sr[0] + sr[1]) + (sr[2] + sr[3]), ti = (si[0] + si[1]) + (si[2] + si[3]);    \
      for (int p = whole; p < j; ++p) {                                                          \
        tr += ri[p] * rj[p] + ii[p] * ij[p];                                                     \
        ti += ii[p] * rj[p] - ri[p] * ij[p];                                                     \
      }                                                                                          \
      const std::size_t at = std::size_t(i) * std::size_t(count) + std::size_t(j);              \
      const double vr = gRe[at] - tr, vi = gIm[at] - ti;                                         \
      if (i == j) {                                                                              \
        if (!(vr > 0)) return false;                                                             \
        lr[std::size_t(j) * stride + std::size_t(j)] = std::sqrt(vr);                            \
        li[std::size_t(j) * stride + std::size_t(j)] = 0;                                        \
      } else {                                                                                   \
        const double diagonal = lr[std::size_t(j) * stride + std::size_t(j)];                    \
        lr[std::size_t(i) * stride + std::size_t(j)] = vr / diagonal;                            \
        li[std::size_t(i) * stride + std::size_t(j)] = vi / diagonal;                            \
      }                                                                                          \
    }                                                                                            \
  }                                                                                              \
  return true;

// Columns j go in ascending order, with rows i ≥ j, so every entry a sum reads (columns below j)
// and L(j, j) are set before use. Each run is L(i,p)·conj(L(j,p)): for a + ib and c + id, real ac
// + bd, imaginary bc − ad. Four-wide loads cover p below j rounded down to 4, and a scalar loop
// covers the rest: for j = 6, the vector loop does p = 0..3 and the scalar loop p = 4, 5. A
// diagonal that is not positive, or is NaN, returns false.
bool CholeskyBaseline(const double* gRe, const double* gIm, int count, std::size_t stride, double* lr,
                      double* li) {
  BALLOON_CHOLESKY_BODY
}

#if BALLOON_HAVE_AVX2_COPY
BALLOON_TARGET_AVX2 __attribute__((optimize("fp-contract=fast"))) bool CholeskyAvx2(
    const double* gRe, const double* gIm, int count, std::size_t stride, double* lr, double* li) {
  BALLOON_CHOLESKY_BODY
}
#endif

// On false the factor is left partly written, and Fit solves with Eigen instead.
bool Cholesky(const double* gRe, const double* gIm, int count, std::size_t stride, double* lr, double* li) {
#if BALLOON_HAVE_AVX2_COPY
  if (simd::UseAvx2()) return CholeskyAvx2(gRe, gIm, count, stride, lr, li);
#endif
  return CholeskyBaseline(gRe, gIm, count, stride, lr, li);
}

}  // namespace

double Vec3::Norm() const { return std::sqrt(x * x + y * y + z * z); }

// At 0°, 0° this gives +x; at h = 90° it gives about (0, −1, 0); at v = 90° it gives about +z for
// any h.
Vec3 MicrophoneDirection(double horizontalDeg, double verticalDeg) {
  constexpr double kRad = std::numbers::pi / 180.0;
  const double h = horizontalDeg * kRad, v = verticalDeg * kRad;
  // The box turns, the microphone stays: at a positive h the microphone lies to the box's
  // right, which is −y in the box's frame.
  return {std::cos(v) * std::cos(h), -std::cos(v) * std::sin(h), std::sin(v)};
}

// h_0 = i·e^(−ix)/x and h_1 = e^(−ix)·(−1/x + i/x²), then upward h_(n+1) = (2n + 1)/x · h_n −
// h_(n−1). out must hold order + 1 values, and x must be non-zero because every term divides by
// it.
void SphericalHankel2(int order, double x, std::span<Complex> out) {
  const Complex wave = std::polar(1.0, -x);
  out[0] = Complex(0, 1) * wave / x;
  if (order == 0) return;
  out[1] = wave * Complex(-1.0 / x, 1.0 / (x * x));
  for (int n = 1; n < order; ++n)
    out[std::size_t(n + 1)] = double(2 * n + 1) / x * out[std::size_t(n)] - out[std::size_t(n - 1)];
}

// Writes each (n, m) with n ≤ order and |m| ≤ n at CoefficientIndex(n, m); each m runs n upward
// from the diagonal, carrying pmm over from the previous m.
void SphericalHarmonics(int order, double theta, double phi, std::span<Complex> out) {
  // Orthonormal associated Legendre functions by the standard stable recurrences: the
  // diagonal P̄_mm from P̄_00 = 1/√(4π), the first step off it, then three terms in n.
  const double c = std::cos(theta), s = std::sin(theta);
  double pmm = 0.5 / std::sqrt(std::numbers::pi);
  for (int m = 0; m <= order; ++m) {
    // The minus sign gives the (−1)^m phase: for m = 1, pmm becomes about −0.3455·sinθ from
    // 0.2821.
    if (m > 0) pmm *= -std::sqrt((2.0 * m + 1.0) / (2.0 * m)) * s;
    const Complex turn = std::polar(1.0, m * phi);
    // Negative orders come from Y_(n,−m) = (−1)^m · conj(Y_nm), so only m ≥ 0 is computed.
    const double sign = (m % 2) ? -1.0 : 1.0;
    double pPrev = 0, p = pmm;
    for (int n = m; n <= order; ++n) {
      if (n == m + 1) {
        pPrev = p;
        p = std::sqrt(2.0 * m + 3.0) * c * pmm;
      } else if (n > m + 1) {
        // a_nm = √((4n² − 1)/(n² − m²)), and P̄_n = a_nm·(cosθ·P̄_(n−1) − P̄_(n−2)/a_(n−1)m); for
        // m = 0, n = 2, a ≈ 1.936 and aPrev ≈ 1.732.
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

// Sums the series at one point, allocating new buffers on every call. point must differ from
// origin and waveNumber must be non-zero, since a zero Hankel argument divides by zero.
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

// Sized once for maxOrder, so Fit must never be called with a higher order. Design rows are
// zero-padded to stride: 10 points give stride 12. Fit writes only the first 10 entries, so the
// padding stays zero and adds nothing to the Gram sums.
struct SphericalWaveFitter::Work {
  Work(std::span<const Vec3> points, Vec3 origin, int maxOrder)
      : harmonics(points, origin, maxOrder),
        stride((points.size() + 3) / 4 * 4),
        re(std::size_t(CoefficientCount(maxOrder)) * stride, 0.0),
        im(std::size_t(CoefficientCount(maxOrder)) * stride, 0.0),
        gramRe(std::size_t(CoefficientCount(maxOrder)) * std::size_t(CoefficientCount(maxOrder))),
        gramIm(gramRe.size()),
        factorStride(std::size_t(CoefficientCount(maxOrder) + 3) / 4 * 4),
        factorRe(factorStride * std::size_t(CoefficientCount(maxOrder))),
        factorIm(factorRe.size()),
        solution(std::size_t(CoefficientCount(maxOrder))),
        rhs(CoefficientCount(maxOrder)),
        hankel(std::size_t(maxOrder + 1)), reference(std::size_t(maxOrder + 1)),
        ratio(std::size_t(maxOrder + 1)), measured(Eigen::Index(points.size())),
        fittedRe(points.size()), fittedIm(points.size()) {}
  PointHarmonics harmonics;
  Eigen::MatrixXcd harmonicsByCoefficient;  // the same, points × coefficients: one column a row of A
  std::vector<Complex> radial;              // h_n(k r_p)/h_n(k r0) · √w_p, by order then point
  // The weighted design matrix A (points × coefficients), kept by coefficient: row i holds
  // A(p, i) for every point p, real and imaginary parts apart, `stride` doubles a row.
  std::size_t stride;
  std::vector<double> re, im;
  std::vector<double> gramRe, gramIm;  // A^H A, lower triangle, count × count
  std::size_t factorStride;
  std::vector<double> factorRe, factorIm;  // its Cholesky factor, by row
  std::vector<Complex> solution;
  Eigen::MatrixXcd gram;  // only when the factor fails
  Eigen::VectorXcd rhs;
  std::vector<Complex> hankel, reference, ratio;
  Eigen::VectorXcd measured;
  std::vector<double> fittedRe, fittedIm;
};

// r0_ is the mean point radius, e.g. radii 1.0 and 1.2 give 1.1, or 1 when there are no points.
// √w_p scales both A and the pressures, so the fit minimises Σ w_p·|A b − m|²; weights need one
// entry per point.
SphericalWaveFitter::SphericalWaveFitter(std::span<const Vec3> points, std::span<const double> weights,
                                         Vec3 origin, int maxOrder)
    : origin_(origin), maxOrder_(maxOrder), work_(std::make_unique<Work>(points, origin, maxOrder)) {
  radius_ = work_->harmonics.radius;
  // This is a plain transpose, not the conjugate: column i holds Y_i at every point, contiguous,
  // i.e. a row of A before the radial factor.
  work_->harmonicsByCoefficient = work_->harmonics.y.transpose();
  work_->radial.resize(std::size_t(maxOrder + 1) * radius_.size());
  double sum = 0;
  for (double r : radius_) sum += r;
  r0_ = radius_.empty() ? 1.0 : sum / double(radius_.size());
  sqrtWeight_.resize(weights.size());
  for (std::size_t p = 0; p < weights.size(); ++p) sqrtWeight_[p] = std::sqrt(weights[p]);
}

SphericalWaveFitter::~SphericalWaveFitter() = default;

// order must not exceed the constructor's maxOrder, and pressures must follow the constructor's
// point order.
WaveFit SphericalWaveFitter::Fit(double k, int order, std::span<const Complex> pressures) {
  Work& w = *work_;
  const int count = CoefficientCount(order);
  const std::size_t points = radius_.size();
  const std::size_t stride = w.stride;
  SphericalHankel2(order, k * r0_, w.reference);
  for (std::size_t p = 0; p < points; ++p) {
    HankelRatios(order, k, radius_[p], w.reference, w.hankel, w.ratio);
    const double s = sqrtWeight_[p];
    for (int n = 0; n <= order; ++n) w.radial[std::size_t(n) * points + p] = s * w.ratio[std::size_t(n)];
    w.measured[Eigen::Index(p)] = s * pressures[p];
  }
  // Row by row of A, each a run over the points.
  for (int n = 0; n <= order; ++n) {
    const Complex* radial = &w.radial[std::size_t(n) * points];
    // Shell n holds coefficients n² through (n + 1)² − 1, e.g. i = 4..8 for n = 2; each entry of A
    // is Y_i(p) times the shell's radial factor.
    for (int i = n * n; i < (n + 1) * (n + 1); ++i) {
      const Complex* y = w.harmonicsByCoefficient.col(i).data();
      double* re = &w.re[std::size_t(i) * stride];
      double* im = &w.im[std::size_t(i) * stride];
      for (std::size_t p = 0; p < points; ++p) {
        const double yr = y[p].real(), yi = y[p].imag(), rr = radial[p].real(), ri = radial[p].imag();
        re[p] = yr * rr - yi * ri;
        im[p] = yr * ri + yi * rr;
      }
    }
  }
  GramLower(w.re.data(), w.im.data(), count, stride, w.gramRe.data(), w.gramIm.data());
  double trace = 0;
  for (int i = 0; i < count; ++i) trace += w.gramRe[std::size_t(i) * std::size_t(count + 1)];
  // Lifts each eigenvalue by 1e-9 of the mean diagonal, e.g. by 1e-9 when the trace is 16 over 16
  // coefficients. A Gram diagonal is real, so only gramRe changes.
  const double ridge = 1e-9 * trace / count;
  for (int i = 0; i < count; ++i) w.gramRe[std::size_t(i) * std::size_t(count + 1)] += ridge;
  // A^H m.
  for (int i = 0; i < count; ++i) {
    const double* ar = &w.re[std::size_t(i) * stride];
    const double* ai = &w.im[std::size_t(i) * stride];
    double sr = 0, si = 0;
    for (std::size_t p = 0; p < points; ++p) {
      const Complex m = w.measured[Eigen::Index(p)];
      sr += ar[p] * m.real() + ai[p] * m.imag();
      si += ar[p] * m.imag() - ai[p] * m.real();
    }
    w.rhs[i] = Complex(sr, si);
  }

  WaveFit fit;
  fit.coefficients.order = order;
  fit.coefficients.waveNumber = k;
  fit.coefficients.referenceRadius = r0_;
  fit.coefficients.b.resize(std::size_t(count));
  Eigen::Map<Eigen::VectorXcd> b(fit.coefficients.b.data(), count);
  const std::size_t fs = w.factorStride;
  const auto factor = [&](int i, int j) {
    return Complex(w.factorRe[std::size_t(i) * fs + std::size_t(j)], w.factorIm[std::size_t(i) * fs + std::size_t(j)]);
  };
  // Solves with L's lower triangle only, reading L^H(i, j) as conj(L(j, i)); the diagonal is real,
  // so the divisions use its real part.
  if (Cholesky(w.gramRe.data(), w.gramIm.data(), count, fs, w.factorRe.data(), w.factorIm.data())) {
    // L y = A^H m, then L^H b = y.
    for (int i = 0; i < count; ++i) {
      Complex sum = w.rhs[i];
      for (int j = 0; j < i; ++j) sum -= factor(i, j) * w.solution[std::size_t(j)];
      w.solution[std::size_t(i)] = sum / factor(i, i).real();
    }
    for (int i = count - 1; i >= 0; --i) {
      Complex sum = w.solution[std::size_t(i)];
      for (int j = i + 1; j < count; ++j) sum -= std::conj(factor(j, i)) * b[j];
      b[i] = sum / factor(i, i).real();
    }
  } else {
    // Not positive definite (points that cannot tell the coefficients apart): Eigen's
    // factor with pivoting says what it can.
    w.gram.resize(count, count);
    // Rebuilds the full Hermitian matrix, ridge included, from the lower triangle. rhs is sized
    // for maxOrder, so only its first count entries are used.
    for (int i = 0; i < count; ++i)
      for (int j = 0; j <= i; ++j) {
        const std::size_t at = std::size_t(i) * std::size_t(count) + std::size_t(j);
        w.gram(i, j) = Complex(w.gramRe[at], w.gramIm[at]);
        w.gram(j, i) = std::conj(w.gram(i, j));
      }
    b = w.gram.ldlt().solve(w.rhs.head(count));
  }
  // The residual: A b against the measured pressures.
  std::fill(w.fittedRe.begin(), w.fittedRe.end(), 0.0);
  // Fitted values accumulate coefficient by coefficient in buffers reused across fits, so they are
  // zeroed first.
  std::fill(w.fittedIm.begin(), w.fittedIm.end(), 0.0);
  for (int i = 0; i < count; ++i) {
    const double* ar = &w.re[std::size_t(i) * stride];
    const double* ai = &w.im[std::size_t(i) * stride];
    const double br = b[i].real(), bi = b[i].imag();
    for (std::size_t p = 0; p < points; ++p) {
      w.fittedRe[p] += ar[p] * br - ai[p] * bi;
      w.fittedIm[p] += ar[p] * bi + ai[p] * br;
    }
  }
  // Residual = √(Σ|A b − m|² / Σ|m|²), both weighted: an error energy of 0.01 against a measured
  // energy of 4 gives 0.05, and all-zero pressures give 0.
  double wrong = 0;
  for (std::size_t p = 0; p < points; ++p)
    wrong += std::norm(Complex(w.fittedRe[p], w.fittedIm[p]) - w.measured[Eigen::Index(p)]);
  const double measuredNorm = w.measured.squaredNorm();
  fit.residual = measuredNorm > 0 ? std::sqrt(wrong / measuredNorm) : 0.0;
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

// Takes k and r0 from the coefficients, so a fit made on one set of points can be evaluated on
// this one. Throws when the order is above maxOrder; out needs one value per point.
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
