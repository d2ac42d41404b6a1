#include "dsp/MlsCorrelation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dsp/BaselineKernels.h"
#include "dsp/MlsSequence.h"

namespace balloon {
namespace {

std::size_t LengthOf(int order) { return (std::size_t{1} << order) - 1; }

// The sequence tables and the transform's work array, sized for the longest sequence.
struct Correlator {
  MlsTables tables = MlsTables::ForOrder(kMaxMlsOrder);
  std::vector<float> work = std::vector<float>(std::size_t{1} << kMaxMlsOrder);
};

// The played sequence as +-1 (bit 0 -> +1).
std::vector<float> PlusMinusSequence(const MlsTables& tables, int order) {
  std::vector<float> s(LengthOf(order));
  for (std::size_t c = 0; c < s.size(); ++c) s[c] = MlsBit(tables.bits, c) ? -1.0f : 1.0f;
  return s;
}

TEST(MlsSequence, Order13StartsWithEightZerosAndGivesItsCaption) {
  auto tables = MlsTables::ForOrder(18);
  EXPECT_EQ(BuildMlsTables(tables, 13), "MLS 4,  Taps [ 8,9,11,12 ],  Length = 8191   ");
  const int expected[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 0};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(MlsBit(tables.bits, c), expected[c]) << c;
  EXPECT_EQ(BuildMlsTables(tables, 18), "MLS 2,  Taps [ 10,17,-1,-1 ],  Length = 262143   ");
}

TEST(MlsSequence, ScatterWindowFollowsItsDefinition) {
  auto tables = MlsTables::ForOrder(13);
  const int order = 13;
  BuildMlsTables(tables, order);
  const std::size_t length = LengthOf(order);
  for (std::size_t i : {0ul, 1ul, 12ul, 13ul, 4000ul, length - 1}) {
    std::int64_t expected = 0;
    for (int l = 0; l < order; ++l)
      expected += std::int64_t{MlsBit(tables.bits, (i + length - l) % length)} << (order - 1 - l);
    EXPECT_EQ(tables.scatter[i], expected) << i;
  }
}

// Every order the generator accepts: full period, so both tables are permutations of 1..L
// (index 0 of the transform never addressed), and the correlation of the sequence with
// itself is L at lag 0 and -1 at every other lag.
TEST(MlsSequence, EveryOrderGivesPermutationTablesAndAPerfectAutocorrelation) {
  Correlator c;
  MlsTables& tables = c.tables;
  for (int order = kMinMlsOrder; order <= kMaxMlsOrder; ++order) {
    BuildMlsTables(tables, order);
    const std::size_t length = LengthOf(order);
    for (const auto* table : {&tables.scatter, &tables.gather}) {
      std::vector<std::int32_t> sorted(table->begin(), table->begin() + length);
      std::sort(sorted.begin(), sorted.end());
      for (std::size_t i = 0; i < length; ++i)
        ASSERT_EQ(sorted[i], static_cast<std::int32_t>(i + 1)) << "order " << order;
    }
    const auto s = PlusMinusSequence(tables, order);
    std::vector<float> out(length);
    ASSERT_TRUE(CorrelateWithMls(tables, c.work, order, s, out));
    ASSERT_EQ(out[0], static_cast<float>(length)) << "order " << order;
    for (std::size_t k = 1; k < length; ++k) ASSERT_EQ(out[k], -1.0f) << "order " << order << " lag " << k;
  }
}

// The tables of an order are worked out once and copied at every call: whatever order
// the tables held before, they end up as fresh tables built for the order do, up to the
// end of every table's cleared region.
TEST(MlsSequence, TablesDoNotDependOnTheOrderBuiltBefore) {
  MlsTables fresh, reused;  // the station's sizes: the cleared regions are compared whole
  for (int order : {13, 18, 2, 13}) {
    BuildMlsTables(reused, order);
    for (auto& table : {&fresh.bits, &fresh.scatter, &fresh.gather})
      std::fill(table->begin(), table->end(), 99);
    BuildMlsTables(fresh, order);
    const auto same = [](const StoreArray<std::int32_t>& a, const StoreArray<std::int32_t>& b) {
      return std::equal(a.begin(), a.begin() + 268'000, b.begin());
    };
    EXPECT_TRUE(same(fresh.bits, reused.bits)) << "order " << order;
    EXPECT_TRUE(same(fresh.scatter, reused.scatter)) << "order " << order;
    EXPECT_TRUE(same(fresh.gather, reused.gather)) << "order " << order;
    EXPECT_EQ(fresh.scatter[LengthOf(order)], 0) << "order " << order;
  }
}

TEST(MlsCorrelation, AnySignalGivesTheCircularCrossCorrelationAtEveryLag) {
  Correlator c;
  MlsTables& tables = c.tables;
  const int order = 9;
  BuildMlsTables(tables, order);
  const std::size_t length = LengthOf(order);
  const auto s = PlusMinusSequence(tables, order);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> y(length);
  for (auto& v : y) v = uniform(rng);
  std::vector<float> out(length);
  ASSERT_TRUE(CorrelateWithMls(tables, c.work, order, y, out));
  for (std::size_t k = 0; k < length; ++k) {
    long double expected = 0;
    for (std::size_t w = 0; w < length; ++w) expected += y[w] * s[(w + length - k) % length];
    ASSERT_NEAR(out[k], static_cast<double>(expected), 1e-4) << k;
  }
  // The same array as input and output.
  ASSERT_TRUE(CorrelateWithMls(tables, c.work, order, y, y));
  EXPECT_EQ(y, out);
}

// The first lags alone are those of the whole divided correlation to the last bit, and
// nothing past them is written; asking for more lags than L gives all L.
TEST(MlsCorrelation, FirstLagsAreTheWholeCorrelationsFirstLags) {
  Correlator c;
  MlsTables& tables = c.tables;
  const int order = 13;
  BuildMlsTables(tables, order);
  const std::size_t length = LengthOf(order);
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> y(length);
  for (auto& v : y) v = uniform(rng);
  const float divisor = static_cast<float>(length);
  std::vector<float> whole(length);
  ASSERT_TRUE(CorrelateWithMls(tables, c.work, order, y, whole, divisor));
  for (const std::size_t lags : {std::size_t{1}, std::size_t{1000}, length, length + 5}) {
    SCOPED_TRACE(lags);
    const std::size_t written = std::min(lags, length);
    std::vector<float> out(length + 8, 7.0f);
    ASSERT_TRUE(CorrelateWithMlsFirstLags(tables, c.work, order, y, std::span(out).first(written),
                                          divisor, lags));
    EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + static_cast<long>(written), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(written), out.end(),
                            [](float v) { return v == 7.0f; }));
  }
  std::vector<float> tooShort(999);
  EXPECT_FALSE(CorrelateWithMlsFirstLags(tables, c.work, order, y, tooShort, divisor, 1000));
}

TEST(MlsCorrelation, RefusesOrdersOutsideItsTablesWithoutWriting) {
  Correlator c;
  MlsTables& tables = c.tables;
  std::vector<float> y(600'000, 1.0f), out(600'000, 7.0f);
  EXPECT_FALSE(CorrelateWithMls(tables, c.work, 1, y, out));
  EXPECT_FALSE(CorrelateWithMls(tables, c.work, 19, y, out));
  EXPECT_FALSE(CorrelateWithMls(tables, c.work, 13, std::span<const float>(y).first(8190), out));
  std::vector<float> outB(600'000, 7.0f);
  EXPECT_FALSE(CorrelatePairWithMlsFirstLags(tables, c.work, 13, y, std::span<const float>(y).first(8190), out,
                                             outB, 8191.0f, 8191));
  EXPECT_TRUE(std::all_of(outB.begin(), outB.end(), [](float v) { return v == 7.0f; }));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 7.0f; }));
}

// The plain definition, pass by pass with every sum rounded to float.
void PlainHadamard(std::vector<float>& a) {
  for (std::size_t h = 1; h < a.size(); h *= 2)
    for (std::size_t b = 0; b < a.size(); b += 2 * h)
      for (std::size_t i = b; i < b + h; ++i) {
        const float x = a[i], y = a[i + h];
        a[i] = x + y;
        a[i + h] = x - y;
      }
}

TEST(WalshHadamardTransform, RoundsExactlyLikeThePassByPassDefinition) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (bool baseline : {false, true}) {
    std::optional<test::BaselineKernels> guard;
    if (baseline) guard.emplace();
    for (int log2Size = 0; log2Size <= 18; ++log2Size) {
      std::vector<float> a(std::size_t{1} << log2Size);
      for (auto& v : a) v = uniform(rng);
      auto expected = a;
      PlainHadamard(expected);
      WalshHadamardTransform(a, static_cast<int>(a.size()));
      ASSERT_EQ(a, expected) << "size 2^" << log2Size << (baseline ? " baseline" : "");
    }
  }
}

TEST(WalshHadamardTransform, LeavesDataAloneForSizesThatAreNotPowersOfTwo) {
  std::vector<float> a(16, 1.0f);
  WalshHadamardTransform(a, 12);
  WalshHadamardTransform(a, 32);
  EXPECT_TRUE(std::all_of(a.begin(), a.end(), [](float v) { return v == 1.0f; }));
}

}  // namespace
}  // namespace balloon
