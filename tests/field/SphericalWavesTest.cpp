#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "analysis/BalloonGrid.h"
#include "field/SphericalWaves.h"

namespace balloon {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// The reference fields, in closed form, with the station's time convention (a delay is
// e^(−jωτ)): a monopole e^(−jkR)/R and a z-dipole, the monopole's derivative along z,
// cos θ' · (1 + 1/(jkR)) · e^(−jkR)/R, both about their own source point.
Complex Monopole(double k, Vec3 source, Vec3 x) {
  const double r = (x - source).Norm();
  return std::polar(1.0 / r, -k * r);
}
Complex DipoleZ(double k, Vec3 source, Vec3 x) {
  const Vec3 d = x - source;
  const double r = d.Norm();
  return d.z / r * (1.0 + 1.0 / Complex(0, k * r)) * std::polar(1.0 / r, -k * r);
}

struct SpherePoints {
  std::vector<Vec3> points;
  std::vector<double> weights;
};
SpherePoints GridSphere(int stepDeg, double radius) {
  SpherePoints s;
  for (const GridDirection& d : UniqueDirections(*GridForStep(stepDeg == 10 ? 1 : 0))) {
    s.points.push_back(radius * MicrophoneDirection(d.azimuthDeg, d.elevationDeg));
    s.weights.push_back(d.solidAngle);
  }
  return s;
}

TEST(SphericalWaves, HankelAndHarmonicsMatchTheStandardLibrary) {
  for (double x : {0.3, 1.0, 7.5, 40.0, 220.0}) {
    std::vector<Complex> h(36);
    SphericalHankel2(35, x, h);
    for (unsigned n = 0; n <= 35; ++n) {
      const Complex ref(double(std::sph_bessel(n, (long double)x)), -double(std::sph_neumann(n, (long double)x)));
      EXPECT_LT(std::abs(h[n] - ref), 1e-10 * std::abs(ref)) << "n " << n << " x " << x;
    }
  }
  for (double theta : {0.0, 0.3, 1.2, kPi / 2, 2.9, kPi}) {
    std::vector<Complex> y(std::size_t(CoefficientCount(35)));
    SphericalHarmonics(35, theta, 0.7, y);
    for (int n = 0; n <= 35; ++n)
      for (int m = -n; m <= n; ++m) {
        const unsigned am = unsigned(std::abs(m));
        Complex ref = std::sph_legendre(unsigned(n), am, theta) * std::polar(1.0, am * 0.7);
        if (m < 0) ref = (am % 2 ? -1.0 : 1.0) * std::conj(ref);
        EXPECT_NEAR(std::abs(y[std::size_t(CoefficientIndex(n, m))] - ref), 0, 1e-12) << n << " " << m;
      }
  }
}

// A monopole at s about the origin: e^(−jk|x−s|)/|x−s| = −4πjk Σ j_n(k|s|) h_n(kr) Y_nm(x̂) Y*_nm(ŝ),
// so b_nm = −4πjk · j_n(k|s|) · Y*_nm(ŝ) · h_n(k·r0).
TEST(SphericalWaves, MonopoleOffTheOriginGivesItsClosedFormCoefficients) {
  const Vec3 source{0.06, -0.03, 0.08};
  const double k = 2 * kPi * 2000.0 / 343.0;  // k·|s| = 3.8
  const SpherePoints sphere = GridSphere(10, 2.0);
  std::vector<Complex> p;
  for (const Vec3& x : sphere.points) p.push_back(Monopole(k, source, x));
  SphericalWaveFitter fitter(sphere.points, sphere.weights, {}, 17);
  const WaveFit fit = fitter.Fit(k, 14, p);
  EXPECT_LT(fit.residual, 1e-7);

  const double s = source.Norm();
  std::vector<Complex> ys(std::size_t(CoefficientCount(14))), h0(15);
  SphericalHarmonics(14, std::acos(source.z / s), std::atan2(source.y, source.x), ys);
  SphericalHankel2(14, k * fitter.ReferenceRadius(), h0);
  for (int n = 0; n <= 14; ++n)
    for (int m = -n; m <= n; ++m) {
      const Complex exact = -4 * kPi * Complex(0, k) * double(std::sph_bessel(unsigned(n), (long double)(k * s))) *
                            std::conj(ys[std::size_t(CoefficientIndex(n, m))]) * h0[std::size_t(n)];
      EXPECT_LT(std::abs(fit.coefficients.b[std::size_t(CoefficientIndex(n, m))] - exact), 1e-6)
          << "n " << n << " m " << m;
    }
}

struct FieldCase {
  const char* name;
  double hz;
  int order;
  Complex (*field)(double k, Vec3 x);
};

Complex TwoSources(double k, Vec3 x) {
  return Monopole(k, {0.02, 0.0, 0.07}, x) - 0.7 * Monopole(k, {0.0, 0.01, -0.06}, x);
}

// Fitted on a 10° grid at 2 m about the origin, every field must come back at 20 m, at
// 0.5 m, and on a 5° grid at 2 m, to its own closed form.
TEST(SphericalWaves, FittedFieldsExtrapolateAndResampleToTheExactField) {
  const FieldCase cases[] = {
      {"monopole", 3000, 15, [](double k, Vec3 x) { return Monopole(k, {0.05, 0.04, -0.07}, x); }},
      {"dipole", 1500, 10, [](double k, Vec3 x) { return DipoleZ(k, {-0.03, 0.02, 0.05}, x); }},
      {"two sources", 5000, 16, TwoSources},
  };
  const SpherePoints sphere = GridSphere(10, 2.0);
  for (const FieldCase& c : cases) {
    const double k = 2 * kPi * c.hz / 343.0;
    std::vector<Complex> p;
    for (const Vec3& x : sphere.points) p.push_back(c.field(k, x));
    SphericalWaveFitter fitter(sphere.points, sphere.weights, {}, 17);
    const WaveFit fit = fitter.Fit(k, c.order, p);
    EXPECT_LT(fit.residual, 1e-5) << c.name;
    for (double radius : {20.0, 0.5, 2.0}) {
      const SpherePoints target = GridSphere(radius == 2.0 ? 5 : 10, radius);
      SphericalWaveEvaluator evaluator(target.points, {}, c.order);
      std::vector<Complex> out(target.points.size());
      evaluator.Evaluate(fit.coefficients, out);
      double worst = 0, scale = 0;
      for (std::size_t i = 0; i < out.size(); ++i) {
        const Complex exact = c.field(k, target.points[i]);
        worst = std::max(worst, std::abs(out[i] - exact));
        scale = std::max(scale, std::abs(exact));
        if (i % 97 == 0) {
          EXPECT_LT(std::abs(FieldPressure(fit.coefficients, {}, target.points[i]) - exact), 1e-4 * scale);
        }
      }
      EXPECT_LT(worst, 1e-4 * scale) << c.name << " at " << radius << " m";
    }
  }
}

// The residual tells whether the order holds the field: a monopole 0.25 m off the origin
// at 5 kHz needs about k·r + 5 = 28, more than a 10° grid holds; fitted about the source
// itself it needs order 0.
TEST(SphericalWaves, ResidualIsNearZeroWhereTheOrderSufficesAndLargeWhereItCannot) {
  const Vec3 source{0.15, 0.0, 0.2};
  const double k = 2 * kPi * 5000.0 / 343.0;
  const SpherePoints sphere = GridSphere(10, 2.0);
  std::vector<Complex> p;
  for (const Vec3& x : sphere.points) p.push_back(Monopole(k, source, x));
  SphericalWaveFitter aboutAxis(sphere.points, sphere.weights, {}, 17);
  EXPECT_GT(aboutAxis.Fit(k, 17, p).residual, 0.1);
  EXPECT_GT(aboutAxis.Fit(k, 8, p).residual, 0.5);
  SphericalWaveFitter aboutSource(sphere.points, sphere.weights, source, 17);
  EXPECT_LT(aboutSource.Fit(k, 0, p).residual, 1e-8);
  EXPECT_LT(aboutSource.Fit(k, 17, p).residual, 1e-8);
}

}  // namespace
}  // namespace balloon
