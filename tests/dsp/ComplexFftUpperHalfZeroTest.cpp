#include "dsp/ComplexFft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "dsp/BaselineKernels.h"

namespace balloon {
namespace {

// The transform of an input whose upper half is zero, with that half holding anything
// (here NaN, which would spread through every output if it were read), is bit for bit the
// plain transform with the half cleared: forward and inverse, both copies of the kernels,
// the direct sizes below 64 points and the factored ones, up to the largest size. A few
// inputs are -0 so that a sign of zero lost on the way would show.
TEST(ComplexFftUpperHalfZero, IsThePlainTransformOfTheClearedInputToTheLastBit) {
  std::vector<std::int32_t> index(655'360);
  std::vector<float> trig(655'360);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (bool baseline : {false, true}) {
    std::optional<test::BaselineKernels> guard;
    if (baseline) guard.emplace();
    for (int log2Points = 0; log2Points <= 18; ++log2Points) {
      const std::size_t points = std::size_t{1} << log2Points, half = points / 2;
      for (int sign : {-1, 1}) {
        SCOPED_TRACE(testing::Message() << "2^" << log2Points << " sign " << sign
                                        << (baseline ? " baseline" : ""));
        std::vector<float> cleared(2 * points, 0.0f);
        for (std::size_t i = 0; i < 2 * half; ++i) cleared[i] = uniform(rng);
        for (std::size_t i = 0; i < 2 * half; i += 7) cleared[i] = -0.0f;
        std::vector<float> upperJunk = cleared;
        std::fill(upperJunk.begin() + static_cast<long>(2 * half), upperJunk.end(), std::nanf(""));

        ASSERT_TRUE(ComplexFft(static_cast<int>(cleared.size()), sign, cleared, index, trig));
        ASSERT_TRUE(ComplexFftUpperHalfZero(static_cast<int>(upperJunk.size()), sign, upperJunk, index, trig));
        ASSERT_EQ(std::memcmp(cleared.data(), upperJunk.data(), cleared.size() * sizeof(float)), 0);
      }
    }
  }
}

TEST(ComplexFftUpperHalfZero, RefusesWhatThePlainTransformRefusesWithoutWriting) {
  std::vector<std::int32_t> index(655'360);
  std::vector<float> trig(655'360), data(64, 7.0f);
  EXPECT_FALSE(ComplexFftUpperHalfZero(48, 1, data, index, trig));   // 24 points
  EXPECT_FALSE(ComplexFftUpperHalfZero(128, 1, data, index, trig));  // longer than the data
  EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](float v) { return v == 7.0f; }));
}

}  // namespace
}  // namespace balloon
