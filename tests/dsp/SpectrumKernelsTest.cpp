/*
 * Checks that each spectrum kernel matches a scalar reference loop to the last bit, first on the
 * default path and then with a test::BaselineKernels guard alive. Values supplies seeded inputs
 * spanning exponents -40 to 40 with special values planted among them, and SameBits compares raw
 * bytes. For each length the kernels run in sequence over shared buffers, so some expectations
 * carry over from the step before.
 */
#include "dsp/SpectrumKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "dsp/BaselineKernels.h"

namespace balloon {
namespace {

// Values of every size the spectra hold, with signed zeros, a subnormal and exact ties of
// the double-to-float rounding among them.
std::vector<float> Values(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::vector<float> v(count);
  for (auto& x : v) x = std::ldexp(mantissa(random), exponent(random));
  const float special[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), 1.0f,
                           -3.0f, 1.0f + std::numeric_limits<float>::epsilon(), 1e30f};
  // Specials go at every third slot while they fit: for count 4 only slots 0 and 3 get 0.0f and
  // -0.0f, and for count 1 only the zero.
  for (std::size_t i = 0; i < std::size(special) && 3 * i < count; ++i) v[3 * i] = special[i];
  return v;
}

// A byte comparison tells -0.0f from 0.0f, which == would treat as equal.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The kernels against the plain loops the SPL curve ran before them, to the last bit, with
// the AVX2 copies and with the baseline ones, for lengths that leave every kind of tail.
TEST(SpectrumKernels, GiveThePlainLoopsBitsWithEveryCopyAndLength) {
  for (const bool baseline : {false, true}) {
    // Emplaced only on the second pass and destroyed at the end of that pass.
    std::optional<test::BaselineKernels> guard;
    if (baseline) guard.emplace();
    for (const int n : {1, 3, 4, 7, 8, 9, 15, 16, 1029, 4096}) {
      SCOPED_TRACE(::testing::Message() << "n " << n << (baseline ? " baseline" : " AVX2"));
      const std::size_t un = static_cast<std::size_t>(n);
      const auto a = Values(un, 1), b = Values(un, 2), hRe = Values(un, 3), hIm = Values(un, 4);
      const auto x = Values(2 * un, 5);
      const double offset = 0.375e-3;

      std::vector<float> want(2 * un, 7.0f), got(2 * un, 7.0f);
      for (int k = 0; k < n; ++k) {
        want[2 * k] = a[k] * b[k];
        want[2 * k + 1] = 0.0f;
      }
      InterleaveProducts(a.data(), b.data(), got.data(), n);
      EXPECT_TRUE(SameBits(want, got)) << "InterleaveProducts";

      // The odd slots of want keep the zeros from the step above, so InterleaveReal must leave
      // got's odd slots at zero too.
      for (int k = 0; k < n; ++k) want[2 * k] = a[k];
      InterleaveReal(a.data(), got.data(), n);
      EXPECT_TRUE(SameBits(want, got)) << "InterleaveReal";

      // Computed in double because offset is double, then rounded once to float.
      for (int k = 0; k < n; ++k) want[2 * k] = static_cast<float>((x[2 * k] - offset) * 2 * b[k]);
      InterleaveOffsetWindowed(x.data(), offset, b.data(), got.data(), n);
      EXPECT_TRUE(SameBits(want, got)) << "InterleaveOffsetWindowed";

      // DivideByFilter works in place, so both buffers start as copies of x.
      want = x;
      got = x;
      for (int k = 0; k < n; ++k) {
        const double hr = hRe[k], hi = hIm[k];
        const double xr = want[2 * k], xi = want[2 * k + 1];
        // The 1e-9 term keeps a zero filter bin from dividing by zero; the result is x times
        // conj(h) over |h|² plus that term.
        const double d = hr * hr + hi * hi + 1e-9;
        want[2 * k] = static_cast<float>((xr * hr - xi * -hi) / d);
        want[2 * k + 1] = static_cast<float>((xr * -hi + xi * hr) / d);
      }
      DivideByFilter(got.data(), hRe.data(), hIm.data(), n);
      EXPECT_TRUE(SameBits(want, got)) << "DivideByFilter";

      // One extra slot holds the 7.0f sentinel at index n, so a kernel writing past n entries
      // fails the comparison.
      std::vector<float> wantRe(un + 1, 7.0f), wantIm(un + 1, 7.0f);
      std::vector<float> gotRe(un + 1, 7.0f), gotIm(un + 1, 7.0f);
      for (int k = 0; k < n; ++k) {
        const double hr = hRe[k], hi = hIm[k];
        const double wr = x[2 * k], wi = x[2 * k + 1];
        wantRe[k] = static_cast<float>(hr * wr - hi * wi);
        wantIm[k] = static_cast<float>(hr * wi + hi * wr);
      }
      MultiplyByFilter(x.data(), hRe.data(), hIm.data(), gotRe.data(), gotIm.data(), n);
      EXPECT_TRUE(SameBits(wantRe, gotRe) && SameBits(wantIm, gotIm)) << "MultiplyByFilter";

      for (int k = 0; k < n; ++k) {
        wantRe[k] = x[2 * k];
        wantIm[k] = x[2 * k + 1];
      }
      SplitComplex(x.data(), gotRe.data(), gotIm.data(), n);
      EXPECT_TRUE(SameBits(wantRe, gotRe) && SameBits(wantIm, gotIm)) << "SplitComplex";
    }
  }
}

}  // namespace
}  // namespace balloon
