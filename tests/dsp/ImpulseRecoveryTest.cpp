#include "dsp/ImpulseRecovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dsp/MlsSequence.h"

namespace balloon {
namespace {

constexpr std::size_t kConverted = 263'499;  // samples per channel of a recording
// What the recovery needs at order 18 (L + 100,000 samples of each record and work array)
// and how far it clears the In response's copy; the records are as long as the copy, so
// that the two can be compared whole.
constexpr std::size_t kWorkSamples = 362'143;
constexpr std::size_t kCopySamples = 536'000;

class ImpulseRecoveryTest : public ::testing::Test {
 protected:
  std::size_t Length() const { return (std::size_t{1} << order_) - 1; }
  float Sequence(std::size_t c) const { return MlsBit(tables_.bits, c % Length()) ? -1.0f : 1.0f; }

  void UseOrder(int order) {
    order_ = order;
    BuildMlsTables(tables_, order);
  }

  // A recording of the sequence through a pure delay of `delay` samples and gain `gain`:
  // silence until the signal arrives, then the periodic sequence; zeros after the
  // converted samples.
  void Record(std::vector<float>& record, std::size_t delay, float gain) {
    std::fill(record.begin(), record.end(), 0.0f);
    for (std::size_t i = delay; i < kConverted; ++i) record[i] += gain * Sequence(i - delay);
  }

  // A recording that repeats the sequence from its first sample on, delayed by `delay`.
  void AddPeriodic(std::vector<float>& record, std::size_t delay) {
    for (std::size_t i = 0; i < kConverted; ++i) record[i] += Sequence(i + Length() - delay);
  }

  std::vector<float>& Ref() { return ref_; }
  std::vector<float>& In() { return in_; }
  ImpulsePeaks Recover(int order, const char* front) {
    return RecoverImpulseResponses(tables_, work_, ref_, in_, order, front);
  }

  MlsTables tables_ = MlsTables::ForOrder(18);
  RecoveryWork work_{kWorkSamples, kCopySamples};
  std::vector<float> ref_ = std::vector<float>(kCopySamples);
  std::vector<float> in_ = std::vector<float>(kCopySamples);
  int order_ = 13;
};

// Ref aligned for a pure delay d: 2 at 50 + D, -2/L elsewhere, except the samples more
// than 10 before the peak (cleared) and the positions past the end of the period.
double ExpectedRef(std::size_t position, std::size_t length, long long d, long long lead) {
  if (position < 50 || position >= 50 + length) return 0.0;
  const long long i = d - lead + static_cast<long long>(position - 50);  // index before the shift
  if (i >= static_cast<long long>(length)) return 0.0;
  if (i <= d - 11) return 0.0;
  return i == d ? 2.0 : -2.0 / static_cast<double>(length);
}

TEST_F(ImpulseRecoveryTest, DelayedSequenceGivesTheRefPeakAtFiftyPlusTheLead) {
  struct Case {
    int order;
    std::size_t delay;
    const char* front;
    long long lead;
  };
  const Case cases[] = {
      {13, 37, "6", 10},   {13, 37, "0", 10}, {13, 37, "20", 24}, {13, 37, "abc", 10},
      {13, 5, "6", 5},     // a peak at 5 limits the lead: the response starts at sample 0
      {13, 4000, "6", 10}, {18, 37, "6", 10}, {18, 1200, "12", 16},
  };
  for (const auto& c : cases) {
    UseOrder(c.order);
    Record(Ref(), c.delay, 1.0f);
    Record(In(), c.delay, 1.0f);
    const auto peaks = Recover(c.order, c.front);
    ASSERT_EQ(peaks.refPeak, static_cast<int>(c.delay));
    EXPECT_EQ(peaks.inPeak, static_cast<int>(c.delay));
    EXPECT_NEAR(Ref()[50 + c.lead], 2.0, 1e-5) << c.order << " " << c.delay << " " << c.front;
    for (std::size_t p = 0; p < 268'000; ++p) {
      const double expected = ExpectedRef(p, Length(), static_cast<long long>(c.delay), c.lead);
      if (std::fabs(Ref()[p] - expected) > 2e-6)
        FAIL() << "order " << c.order << " delay " << c.delay << " front " << c.front << " position "
               << p << ": " << Ref()[p] << " instead of " << expected;
    }
  }
}

TEST_F(ImpulseRecoveryTest, InIsShiftedByTheRefPeakAndKeepsItsOwnDelay) {
  UseOrder(13);
  Record(Ref(), 37, 1.0f);
  Record(In(), 67, 0.5f);  // 30 samples later than the Ref, half as loud
  const auto peaks = Recover(13, "20");  // D = 24
  EXPECT_EQ(peaks.refPeak, 37);
  EXPECT_EQ(peaks.inPeak, 67);
  EXPECT_NEAR(In()[50 + 24 + 30], 1.0, 1e-5);
  EXPECT_NEAR(Ref()[50 + 24], 2.0, 1e-5);
  // More than 10 samples before the Ref peak the Ref is cleared; the In keeps its samples.
  const double small = -1.0 / static_cast<double>(Length());
  for (std::size_t p = 50; p < 50 + 14; ++p) {
    EXPECT_EQ(Ref()[p], 0.0f) << p;
    EXPECT_NEAR(In()[p], small, 1e-7) << p;
  }
  EXPECT_NEAR(Ref()[50 + 14], 2 * small, 1e-7);
  EXPECT_TRUE(std::equal(In().begin(), In().begin() + 536'000, work_.inResponseCopy.begin()));
}

TEST_F(ImpulseRecoveryTest, EarlierOfTwoEqualMaximaIsThePeak) {
  // Fully periodic records, so that both lags correlate to exactly L - 1.
  UseOrder(13);
  for (auto* record : {&Ref(), &In()}) {
    std::fill(record->begin(), record->end(), 0.0f);
    AddPeriodic(*record, 300);
    AddPeriodic(*record, 100);
  }
  const auto peaks = Recover(13, "6");
  EXPECT_EQ(peaks.refPeak, 100);
  EXPECT_EQ(peaks.inPeak, 100);
}

// An inverted In channel: its peak is its largest magnitude, in the first lags, in the middle
// and in the last lags, which do not fill a group of eight.
TEST_F(ImpulseRecoveryTest, InvertedChannelPeaksAtItsLargestMagnitudeAtAnyLag) {
  UseOrder(13);
  for (const std::size_t delay : {std::size_t{1}, std::size_t{4000}, std::size_t{8188}}) {
    std::fill(Ref().begin(), Ref().end(), 0.0f);
    std::fill(In().begin(), In().end(), 0.0f);
    AddPeriodic(Ref(), 37);
    AddPeriodic(In(), delay);
    for (float& v : In()) v = -v;
    const auto peaks = Recover(13, "6");
    EXPECT_EQ(peaks.refPeak, 37);
    EXPECT_EQ(peaks.inPeak, static_cast<int>(delay));
  }
}

TEST_F(ImpulseRecoveryTest, SilentRecordingGivesNoPeaksAndSilentResponses) {
  UseOrder(18);
  std::fill(Ref().begin(), Ref().end(), 0.0f);
  std::fill(In().begin(), In().end(), 0.0f);
  std::fill(work_.inResponseCopy.begin(), work_.inResponseCopy.end(), 3.0f);  // stale
  const auto peaks = Recover(18, "6");
  EXPECT_EQ(peaks.refPeak, 0);
  EXPECT_EQ(peaks.inPeak, 0);
  const auto zero = [](float v) { return v == 0.0f; };
  EXPECT_TRUE(std::all_of(Ref().begin(), Ref().begin() + 268'000, zero));
  EXPECT_TRUE(std::all_of(In().begin(), In().begin() + 268'000, zero));
  EXPECT_TRUE(std::all_of(work_.inResponseCopy.begin(), work_.inResponseCopy.begin() + 536'000, zero));
}

// Work arrays that hold two channels' transforms correlate Ref and In side by side; those
// sized for one channel (the fixture's at order 18) take them one at a time. Both give the
// same bits: noisy records, In peaks early and so late that its head reaches past the
// 268,000 recorded samples (beyond which a record holds stale samples that must read as 0).
TEST_F(ImpulseRecoveryTest, BothChannelsAtOnceGiveTheBitsOfOneAtATime) {
  UseOrder(18);
  RecoveryWork both(2 * 262'144, kCopySamples);
  for (const std::size_t inDelay : {std::size_t{3}, std::size_t{250}, std::size_t{95'000}}) {
    SCOPED_TRACE(inDelay);
    Record(Ref(), 120, 0.8f);
    Record(In(), inDelay, 0.3f);
    std::mt19937 rng(static_cast<unsigned>(inDelay));
    std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
    for (auto* record : {&Ref(), &In()}) {
      for (std::size_t i = 0; i < kConverted; ++i) (*record)[i] += noise(rng);
      std::fill(record->begin() + 268'000, record->end(), 7.0f);
    }
    std::vector<float> ref = Ref(), in = In();

    const auto single = Recover(18, "6");
    const auto pair = RecoverImpulseResponses(tables_, both, ref, in, 18, "6");
    EXPECT_EQ(single.refPeak, 120);
    EXPECT_EQ(single.inPeak, static_cast<int>(inDelay));
    EXPECT_EQ(pair.refPeak, single.refPeak);
    EXPECT_EQ(pair.inPeak, single.inPeak);
    const auto sameBits = [](const float* a, const float* b, std::size_t count) {
      return std::memcmp(a, b, count * sizeof(float)) == 0;
    };
    EXPECT_TRUE(sameBits(ref.data(), Ref().data(), kCopySamples));
    EXPECT_TRUE(sameBits(in.data(), In().data(), kCopySamples));
    EXPECT_TRUE(sameBits(both.inResponseCopy.data(), work_.inResponseCopy.data(), kCopySamples));
  }
}

TEST_F(ImpulseRecoveryTest, RefusesOrdersItHasNoTablesFor) {
  Ref()[0] = 4.0f;
  EXPECT_EQ(Recover(19, "6").refPeak, 0);
  EXPECT_EQ(Recover(1, "6").inPeak, 0);
  // Records shorter than what the recovery reads and clears are refused as well.
  UseOrder(13);
  std::vector<float> shortRecord(kConverted, 4.0f);
  EXPECT_EQ(RecoverImpulseResponses(tables_, work_, shortRecord, In(), 13, "6").refPeak, 0);
  EXPECT_EQ(shortRecord[0], 4.0f);
  EXPECT_EQ(Ref()[0], 4.0f);
}

}  // namespace
}  // namespace balloon
