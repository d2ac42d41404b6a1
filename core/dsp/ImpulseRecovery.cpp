#include "dsp/ImpulseRecovery.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/TextNumber.h"
#include "dsp/Float8.h"
#include "dsp/MlsCorrelation.h"
#include "dsp/MlsSequence.h"

// Each channel is deconvolved twice. The first pass, over the first period of the
// recording, only locates the main peak P. The recording starts before the system has
// settled (it holds the silent lead-in and the delay), so the second pass uses the same
// period with its first P samples taken from the next period instead.

namespace balloon {

namespace {

using std::size_t;

constexpr size_t kRecordSamples = 268'000;   // what one channel of a recording may hold
constexpr size_t kPeakSearch = 100'000;      // the main peak lies within the first 100,000 lags
constexpr size_t kCopyCleared = 536'000;     // InResponseCopy is cleared this far

// Correlation with the sequence divided by L: the impulse response at every lag, less
// 1/L of the sum of all other lags. L < 2^24 is exact in float, so the float quotient is
// the exactly rounded one.
void Deconvolve(const MlsTables& tables, RecoveryWork& work, int order, const float* y, float* out) {
  const size_t length = (size_t{1} << order) - 1;
  CorrelateWithMls(tables, work.hadamard.span(), order, std::span<const float>(y, length),
                   std::span<float>(out, length), static_cast<float>(length));
}

// The earliest lag of the largest magnitude: the largest one found four lanes at a time
// in two accumulators (each lane keeps a larger value only, as the scalar search does),
// then its first lag.
int FindPeak(const float* response, size_t length) {
  using simd::Float4;
  using Bits = std::int32_t __attribute__((vector_size(16)));
  const auto magnitude = [](const float* p) {
    Bits b;
    std::memcpy(&b, p, sizeof b);
    b &= 0x7fffffff;
    Float4 v;
    std::memcpy(&v, &b, sizeof v);
    return v;
  };
  const size_t end = std::min(length, kPeakSearch);
  Float4 lanes[2] = {};  // +0
  size_t i = 0;
  for (; i + 8 <= end; i += 8)
    for (int h = 0; h < 2; ++h) {
      const Float4 m = magnitude(response + i + 4 * h);
      lanes[h] = m > lanes[h] ? m : lanes[h];  // false for NaN
    }
  float best = 0;
  for (const Float4& l : lanes)
    for (int lane = 0; lane < 4; ++lane)
      if (l[lane] > best) best = l[lane];
  for (; i < end; ++i)
    if (std::fabs(response[i]) > best) best = std::fabs(response[i]);
  if (best == 0) return 0;  // silence (or nothing but NaN): no peak
  // The first group of four that holds it, then its lag within the group.
  const Float4 target = {best, best, best, best};
  for (i = 0; i + 4 <= end; i += 4) {
    const Bits equal = magnitude(response + i) == target;
    std::uint64_t words[2];
    std::memcpy(words, &equal, sizeof words);
    if ((words[0] | words[1]) != 0) break;
  }
  for (; i < end; ++i)
    if (std::fabs(response[i]) == best) break;
  return static_cast<int>(i);
}

void Clear(std::span<float> store, size_t begin, size_t end) {
  end = std::min(end, store.size());
  if (begin < end) std::fill(store.begin() + static_cast<std::ptrdiff_t>(begin),
                             store.begin() + static_cast<std::ptrdiff_t>(end), 0.0f);
}

// Steps 1 to 7 for one channel: returns its peak; leaves its second-pass response in
// record[0..L-1] and zeros in record[L..267999].
int DeconvolveChannel(const MlsTables& tables, RecoveryWork& work, int order, std::span<float> record) {
  const size_t length = (size_t{1} << order) - 1;
  float* period = work.period.data();
  float* response = work.response.data();
  std::copy_n(record.data(), kRecordSamples, period);
  // Samples taken from beyond the recording (up to L + 100,000) read as 0.
  Clear(work.period.span(), kRecordSamples, length + kPeakSearch);

  // Only the lags the peak is searched in are read back.
  CorrelateWithMlsFirstLags(tables, work.hadamard.span(), order,
                            std::span<const float>(record.data(), length),
                            std::span<float>(response, std::min(length, kPeakSearch)),
                            static_cast<float>(length), kPeakSearch);
  const int peak = FindPeak(response, length);

  // The second pass writes record[0..L-1]; the rest of it is cleared below.
  for (size_t i = 0; i < static_cast<size_t>(peak); ++i) period[i] = period[i + length];
  Deconvolve(tables, work, order, period, record.data());
  Clear(record, length, kRecordSamples);
  return peak;
}

// Both channels at once, when the work arrays hold two channels' transforms: each pass
// correlates the Ref and In periods side by side in one correlation (one scattered access
// serves both), with the same floats as the passes one channel at a time. The transform is
// filled from the two records directly. Step 5's head is put in place in each record
// before the second pass: X[w] = X[w + L] for w < P, samples from 268,000 on read as 0
// (the record's first P samples are no longer needed: the second pass overwrites them).
void TakeHeadFromNextPeriod(std::span<float> record, size_t length, size_t head) {
  float* x = record.data();
  const size_t recorded = kRecordSamples > length ? std::min(head, kRecordSamples - length) : 0;
  std::copy_n(x + length, recorded, x);  // P < L: the two ranges do not overlap
  std::fill(x + recorded, x + head, 0.0f);
}

bool FitsPair(const RecoveryWork& work, size_t length) {
  return work.hadamard.size() >= 2 * (length + 1) && work.response.size() >= 2 * std::min(length, kPeakSearch);
}

// Steps 1 to 7 for both channels: returns their peaks; leaves the second-pass responses
// in record[0..L-1] and zeros in record[L..267999].
ImpulsePeaks DeconvolveBoth(const MlsTables& tables, RecoveryWork& work, int order,
                            std::span<float> refRecord, std::span<float> inRecord) {
  const size_t length = (size_t{1} << order) - 1, lags = std::min(length, kPeakSearch);
  const auto divisor = static_cast<float>(length);
  float* refResponse = work.response.data();
  float* inResponse = refResponse + lags;
  const std::span<float> ref = refRecord.first(length), in = inRecord.first(length);

  CorrelatePairWithMlsFirstLags(tables, work.hadamard.span(), order, ref, in, std::span<float>(refResponse, lags),
                                std::span<float>(inResponse, lags), divisor, kPeakSearch);
  ImpulsePeaks peaks;
  peaks.refPeak = FindPeak(refResponse, length);
  peaks.inPeak = FindPeak(inResponse, length);

  TakeHeadFromNextPeriod(refRecord, length, static_cast<size_t>(peaks.refPeak));
  TakeHeadFromNextPeriod(inRecord, length, static_cast<size_t>(peaks.inPeak));
  CorrelatePairWithMlsFirstLags(tables, work.hadamard.span(), order, ref, in, ref, in, divisor, length);
  Clear(refRecord, length, kRecordSamples);
  Clear(inRecord, length, kRecordSamples);
  return peaks;
}

// Steps 10 to 12: the response from `start` on, doubled, from position 50; positions at
// and beyond L hold zeros. Shifted in place, eight samples at a time: towards the start
// when the response moves down (start >= 50), from the end when it moves up, so that no
// sample is overwritten before it is read. The In response's copy is written in the same
// pass.
void Align(RecoveryWork& work, size_t length, std::span<float> record, size_t start, bool keepCopy) {
  float* x = record.data();
  float* out = x + kResponseLeadIn;
  float* copy = keepCopy ? work.inResponseCopy.data() + kResponseLeadIn : nullptr;
  const size_t available = start < length ? length - start : 0;
  const float* from = x + start;
  const auto move8 = [&](size_t v) {
    const simd::Float8 h = simd::Load8(from + v);
    const simd::Float8 doubled = h + h;
    simd::Store8(out + v, doubled);
    if (copy) simd::Store8(copy + v, doubled);
  };
  const auto move1 = [&](size_t v) {
    const float doubled = 2 * from[v];
    out[v] = doubled;
    if (copy) copy[v] = doubled;
  };
  const size_t whole = available / 8 * 8;
  if (start >= kResponseLeadIn) {
    for (size_t v = 0; v < whole; v += 8) move8(v);
    for (size_t v = whole; v < available; ++v) move1(v);
  } else {
    for (size_t v = available; v > whole; --v) move1(v - 1);
    for (size_t v = whole; v > 0; v -= 8) move8(v - 8);
  }
  std::fill(out + available, out + length, 0.0f);
  std::fill_n(x, kResponseLeadIn, 0.0f);
  if (!keepCopy) return;
  // Cleared up to 536,000 samples, the response written in between.
  Clear(work.inResponseCopy.span(), 0, kResponseLeadIn);
  Clear(work.inResponseCopy.span(), kResponseLeadIn + available, kCopyCleared);
}

bool Fits(const MlsTables& tables, const RecoveryWork& work, std::span<const float> refRecord,
          std::span<const float> inRecord, int order) {
  if (order < kMinMlsOrder || order > kMaxMlsOrder) return false;
  const size_t length = (size_t{1} << order) - 1;
  const size_t needed = std::max(kRecordSamples, length + kPeakSearch);
  return refRecord.size() >= needed && inRecord.size() >= needed &&
         work.period.size() >= needed && work.response.size() >= needed &&
         work.hadamard.size() >= needed && work.inResponseCopy.size() >= kCopyCleared &&
         tables.scatter.size() >= length && tables.gather.size() >= length;
}

}  // namespace

ImpulsePeaks RecoverImpulseResponses(const MlsTables& tables, RecoveryWork& work,
                                     std::span<float> refRecord, std::span<float> inRecord,
                                     int order, std::string_view frontWindowText) {
  if (!Fits(tables, work, refRecord, inRecord, order)) return {};
  const size_t length = (size_t{1} << order) - 1;
  const bool both = FitsPair(work, length);
  ImpulsePeaks peaks;
  if (both)
    peaks = DeconvolveBoth(tables, work, order, refRecord, inRecord);
  else
    peaks.refPeak = DeconvolveChannel(tables, work, order, refRecord);
  // Everything more than 10 samples before the Ref peak is noise before the drive signal.
  if (peaks.refPeak > 10) Clear(refRecord, 0, static_cast<size_t>(peaks.refPeak - 10));

  // Lead D: the front window plus 4 samples, at least 10, at most the Ref peak. Both
  // channels are shifted by the Ref peak, so the In response keeps its delay.
  const long long front = LeadingInt(frontWindowText);
  long long lead = std::max(front + 4, 10LL);
  lead = std::min<long long>(lead, peaks.refPeak);
  const size_t start = static_cast<size_t>(peaks.refPeak - lead);
  Align(work, length, refRecord, start, false);

  if (!both) peaks.inPeak = DeconvolveChannel(tables, work, order, inRecord);
  Align(work, length, inRecord, start, true);
  return peaks;
}

}  // namespace balloon
