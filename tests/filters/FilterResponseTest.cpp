// Filter section responses against closed forms evaluated in long double.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>

#include "filters/FilterResponse.h"

namespace balloon {
namespace {

using Cl = std::complex<long double>;
// The imaginary unit. With x = f/fc, j·x is the normalised s on the frequency axis.
const Cl j{0.0L, 1.0L};

// Bessel polynomials of order 3 and 8, and the Butterworth order 3 polynomial, at s.
Cl Bessel3(Cl s) { return s * s * s + 6.0L * s * s + 15.0L * s + 15.0L; }
// Sums c[k]·s^k with the coefficients listed from the constant term up. The constant 2027025
// reappears as the numerator, which gives unit gain at DC.
Cl Bessel8(Cl s) {
  const long double c[] = {2027025, 2027025, 945945, 270270, 51975, 6930, 630, 36, 1};
  Cl sum = 0, power = 1;
  for (long double k : c) {
    sum += k * power;
    power *= s;
  }
  return sum;
}
// Third-order Butterworth denominator: a real pole times a quadratic with middle coefficient 1.
Cl Butterworth3(Cl s) { return (s + 1.0L) * (s * s + s + 1.0L); }

// The high orders as the station's quadratic factors, l = 1 - h^2.
Cl P5(long double h) {
  // Each factor l + d·h·j is s² + d·s + 1 at s = jh. The dampings d are rounded to three decimals,
  // for example 0.618, 1 and 1.618 for the fifth order.
  const long double l = 1 - h * h;
  return (l + 0.618L * h * j) * (1.0L + h * j) * (l + 1.618L * h * j);
}
Cl P6(long double h) {
  const long double l = 1 - h * h;
  return (l + 0.518L * h * j) * (l + 1.414L * h * j) * (l + 1.932L * h * j);
}
Cl P7(long double h) {
  const long double l = 1 - h * h;
  return (1.0L + h * j) * (l + 0.445L * h * j) * (l + 1.247L * h * j) * (l + 1.802L * h * j);
}

// g (1 - g z^2 + jSz) / (g - z^2 + jSz): a second-order shelf from gain 1 to g^2.
Cl Shelf(long double z, long double gainDb, bool firstOrderShape) {
  // g = 10^(dB/40), so g² = 10^(dB/20) is the shelf's full amplitude. For example, 12 dB gives g ≈
  // 1.995 and g² ≈ 3.98.
  const long double g = std::pow(10.0L, 0.025L * gainDb);
  // The slope term is sqrt(g)·sqrt(2) for the 12 dB shape and sqrt(g)·sqrt(g + 1/g + 2) for the 6
  // dB shape.
  const long double s = std::sqrt(g) * std::sqrt((g + 1 / g) * (firstOrderShape ? 1 : 0) + 2);
  return g * (1 - g * z * z + s * z * j) / (g - z * z + s * z * j);
}

// One checked section: the type, the configuration, the row whose q and gain slope are set, x =
// f/fc, and the expected response as a function of x.
struct Case {
  std::string name;
  int type, configuration, row;
  double x;  // f / fc
  float q, gainSlope;
  std::function<Cl(long double x)> expected;
};

// Unit response, expected where a section is by-passed or undefined, or where its parameters are
// out of range.
const Cl kOne{1, 0};

TEST(FilterSectionResponse, MatchesClosedForms) {
  // High-pass cases are the low-pass prototype at fc/f, conjugated where needed. Values at fc are
  // worked by hand, for example Butterworth LP6 at x = 1 is 1/(1+j) = 0.5 − 0.5j.
  const Case cases[] = {
      {"Bessel LP6 at fc", kBessel, 0, 1, 1.0, 0, 0, [](auto x) { return 1.0L / (1.0L + x * j); }},
      {"Bessel LP18", kBessel, 2, 1, 0.7, 0, 0,
       [](auto x) { return 15.0L / Bessel3(1.74993L * x * j); }},
      {"Bessel LP48", kBessel, 4, 1, 0.5, 0, 0,
       [](auto x) { return 2027025.0L / Bessel8(3.17002L * x * j); }},
      {"Bessel HP6", kBessel, 5, 1, 2.0, 0, 0, [](auto x) { return x * j / (1.0L + x * j); }},
      {"Bessel HP18 mirrors LP18", kBessel, 7, 1, 2.0, 0, 0,
       [](auto x) { return std::conj(15.0L / Bessel3(1.74993L / x * j)); }},
      {"Bessel HP42 undefined", kBessel, 12, 1, 0.5, 0, 0, [](auto) { return kOne; }},
      {"Bessel LP42 undefined", kBessel, 15, 1, 2.0, 0, 0, [](auto) { return kOne; }},
      {"Butterworth LP6 -3 dB", kButterworth, 0, 0, 1.0, 0, 0,
       [](auto) { return Cl{0.5L, -0.5L}; }},
      {"Butterworth HP6 -3 dB", kButterworth, 5, 0, 1.0, 0, 0,
       [](auto) { return Cl{0.5L, 0.5L}; }},
      {"Butterworth LP12 at fc", kButterworth, 1, 0, 1.0, 0, 0,
       [](auto) { return Cl{0, -0.707L}; }},
      {"Butterworth LP12 below fc", kButterworth, 1, 0, 0.3, 0, 0,
       [](auto x) { return (1 - x * x - 1.414L * x * j) / ((1 - x * x) * (1 - x * x) + 2 * x * x); }},
      {"Butterworth HP12 at fc", kButterworth, 6, 0, 1.0, 0, 0, [](auto) { return Cl{0, 0.707L}; }},
      {"Butterworth LP18", kButterworth, 2, 0, 2.0, 0, 0,
       [](auto x) { return 1.0L / Butterworth3(x * j); }},
      {"Butterworth HP18", kButterworth, 7, 0, 2.0, 0, 0,
       [](auto x) { return std::pow(x * j, 3) / Butterworth3(x * j); }},
      {"Butterworth LP24 at fc", kButterworth, 3, 0, 1.0, 0, 0,
       [](auto) { return Cl{1 / (2 - 3.4145L), 0}; }},
      {"Butterworth HP24 at fc", kButterworth, 8, 0, 1.0, 0, 0,
       [](auto) { return Cl{1 / (2 - 3.4145L), 0}; }},
      {"Butterworth LP48 at fc", kButterworth, 4, 0, 1.0, 0, 0,
       [](auto) { return Cl{1 / (2 - 2 * 13.137L + 25.688L), 0}; }},
      {"Butterworth HP48 at fc", kButterworth, 9, 0, 1.0, 0, 0,
       [](auto) { return Cl{1 / (2 - 2 * 13.137L + 25.688L), 0}; }},
      {"Butterworth LP30", kButterworth, 13, 0, 0.6, 0, 0, [](auto x) { return 1.0L / P5(x); }},
      {"Butterworth LP36", kButterworth, 14, 0, 0.6, 0, 0, [](auto x) { return 1.0L / P6(x); }},
      {"Butterworth LP42", kButterworth, 15, 0, 1.3, 0, 0, [](auto x) { return 1.0L / P7(x); }},
      {"Butterworth HP30 is the prototype at fc/f", kButterworth, 10, 0, 2.0, 0, 0,
       [](auto x) { return 1.0L / P5(1 / x); }},
      {"Butterworth HP36", kButterworth, 11, 0, 2.0, 0, 0, [](auto x) { return 1.0L / P6(1 / x); }},
      {"Butterworth HP42", kButterworth, 12, 0, 0.8, 0, 0, [](auto x) { return 1.0L / P7(1 / x); }},
      {"Linkwitz LP12 squares LP6", kLinkwitz, 1, 0, 1.7, 0, 0,
       [](auto x) { return std::pow(1.0L / (1.0L + x * j), 2); }},
      {"Linkwitz LP24 at fc", kLinkwitz, 3, 0, 1.0, 0, 0,
       [](auto) { return Cl{-0.707L * 0.707L, 0}; }},
      {"Linkwitz HP12 at fc", kLinkwitz, 6, 0, 1.0, 0, 0, [](auto) { return Cl{0, 0.5L}; }},
      {"Linkwitz HP36 undefined", kLinkwitz, 11, 0, 1.0, 0, 0, [](auto) { return kOne; }},
      {"Q-Parametric +6 dB at fc", kQParametric, 2, 2, 1.0, 2.0f, 6.0f,
       [](auto) { return Cl{std::pow(10.0L, 6 / 20.0L), 0}; }},
      {"Q-Parametric -6 dB at fc", kQParametric, 2, 2, 1.0, 2.0f, -6.0f,
       [](auto) { return Cl{std::pow(10.0L, -6 / 20.0L), 0}; }},
      {"Q-Parametric Q 0.001 is flat", kQParametric, 0, 3, 1.0, 0.001f, 12.0f,
       [](auto) { return kOne; }},
      {"Q-Parametric negative Q is flat", kQParametric, 0, 3, 1.0, -4.0f, 12.0f,
       [](auto) { return kOne; }},
      {"Q-Parametric off centre", kQParametric, 0, 4, 1.5, 3.0f, 9.0f,
       [](auto x) {
         // With qp = Q/g, the peak is the ratio of two quadratics whose damping terms are g/qp and
         // 1/(g·qp). At x = 1 this ratio is g² = 10^(9/20), the full gain.
         const long double g = std::pow(10.0L, 0.025L * 9), qp = 3 / g;
         return (1 - x * x + g / qp * x * j) / (1 - x * x + 1 / (g * qp) * x * j);
       }},
      {"Shelving-12dB well above fc", kShelvingMinus12, 0, 1, 100.0, 0, 12.0f,
       [](auto x) { return Shelf(x, 12, false); }},
      {"Shelving-12dB well below fc", kShelvingMinus12, 0, 1, 0.01, 0, 12.0f,
       [](auto x) { return Shelf(x, 12, false); }},
      {"Shelving+12dB well above fc", kShelvingPlus12, 0, 1, 100.0, 0, 12.0f,
       [](auto x) { return std::conj(Shelf(1 / x, 12, false)); }},
      {"Shelving+12dB well below fc", kShelvingPlus12, 0, 1, 0.01, 0, 12.0f,
       [](auto x) { return std::conj(Shelf(1 / x, 12, false)); }},
      {"Shelving-6dB at fc", kShelvingMinus6, 0, 2, 1.0, 0, -8.0f,
       [](auto x) { return Shelf(x, -8, true); }},
      {"Shelving+6dB near fc", kShelvingPlus6, 0, 2, 0.7, 0, 5.0f,
       [](auto x) { return std::conj(Shelf(1 / x, 5, true)); }},
      {"By-Pass", kByPass, 3, 1, 1.0, 0, 0, [](auto) { return kOne; }},
      {"LP variable slope 3 dB/oct", kLowPassVariableSlope, 0, 1, 1.0, 0, 3.0f,
       [](auto x) { return std::pow(1.0L / (1.0L + x * j), 0.5L); }},
      {"HP variable slope 4.5 dB/oct", kHighPassVariableSlope, 0, 2, 0.5, 0, 4.5f,
       [](auto x) { return std::pow(x * j / (1.0L + x * j), 0.75L); }},
      {"Row 1 variable slope 8 dB/oct is flat", kLowPassVariableSlope, 0, 1, 2.0, 0, 8.0f,
       [](auto) { return kOne; }},
      {"Row 1 variable slope below 0.01 is flat", kLowPassVariableSlope, 0, 1, 2.0, 0, 0.005f,
       [](auto) { return kOne; }},
      {"Row 0 variable slope has no lower limit", kLowPassVariableSlope, 0, 0, 2.0, 0, -6.0f,
       [](auto x) { return 1.0L + x * j; }},
      {"Row 0 LP variable slope 12 dB/oct", kLowPassVariableSlope, 0, 0, 2.0, 0, 12.0f,
       [](auto x) {
         // Row 0's 12 dB/oct low-pass is expected as magnitude 1/sqrt(1 + x^4) and phase
         // -2·atan(x^(4/3)). The 9 dB/oct high-pass below uses the same shape with exponent 3 and
         // factor 1.5.
         return std::polar(1 / std::sqrt(1 + std::pow(x, 4)), -std::atan(std::pow(x, 4 / 3.0L)) * 2);
       }},
      {"Row 0 HP variable slope 9 dB/oct", kHighPassVariableSlope, 0, 0, 0.5, 0, 9.0f,
       [](auto x) {
         const long double p = std::pow(x, 3);
         return std::polar(std::sqrt(p / (1 + p)), std::atan(std::pow(x, -4 / 3.0L)) * 1.5L);
       }},
      {"Unknown type", 11, 0, 0, 0.5, 0, 0, [](auto) { return kOne; }},
      {"Negative type", -1, 0, 0, 0.5, 0, 0, [](auto) { return kOne; }},
      {"Unknown configuration", kButterworth, 16, 0, 0.5, 0, 0, [](auto) { return kOne; }},
  };
  // Each case starts from the default sections and sets only its own row's q and gain slope.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterSections sections = DefaultFilterSections();
    sections[static_cast<std::size_t>(c.row)].q = c.q;
    sections[static_cast<std::size_t>(c.row)].gainSlope = c.gainSlope;
    const double fc = 1000.0;
    const std::complex<float> got =
        FilterSectionResponse(c.x * fc, c.type, c.configuration, fc, c.row, sections);
    const Cl want = c.expected(static_cast<long double>(c.x));
    // The error is the complex distance, allowed 3e-6 relative to the expected value plus 1e-9
    // absolute for values near zero.
    const long double error = std::abs(Cl(got.real(), got.imag()) - want);
    EXPECT_LE(error, 3e-6L * std::abs(want) + 1e-9L)
        << "got (" << got.real() << ", " << got.imag() << ") want (" << static_cast<double>(want.real())
        << ", " << static_cast<double>(want.imag()) << ")";
  }
}

TEST(FilterSectionResponse, HighOrdersFallAtTheirSlopeFarFromCutOff) {
  // A decade into the stop band an order-n Butterworth section is down by 20 n dB.
  const FilterSections sections = DefaultFilterSections();
  // Pairs each configuration with its order, one decade into the stop band: x = 10 for low-passes
  // and 0.1 for high-passes.
  const struct {
    int configuration, order;
    double x;
  } cases[] = {{3, 4, 10}, {4, 8, 10}, {8, 4, 0.1}, {9, 8, 0.1}, {13, 5, 10},
               {14, 6, 10}, {15, 7, 10}, {10, 5, 0.1}, {11, 6, 0.1}, {12, 7, 0.1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configuration);
    const auto h = FilterSectionResponse(c.x * 100.0, kButterworth, c.configuration, 100.0, 0, sections);
    // For example, configuration 4, of order 8, at x = 10 must read -160 dB within 0.05 dB.
    EXPECT_NEAR(20.0 * std::log10(std::abs(std::complex<double>(h))), -20.0 * c.order, 0.05);
  }
}

TEST(FilterSectionResponse, SteepRowZeroSlopesStayFinite) {
  FilterSections sections = DefaultFilterSections();
  sections[0].gainSlope = 1200.0f;  // x^(2 x 200) leaves the double range
  // Both variable-slope types must stay finite and at most unity from 1 Hz to 100 kHz with a 30 Hz
  // cut-off.
  for (int type : {kLowPassVariableSlope, kHighPassVariableSlope}) {
    for (double f : {1.0, 30.0, 100000.0}) {
      const auto h = FilterSectionResponse(f, type, 0, 30.0, 0, sections);
      EXPECT_TRUE(std::isfinite(h.real()) && std::isfinite(h.imag())) << type << " at " << f;
      EXPECT_LE(std::abs(h), 1.0f);
    }
  }
}

TEST(ComputeChainResponse, MultipliesEveryRowWithItsOwnSettings) {
  FilterSections sections;
  // Two peaks at 1 kHz give +6 and -3 dB, the by-passed rows ignore their extreme gains, and row 4
  // gives 1/(1+j). The product is therefore 10^(3/20)/(1+j).
  sections[0] = {kQParametric, 0, 1000.0f, 2.0f, 6.0f};
  sections[1] = {kQParametric, 0, 1000.0f, 1.0f, -3.0f};
  sections[2] = {kByPass, 0, 1000.0f, 1.0f, 40.0f};
  sections[3] = {kByPass, 0, 1.0f, 0.5f, -20.0f};
  sections[4] = {kButterworth, kLowPass6, 1000.0f, 0.0f, 0.0f};
  const std::complex<double> got = ComputeChainResponse(1000.0, sections);
  const Cl want = std::pow(10.0L, 3 / 20.0L) / (1.0L + j);
  EXPECT_NEAR(got.real(), static_cast<double>(want.real()), 1e-5);
  EXPECT_NEAR(got.imag(), static_cast<double>(want.imag()), 1e-5);
}

}  // namespace
}  // namespace balloon
