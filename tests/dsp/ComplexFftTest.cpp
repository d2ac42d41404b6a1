#include "dsp/ComplexFft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/BaselineKernels.h"

namespace balloon {
namespace {

using Complex = std::complex<double>;

// The work tables as the stores hold them, zero-filled at start.
struct FftTables {
  std::vector<std::int32_t> index = std::vector<std::int32_t>(655'360);
  std::vector<float> trig = std::vector<float>(655'360);
  bool Run(std::vector<float>& data, int sign) {
    return ComplexFft(static_cast<int>(data.size()), sign, data, index, trig);
  }
};

std::vector<float> RandomPoints(std::size_t points, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> x(2 * points);
  for (auto& v : x) v = uniform(rng);
  return x;
}

// Reference: a plain recursive radix-2 transform in double precision, independent of the
// code under test; its error (near 1e-16) is far below what is checked.
void ReferenceFft(std::vector<Complex>& a, int sign) {
  const std::size_t n = a.size();
  if (n == 1) return;
  std::vector<Complex> even(n / 2), odd(n / 2);
  for (std::size_t i = 0; i < n / 2; ++i) even[i] = a[2 * i], odd[i] = a[2 * i + 1];
  ReferenceFft(even, sign);
  ReferenceFft(odd, sign);
  for (std::size_t k = 0; k < n / 2; ++k) {
    const Complex t = std::polar(1.0, sign * 2.0 * M_PI * static_cast<double>(k) / n) * odd[k];
    a[k] = even[k] + t;
    a[k + n / 2] = even[k] - t;
  }
}

// Root-mean-square error of our forward transform relative to the reference's rms.
double ForwardError(const std::vector<float>& input, const std::vector<float>& output) {
  std::vector<Complex> ref(input.size() / 2);
  for (std::size_t i = 0; i < ref.size(); ++i) ref[i] = Complex(input[2 * i], input[2 * i + 1]);
  ReferenceFft(ref, -1);
  double err = 0, norm = 0;
  for (std::size_t k = 0; k < ref.size(); ++k) {
    err += std::norm(Complex(output[2 * k], output[2 * k + 1]) - ref[k]);
    norm += std::norm(ref[k]);
  }
  return std::sqrt(err / norm);
}

TEST(ComplexFft, ImpulseOf197GivesThatValueInEveryBin) {
  FftTables tables;
  for (std::size_t points : {4u, 8192u, 262'144u}) {
    std::vector<float> x(2 * points, 0.0f);
    x[0] = 1.97f;
    ASSERT_TRUE(tables.Run(x, -1));
    for (std::size_t k = 0; k < points; ++k) {
      ASSERT_EQ(x[2 * k], 1.97f) << points << " bin " << k;
      ASSERT_EQ(x[2 * k + 1], 0.0f) << points << " bin " << k;
    }
  }
}

// Single-precision FFTW stays near 1e-7 relative rms error at these sizes; so must we.
// Growing sizes in turn also extend the cached table piece by piece.
TEST(ComplexFft, ForwardMatchesDoublePrecisionReferenceAtEverySize) {
  FftTables tables;
  for (int log2Points = 0; log2Points <= 18; ++log2Points) {
    const std::size_t points = std::size_t{1} << log2Points;
    const auto input = RandomPoints(points, static_cast<unsigned>(log2Points));
    auto output = input;
    ASSERT_TRUE(tables.Run(output, -1));
    EXPECT_LT(ForwardError(input, output), 2.5e-7) << points << " points";
  }
}

TEST(ComplexFft, BaselineKernelsAreAsAccurate) {
  test::BaselineKernels baseline;
  FftTables tables;
  for (int log2Points : {6, 7, 13, 18}) {
    const std::size_t points = std::size_t{1} << log2Points;
    const auto input = RandomPoints(points, 11);
    auto output = input;
    ASSERT_TRUE(tables.Run(output, -1));
    EXPECT_LT(ForwardError(input, output), 2.5e-7) << points << " points";
    ASSERT_TRUE(tables.Run(output, +1));
    for (std::size_t i = 0; i < output.size(); ++i) ASSERT_NEAR(output[i], input[i], 1e-6) << i;
  }
}

// The copy for processors with AVX-512 (32 registers, sixteen floats per vector, two tiles of
// the first pass side by side) computes every butterfly as the AVX2 copy does: the same bits
// at every size, forward and inverse, with and without the zero upper half, on plain inputs
// and on inputs of widely spread magnitudes with zeros of both signs. (Where the processor
// has no AVX-512 both runs take the same copy.)
TEST(ComplexFft, SixteenAndThirtyTwoRegisterCopiesGiveTheSameBits) {
  FftTables tables;
  for (int log2Points = 0; log2Points <= 18; ++log2Points) {
    const std::size_t points = std::size_t{1} << log2Points;
    for (bool spread : {false, true}) {
      auto input = RandomPoints(points, static_cast<unsigned>(log2Points));
      if (spread) {
        for (std::size_t i = 0; i < input.size(); ++i) {
          input[i] = std::ldexp(input[i], static_cast<int>(i * 7919 % 61) - 30);
          if (i % 5 == 0) input[i] = i % 2 ? -0.0f : 0.0f;
        }
      }
      for (int sign : {-1, 1}) {
        for (bool upperZero : {false, true}) {
          SCOPED_TRACE(testing::Message() << "2^" << log2Points << " sign " << sign
                                          << (upperZero ? " upper half zero" : "")
                                          << (spread ? " spread" : ""));
          auto x = input;
          if (upperZero) std::fill(x.begin() + static_cast<long>(points), x.end(), 0.0f);
          const auto run = [&](std::vector<float>& y) {
            const int floats = static_cast<int>(y.size());
            return upperZero ? ComplexFftUpperHalfZero(floats, sign, y, tables.index, tables.trig)
                             : ComplexFft(floats, sign, y, tables.index, tables.trig);
          };
          auto wide = x, narrow = x;
          ASSERT_TRUE(run(wide));
          {
            test::SixteenRegisterKernels guard;
            ASSERT_TRUE(run(narrow));
          }
          ASSERT_EQ(std::memcmp(wide.data(), narrow.data(), wide.size() * sizeof(float)), 0);
        }
      }
    }
  }
}

TEST(ComplexFft, InverseUndoesForwardAndScalesByOneOverM) {
  FftTables tables;
  for (std::size_t points : {1u, 32u, 64u, 8192u, 262'144u}) {
    const auto input = RandomPoints(points, 7);
    auto x = input;
    ASSERT_TRUE(tables.Run(x, -1));
    ASSERT_TRUE(tables.Run(x, +1));
    double worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i) worst = std::max(worst, double{std::fabs(x[i] - input[i])});
    EXPECT_LT(worst, 1e-6) << points << " points";
  }
}

TEST(ComplexFft, NegativeSignIsForwardZeroAndPositiveAreInverse) {
  // A single bin at k = 1 of height M: the inverse is e^(+2 pi i j / M), the forward one
  // of the same input e^(-2 pi i j / M) scaled by M.
  FftTables tables;
  const std::size_t points = 128;
  for (int sign : {-5, -1, 0, 1, 3}) {
    std::vector<float> x(2 * points, 0.0f);
    x[2] = static_cast<float>(points);
    ASSERT_TRUE(tables.Run(x, sign));
    const double scale = sign < 0 ? points : 1.0;
    const double turn = sign < 0 ? -1.0 : 1.0;
    for (std::size_t j = 0; j < points; ++j) {
      const double angle = turn * 2.0 * M_PI * static_cast<double>(j) / points;
      EXPECT_NEAR(x[2 * j], scale * std::cos(angle), 1e-5 * scale) << sign << " " << j;
      EXPECT_NEAR(x[2 * j + 1], scale * std::sin(angle), 1e-5 * scale) << sign << " " << j;
    }
  }
}

TEST(ComplexFft, TableGrowsForLargerSizesAndServesSmallerOnesUnchanged) {
  FftTables tables;
  std::vector<float> large(2 * 65'536, 0.0f);
  ASSERT_TRUE(tables.Run(large, -1));
  EXPECT_EQ(tables.index[0], 65'536 / 2);
  EXPECT_EQ(tables.index[1], 1);
  const auto tableAfterLarge = tables.trig;

  const auto input = RandomPoints(8192, 3);
  auto small = input;
  ASSERT_TRUE(tables.Run(small, -1));
  EXPECT_EQ(tables.index[0], 65'536 / 2);
  EXPECT_EQ(tables.trig, tableAfterLarge);
  EXPECT_LT(ForwardError(input, small), 2.5e-7);

  std::vector<float> larger(2 * 131'072, 0.0f);
  ASSERT_TRUE(tables.Run(larger, -1));
  EXPECT_EQ(tables.index[0], 131'072 / 2);
}

TEST(ComplexFft, RefusesSizesItCannotTransformAndLeavesTheDataAlone) {
  FftTables tables;
  std::vector<float> x(2 * 524'288, 0.5f);
  EXPECT_FALSE(ComplexFft(6, -1, x, tables.index, tables.trig));          // 3 points
  EXPECT_FALSE(ComplexFft(7, -1, x, tables.index, tables.trig));          // odd count
  EXPECT_FALSE(ComplexFft(0, -1, x, tables.index, tables.trig));
  EXPECT_FALSE(ComplexFft(2 * 524'288, -1, x, tables.index, tables.trig));  // table too small
  std::vector<float> shortData(100, 0.5f);
  EXPECT_FALSE(ComplexFft(128, -1, shortData, tables.index, tables.trig));
  for (float v : x) ASSERT_EQ(v, 0.5f);
  EXPECT_EQ(tables.index[1], 0);
}

}  // namespace
}  // namespace balloon
