#include "dsp/ResponseArrival.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace balloon {
namespace {

// A band-limited impulse arriving at `at` (a fraction of a sample allowed): a
// Hann-windowed sinc over 64 samples each side, scaled and signed.
std::vector<float> BandLimitedImpulse(double at, double gain, std::size_t size) {
  std::vector<float> x(size, 0.0f);
  for (std::size_t i = 0; i < size; ++i) {
    const double t = static_cast<double>(i) - at;
    if (std::fabs(t) >= 64) continue;
    const double sinc = t == 0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
    x[i] = static_cast<float>(gain * sinc * 0.5 * (1 + std::cos(std::numbers::pi * t / 64)));
  }
  return x;
}

TEST(ResponseArrival, FindsABandLimitedImpulseToAFractionOfASample) {
  for (double at : {300.0, 300.25, 300.5, 300.37, 1000.9}) {
    for (double gain : {1.0, -3.0}) {
      SCOPED_TRACE(testing::Message() << at << " x " << gain);
      const std::vector<float> x = BandLimitedImpulse(at, gain, 2000);
      EXPECT_NEAR(ResponseArrival(x, 0, x.size()), at, 0.01);
    }
  }
}

TEST(ResponseArrival, SearchesOnlyItsRangeAndTellsWhenThereIsNothing) {
  std::vector<float> x(500, 0.0f);
  EXPECT_EQ(ResponseArrival(x, 0, x.size()), -1.0);
  EXPECT_EQ(ResponseArrival(x, 10, 10), -1.0);
  x[20] = 5.0f;   // outside the range searched
  x[200] = 2.0f;  // a lone sample: the band-limited peak is the sample itself
  x[300] = 2.0f;  // equal, later
  EXPECT_NEAR(ResponseArrival(x, 100, 400), 200.0, 1e-6);
  EXPECT_NEAR(ResponseArrival(x, 0, 5000), 20.0, 1e-6);  // a range past the end is cut
}

}  // namespace
}  // namespace balloon
