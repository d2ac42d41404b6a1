#include "dsp/MlsPermutation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "dsp/BaselineKernels.h"
#include "dsp/MlsCorrelation.h"
#include "dsp/MlsSequence.h"

namespace balloon {
namespace {

std::size_t LengthOf(int order) { return (std::size_t{1} << order) - 1; }

std::vector<float> RandomSamples(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> y(count);
  for (auto& v : y) v = uniform(rng);
  return y;
}

// The correlation as it is defined: each sample sent to its slot through the tables'
// scatter table, the transform, each lag read through the gather table and divided.
std::vector<float> ScatterTransformGather(const MlsTables& tables, int order,
                                          const std::vector<float>& y, const float* divisor) {
  const std::size_t length = LengthOf(order), size = length + 1;
  const auto mask = static_cast<std::uint32_t>(size - 1);
  std::vector<float> work(size, 0.0f), out(length);
  for (std::size_t w = 0; w < length; ++w)
    work[static_cast<std::uint32_t>(tables.scatter[w]) & mask] = y[w];
  work[0] = 0;
  WalshHadamardTransform(work, static_cast<int>(size));
  for (std::size_t k = 0; k < length; ++k) {
    const float v = work[static_cast<std::uint32_t>(tables.gather[k]) & mask];
    out[k] = divisor ? v / *divisor : v;
  }
  return out;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

std::vector<float> Head(const std::vector<float>& a, std::size_t count) {
  return std::vector<float>(a.begin(), a.begin() + static_cast<long>(count));
}

// Orders whose transforms are shorter than a vector, exactly one, and long; with and without
// the divisor; the first lags of a count that is not a multiple of eight; both copies of
// the kernels; one channel alone and two at once (each channel's lags those of the channel
// alone).
TEST(MlsPermutation, CorrelationInFillOrderIsTheScatteredOneToTheLastBit) {
  for (bool baseline : {false, true}) {
    std::optional<test::BaselineKernels> guard;
    if (baseline) guard.emplace();
    MlsTables tables;
    std::vector<float> work(std::size_t{1} << 19);
    for (int order : {2, 3, 4, 9, 13, 16, 18}) {
      SCOPED_TRACE(testing::Message() << "order " << order << (baseline ? " baseline" : ""));
      BuildMlsTables(tables, order);
      const std::size_t length = LengthOf(order);
      const auto y = RandomSamples(length, static_cast<unsigned>(order));
      const float divisor = static_cast<float>(length);

      std::vector<float> out(length);
      ASSERT_TRUE(CorrelateWithMls(tables, work, order, y, out));
      EXPECT_TRUE(SameBits(out, ScatterTransformGather(tables, order, y, nullptr)));

      const auto divided = ScatterTransformGather(tables, order, y, &divisor);
      ASSERT_TRUE(CorrelateWithMls(tables, work, order, y, out, divisor));
      EXPECT_TRUE(SameBits(out, divided));

      const std::size_t lags = std::min<std::size_t>(length, 1003);
      std::vector<float> first(lags);
      ASSERT_TRUE(CorrelateWithMlsFirstLags(tables, work, order, y, first, divisor, lags));
      EXPECT_TRUE(SameBits(first, Head(divided, lags)));

      const auto z = RandomSamples(length, static_cast<unsigned>(order) + 100);
      std::vector<float> outB(length);
      ASSERT_TRUE(CorrelatePairWithMls(tables, work, order, y, z, out, outB));
      EXPECT_TRUE(SameBits(out, ScatterTransformGather(tables, order, y, nullptr)));
      EXPECT_TRUE(SameBits(outB, ScatterTransformGather(tables, order, z, nullptr)));

      std::vector<float> firstB(lags);
      ASSERT_TRUE(CorrelatePairWithMlsFirstLags(tables, work, order, y, z, first, firstB, divisor, lags));
      EXPECT_TRUE(SameBits(first, Head(divided, lags)));
      const auto dividedB = ScatterTransformGather(tables, order, z, &divisor);
      EXPECT_TRUE(SameBits(firstB, Head(dividedB, lags)));

      // The lags written over the channels themselves.
      std::vector<float> a = y, b = z;
      ASSERT_TRUE(CorrelatePairWithMlsFirstLags(tables, work, order, a, b, a, b, divisor, length));
      EXPECT_TRUE(SameBits(a, divided));
      EXPECT_TRUE(SameBits(b, dividedB));
    }
  }
}

// Tables whose scatter table is not the one of the order asked for still go through their
// own table, as the scattered correlation always did.
TEST(MlsPermutation, TablesOfAnotherOrderScatterThroughTheirOwn) {
  MlsTables tables;
  std::vector<float> work(std::size_t{1} << 13);
  BuildMlsTables(tables, 12);
  const int order = 13;
  const auto y = RandomSamples(LengthOf(order), 4);
  std::vector<float> out(LengthOf(order));
  ASSERT_TRUE(CorrelateWithMls(tables, work, order, y, out));
  EXPECT_TRUE(SameBits(out, ScatterTransformGather(tables, order, y, nullptr)));

  const auto z = RandomSamples(LengthOf(order), 5);
  std::vector<float> pairWork(std::size_t{2} << order), outA(LengthOf(order)), outB(LengthOf(order));
  ASSERT_TRUE(CorrelatePairWithMls(tables, pairWork, order, y, z, outA, outB));
  EXPECT_TRUE(SameBits(outA, out));
  EXPECT_TRUE(SameBits(outB, ScatterTransformGather(tables, order, z, nullptr)));
  // A transform array for one channel only is refused, as are too few samples.
  EXPECT_FALSE(CorrelatePairWithMls(tables, work, order, y, z, outA, outB));
  EXPECT_FALSE(CorrelatePairWithMls(tables, pairWork, order, y, std::span<const float>(z).first(z.size() - 1),
                                    outA, outB));
}

TEST(MlsPermutation, FillOrderIsTheScattersInverseWithSlotZeroLeftAtTheFirstSample) {
  EXPECT_EQ(MlsFillOrder(std::vector<std::int32_t>{3, 1, 2}), (std::vector<std::int32_t>{0, 1, 2, 0}));
  // Entries outside 1..L send nothing anywhere.
  EXPECT_EQ(MlsFillOrder(std::vector<std::int32_t>{0, 9, 1}), (std::vector<std::int32_t>{0, 2, 0, 0}));
}

// The kernel choice is made once, so the guards that run the baseline and the AVX2 copies
// have to make it again on the way in and out (otherwise every guarded case would test the
// widest copy), and leave BALLOON_NO_AVX2 as they found it, set or not.
TEST(KernelChoice, GuardsSwitchTheCopiesAndRestoreThem) {
  const test::BaselineKernels outer;  // restores the variable as the run had it
  for (const bool setBefore : {false, true}) {
    SCOPED_TRACE(setBefore);
    if (setBefore)
      setenv("BALLOON_NO_AVX2", "1", 1);
    else
      unsetenv("BALLOON_NO_AVX2");
    simd::RereadKernelChoice();
    const bool avx2 = simd::AskForAvx2();
    EXPECT_EQ(simd::UseAvx2(), avx2);
    {
      const test::BaselineKernels guard;
      EXPECT_FALSE(simd::UseAvx2());
      EXPECT_FALSE(simd::UseAvx512());
    }
    EXPECT_EQ(simd::UseAvx2(), avx2);
    {
      const test::SixteenRegisterKernels guard;
      EXPECT_EQ(simd::UseAvx2(), avx2);
      EXPECT_FALSE(simd::UseAvx512());
    }
    EXPECT_EQ(simd::UseAvx512(), avx2 && simd::AskForAvx512());
    EXPECT_EQ(std::getenv("BALLOON_NO_AVX2") != nullptr, setBefore);
  }
}

}  // namespace
}  // namespace balloon
