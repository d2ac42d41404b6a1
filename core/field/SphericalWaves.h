#pragma once
// Outgoing spherical waves: the building blocks of a sound field outside a sphere that holds
// every source. With the station's time convention (a delay τ is e^(−jωτ), so a wave that
// leaves the source is e^(−jkr)) the outgoing radial function is the spherical Hankel
// function of the second kind, h_n(x) = j_n(x) − j·y_n(x). A field is
//
//     p(r, θ, φ) = Σ_{n ≤ N} Σ_{|m| ≤ n} b_nm · h_n(k·r) / h_n(k·r0) · Y_nm(θ, φ)
//
// with Y_nm the orthonormal complex spherical harmonics (Condon-Shortley phase; m < 0 is
// (−1)^m times the conjugate of m > 0), r0 a reference radius (the measurement's mean
// distance from the expansion's origin): b_nm is the pressure coefficient on the sphere of
// radius r0, well scaled at every order and frequency, where the Hankel coefficients
// b_nm / h_n(k·r0) would span hundreds of decades.
//
// Coordinates are the station's, fixed to the box: x toward the microphone at H = 0, V = 0,
// y to the loudspeaker's left, z up, in metres from the turntables' axis. θ is measured
// from +z, φ from +x toward +y.

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace balloon {

struct Vec3 {
  double x = 0, y = 0, z = 0;
  friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
  double Norm() const;
};

/// The unit vector toward the microphone when the turntables stand at `horizontalDeg`
/// (TT1, 0..360; a positive angle turns the box counter-clockwise seen from above, so the
/// microphone ends up to the box's right) and `verticalDeg` (TT2, +90 above the box).
Vec3 MicrophoneDirection(double horizontalDeg, double verticalDeg);

/// The number of coefficients up to order n: (n + 1)².
constexpr int CoefficientCount(int order) { return (order + 1) * (order + 1); }
/// Where b_nm sits in a coefficient vector: n² + n + m.
constexpr int CoefficientIndex(int n, int m) { return n * n + n + m; }

/// h_0(x) .. h_order(x) of the second kind into `out` (order + 1 values), x > 0, by the
/// upward recurrence from the closed forms of h_0 and h_1 (stable for the Hankel function
/// as a whole). Allocates nothing.
void SphericalHankel2(int order, double x, std::span<std::complex<double>> out);

/// Y_nm(θ, φ) for every n ≤ order, |m| ≤ n, into `out` ((order + 1)² values, at
/// CoefficientIndex). Allocates nothing.
void SphericalHarmonics(int order, double theta, double phi, std::span<std::complex<double>> out);

/// One frequency's outgoing-wave coefficients about an origin.
struct WaveCoefficients {
  int order = 0;
  double waveNumber = 0;      // k = 2πf/c, rad/m
  double referenceRadius = 1; // r0, m
  std::vector<std::complex<double>> b;  // (order + 1)² values at CoefficientIndex
};

/// The pressure the coefficients give at `point`, relative to the expansion's `origin`.
/// The point must lie outside the sources (|point − origin| > 0).
std::complex<double> FieldPressure(const WaveCoefficients& c, Vec3 origin, Vec3 point);

struct WaveFit {
  WaveCoefficients coefficients;
  /// ‖fitted − measured‖ / ‖measured‖ over the points, each weighted by the solid angle it
  /// stands for: 0 for a field the order holds exactly, toward 1 for one it cannot.
  double residual = 0;
};

/// Fits outgoing waves to complex pressures at fixed points about a fixed origin, one
/// frequency at a time. The angles of every point are computed once (they do not change
/// with frequency); each fit builds the radial factors, then solves the weighted normal
/// equations with a small Tikhonov term (1e-9 of their mean diagonal: it keeps an order the
/// points barely hold from blowing up without pulling a well-held fit off its data).
class SphericalWaveFitter {
 public:
  /// `points` (m, from the turntables' axis) and their `weights` (the solid angle each
  /// stands for, or any positive weight), `origin` of the expansion, harmonics up to
  /// `maxOrder` precomputed.
  SphericalWaveFitter(std::span<const Vec3> points, std::span<const double> weights, Vec3 origin,
                      int maxOrder);
  ~SphericalWaveFitter();
  SphericalWaveFitter(const SphericalWaveFitter&) = delete;
  SphericalWaveFitter& operator=(const SphericalWaveFitter&) = delete;

  /// The fit of `pressures` (one per point) at wave number `k` (> 0) and `order`
  /// (0 .. maxOrder). Reuses its own work arrays; allocates only the result.
  WaveFit Fit(double k, int order, std::span<const std::complex<double>> pressures);

  Vec3 Origin() const { return origin_; }
  double ReferenceRadius() const { return r0_; }
  int MaxOrder() const { return maxOrder_; }
  std::size_t Points() const { return radius_.size(); }

 private:
  struct Work;
  Vec3 origin_;
  int maxOrder_;
  double r0_ = 1;
  std::vector<double> radius_, sqrtWeight_;
  std::unique_ptr<Work> work_;
};

/// Reads fitted fields at fixed points: their angles about the origin are computed once,
/// so each frequency costs one pass over points × coefficients.
class SphericalWaveEvaluator {
 public:
  SphericalWaveEvaluator(std::span<const Vec3> points, Vec3 origin, int maxOrder);
  ~SphericalWaveEvaluator();
  SphericalWaveEvaluator(const SphericalWaveEvaluator&) = delete;
  SphericalWaveEvaluator& operator=(const SphericalWaveEvaluator&) = delete;

  /// The pressure of `c` (order <= maxOrder) at every point, into `out` (one per point).
  /// Allocates nothing.
  void Evaluate(const WaveCoefficients& c, std::span<std::complex<double>> out);

 private:
  struct Work;
  std::unique_ptr<Work> work_;
};

}  // namespace balloon
