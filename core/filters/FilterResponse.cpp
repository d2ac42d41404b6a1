#include "filters/FilterResponse.h"

#include <array>
#include <cmath>

#include "filters/FloatNarrowing.h"

namespace balloon {

namespace {

// Every response is formed from its real and imaginary parts in the order the models
// state them, so results keep to the last bits of the tables the station was tuned with.
struct Cx {
  double re = 1.0;
  double im = 0.0;
};

constexpr Cx kUnity{1.0, 0.0};

Cx Multiply(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

// N / D evaluated as (N x conj D) / |D|^2.
Cx Divide(Cx n, Cx d) {
  const double norm = d.re * d.re + d.im * d.im;
  const Cx p = Multiply(n, {d.re, -d.im});
  return {p.re / norm, p.im / norm};
}

Cx Reciprocal(Cx d) { return Divide(kUnity, d); }

Cx Conjugate(Cx c) { return {c.re, -c.im}; }

// First-order low-pass and high-pass at x = f / fc.
Cx FirstOrderLowPass(double x) { return {1.0 / (1.0 + x * x), -x / (1.0 + x * x)}; }
Cx FirstOrderHighPass(double x) { return {x * x / (1.0 + x * x), x / (1.0 + x * x)}; }

// ---- Bessel ------------------------------------------------------------------------------

// Frequency scale of the Bessel low-pass orders 2, 3, 4 and 8 (configurations 1 to 4).
constexpr std::array<double, 4> kBesselScale = {1.35994, 1.74993, 2.13011, 3.17002};

// The low-pass Bessel polynomial of configuration 1..4 at h (already scaled).
Cx BesselLowPass(int configuration, double h) {
  const double h2 = h * h, h3 = h2 * h, h4 = h2 * h2;
  switch (configuration) {
    case 1:
      return Divide({3.0, 0.0}, {3.0 - h2, 3.0 * h});
    case 2:
      return Divide({15.0, 0.0}, {15.0 - 6.0 * h2, 15.0 * h - h3});
    case 3:
      return Divide({105.0, 0.0}, {105.0 - 45.0 * h2 + h4, 105.0 * h - 10.0 * h3});
    default: {
      const double h5 = h4 * h, h6 = h4 * h2, h7 = h6 * h, h8 = h4 * h4;
      const double r = 2027025.0 - 945945.0 * h2 + 51975.0 * h4 - 630.0 * h6 + h8;
      const double i = 2027025.0 * h - 270270.0 * h3 + 6930.0 * h5 - 36.0 * h7;
      return Divide({2027025.0, 0.0}, {r, i});
    }
  }
}

Cx Bessel(int configuration, double x, double u) {
  if (configuration == 0) return FirstOrderLowPass(x);
  if (configuration >= 1 && configuration <= 4)
    return BesselLowPass(configuration, kBesselScale[configuration - 1] * x);
  if (configuration == 5) return {1.0 / (1.0 + u * u), u / (1.0 + u * u)};
  if (configuration >= 6 && configuration <= 9)
    return Conjugate(BesselLowPass(configuration - 5, kBesselScale[configuration - 6] * u));
  return kUnity;
}

// ---- Butterworth -------------------------------------------------------------------------

// The fifth-, sixth- and seventh-order polynomials at h, as products of quadratic factors
// multiplied out in the order the high orders were tuned with.
Cx ButterworthP5(double h) {
  const double l = 1.0 - h * h;
  return Multiply(Multiply({l, 0.618 * h}, {1.0, h}), {l, 1.618 * h});
}

Cx ButterworthP6(double h) {
  const double l = 1.0 - h * h;
  const Cx first{l * l - 0.518 * 1.414 * h * h, l * h * (1.414 + 0.518)};
  return Multiply(first, {l, 1.932 * h});
}

Cx ButterworthP7(double h) {
  const double l = 1.0 - h * h;
  const Cx first = Multiply({1.0, h}, {l, 0.445 * h});
  const Cx second{l * l - 1.247 * 1.802 * h * h, l * h * (1.802 + 1.247)};
  return Multiply(first, second);
}

Cx Butterworth(int configuration, double x, double u) {
  const double x2 = x * x, x3 = x2 * x;
  const double y = x2;
  switch (configuration) {
    case 0:
      return FirstOrderLowPass(x);
    case 1: {
      const double m = (1.0 - x2) * (1.0 - x2) + 2.0 * x2;
      return {(1.0 - x2) / m, -1.414 * x / m};
    }
    case 2:
      return Reciprocal({1.0 - 2.0 * x2, 2.0 * x - x3});
    case 3:
    case 8: {
      const double r = 1.0 - 3.4145 * y + y * y;
      const double t = r * r + 6.8429 * y * (1.0 - y) * (1.0 - y);
      if (configuration == 3) return {r / t, -2.6134 * x * (1.0 - y) / t};
      return {y * y * r / t, -2.6134 * x * y * y * (1.0 - y) / t};
    }
    case 4:
    case 9: {
      const double y2 = y * y, y3 = y2 * y, y4 = y2 * y2;
      const double r = 1.0 - 13.137 * y + 25.688 * y2 - 13.137 * y3 + y4;
      const double t = 5.126 - 21.846 * y + 21.846 * y2 - 5.126 * y3;
      const double v = r * r + y * t * t;
      if (configuration == 4) return {r / v, -x * t / v};
      return {y4 * r / v, -x * y4 * t / v};
    }
    case 5:
      return FirstOrderHighPass(x);
    case 6: {
      const double m = (1.0 - x2) * (1.0 - x2) + 2.0 * x2;
      return {-x2 * (1.0 - x2) / m, 1.414 * x3 / m};
    }
    case 7: {
      const double a = 1.0 - 2.0 * x2, b = 2.0 * x - x3;
      const double t = a * a + b * b;
      return {-x2 * x2 * (2.0 - x2) / t, -x3 * (1.0 - 2.0 * x2) / t};
    }
    // The high-pass orders 5 to 7 are the low-pass prototypes at u, phase included.
    case 10:
      return Reciprocal(ButterworthP5(u));
    case 11:
      return Reciprocal(ButterworthP6(u));
    case 12:
      return Reciprocal(ButterworthP7(u));
    case 13:
      return Reciprocal(ButterworthP5(x));
    case 14:
      return Reciprocal(ButterworthP6(x));
    case 15:
      return Reciprocal(ButterworthP7(x));
    default:
      return kUnity;
  }
}

// ---- Linkwitz ----------------------------------------------------------------------------

// The Butterworth configuration a Linkwitz configuration squares; -1 where there is none.
constexpr std::array<int, kFilterConfigurationCount> kLinkwitzSquares = {
    -1, 0, -1, 1, 3, -1, 5, -1, 6, 8, -1, -1, -1, -1, -1, -1};

Cx Linkwitz(int configuration, double x, double u) {
  const int butterworth = kLinkwitzSquares[static_cast<std::size_t>(configuration)];
  if (butterworth < 0) return kUnity;
  const Cx half = Butterworth(butterworth, x, u);
  const double a = NarrowToFloat(half.re), b = NarrowToFloat(half.im);
  return {a * a - b * b, 2.0 * a * b};
}

// ---- Q-parametric and shelving -----------------------------------------------------------

Cx QParametric(double x, float q, double gainDb) {
  // Q is the float the operator typed: a typed 0.001 is at the limit, not above it.
  if (q <= 0.001f) return kUnity;
  const double g = std::pow(10.0, 0.025 * gainDb);
  const double qPrime = gainDb >= 0.0 ? q / g : q * g;
  const double a = NarrowToFloat(g / qPrime);
  const double b = NarrowToFloat(1.0 / (g * qPrime));
  const double l = 1.0 - x * x;
  return Divide({l, a * x}, {l, b * x});
}

Cx Shelving(int type, double x, double u, double gainDb) {
  const double g = NarrowToFloat(std::pow(10.0, 0.025 * gainDb));
  const double k = (type == kShelvingMinus6 || type == kShelvingPlus6) ? 1.0 : 0.0;
  const double s = NarrowToFloat(std::sqrt(g) * std::sqrt((g + 1.0 / g) * k + 2.0));
  const bool rising = type == kShelvingMinus6 || type == kShelvingMinus12;
  const double z = rising ? x : u;
  const double z2 = z * z;
  const double dRe = g - z2, dIm = s * z;
  const double norm = dRe * dRe + dIm * dIm;
  const double re = g * ((g - z2) * (1.0 - g * z2) + s * s * z2) / norm;
  const double im = g * s * z * ((g - z2) - (1.0 - g * z2)) / norm;
  return {re, rising ? im : -im};
}

// ---- Variable slope ----------------------------------------------------------------------

Cx VariableSlope(int type, int row, double x, double slope) {
  const bool lowPass = type == kLowPassVariableSlope;
  const Cx base = lowPass ? FirstOrderLowPass(x) : FirstOrderHighPass(x);
  const double m1 = NarrowToFloat(std::sqrt(base.re * base.re + base.im * base.im));
  const double phi1 = NarrowToFloat(-std::atan2(-base.im, base.re));
  const auto fractionalPower = [&] {
    const double p = slope / 6.0;
    const double m = std::pow(m1, p);
    return Cx{m * std::cos(phi1 * p), m * std::sin(phi1 * p)};
  };
  // The slope is the float the operator typed, so its limits are compared as floats: a
  // typed 0.01 is inside them.
  const float typed = static_cast<float>(slope);
  if (row != 0) return (typed >= 0.01f && typed <= 6.0f) ? fractionalPower() : kUnity;
  if (typed <= 6.0f) return fractionalPower();

  // Row 0 above 6 dB/oct: a steeper magnitude with a phase that grows with the slope.
  const double kappa = slope / 6.0;
  const double p = std::pow(x, 2.0 * kappa);
  // |a + jb| of a = 1/(P+1), b = -x^k/(P+1) (low-pass) or a = P/(P+1), b = x^k/(P+1)
  // (high-pass), written so that a P beyond the double range gives 0 or 1, not NaN.
  const double m = lowPass ? 1.0 / std::sqrt(1.0 + p) : 1.0 / std::sqrt(1.0 + 1.0 / p);
  const double phi = lowPass ? -std::atan(std::pow(x, 4.0 / 3.0)) : std::atan(std::pow(x, -4.0 / 3.0));
  return {m * std::cos(phi * kappa), m * std::sin(phi * kappa)};
}

}  // namespace

std::complex<float> FilterSectionResponse(double f, int type, int configuration, double cutOff,
                                          int row, const FilterSections& sections) {
  if (type < 0 || type >= kFilterTypeCount || configuration < 0 ||
      configuration >= kFilterConfigurationCount || row < 0 || row >= kFilterRows)
    return {1.0f, 0.0f};
  const FilterSection& own = sections[static_cast<std::size_t>(row)];
  const double x = f / cutOff;
  const double u = cutOff / f;
  Cx h = kUnity;
  switch (type) {
    case kBessel:
      h = Bessel(configuration, x, u);
      break;
    case kButterworth:
      h = Butterworth(configuration, x, u);
      break;
    case kLinkwitz:
      h = Linkwitz(configuration, x, u);
      break;
    case kQParametric:
      h = QParametric(x, own.q, own.gainSlope);
      break;
    case kShelvingMinus6:
    case kShelvingMinus12:
    case kShelvingPlus6:
    case kShelvingPlus12:
      h = Shelving(type, x, u, own.gainSlope);
      break;
    case kLowPassVariableSlope:
    case kHighPassVariableSlope:
      h = VariableSlope(type, row, x, own.gainSlope);
      break;
    default:  // By-Pass
      break;
  }
  return {NarrowToFloat(h.re), NarrowToFloat(h.im)};
}

std::complex<double> ComputeChainResponse(double f, const FilterSections& sections) {
  std::complex<double> chain{1.0, 0.0};
  for (int row = 0; row < kFilterRows; ++row) {
    const FilterSection& s = sections[static_cast<std::size_t>(row)];
    const std::complex<float> h =
        FilterSectionResponse(f, s.type, s.configuration, s.cutOff, row, sections);
    // Multiplied out as written: the library's complex product goes through a routine
    // that rescues infinite parts, which the chain neither needs nor should pay for.
    const double re = chain.real() * h.real() - chain.imag() * h.imag();
    const double im = chain.real() * h.imag() + chain.imag() * h.real();
    chain = {re, im};
  }
  return chain;
}

}  // namespace balloon
