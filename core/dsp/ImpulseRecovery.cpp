#include "dsp/ImpulseRecovery.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

int FindPeak(const float* response, size_t length) {
  float best = 0;
  int peak = 0;
  const size_t end = std::min(length, kPeakSearch);
  for (size_t i = 0; i < end; ++i)
    if (std::fabs(response[i]) > best) {  // strictly greater: the earliest of equal maxima
      best = std::fabs(response[i]);
      peak = static_cast<int>(i);
    }
  return peak;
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
// serves both), with the same floats as the passes one channel at a time. Step 1's copy
// and step 5's head are made in the interleaving: T[w] = X[w + L] for w < P, else X[w],
// samples from 268,000 on read as 0.
float RecordSample(std::span<const float> record, size_t i) { return i < kRecordSamples ? record[i] : 0.0f; }

void Interleave(std::span<const float> ref, std::span<const float> in, size_t length, size_t refHead,
                size_t inHead, float* pair) {
  const float* a = ref.data();
  const float* b = in.data();
  size_t w = 0;
  for (; w + 4 <= length; w += 4) {
    const simd::Float4 x = simd::Load4(a + w), y = simd::Load4(b + w);
    simd::Store4(pair + 2 * w, __builtin_shufflevector(x, y, 0, 4, 1, 5));
    simd::Store4(pair + 2 * w + 4, __builtin_shufflevector(x, y, 2, 6, 3, 7));
  }
  for (; w < length; ++w) {
    pair[2 * w] = a[w];
    pair[2 * w + 1] = b[w];
  }
  for (size_t w = 0; w < refHead; ++w) pair[2 * w] = RecordSample(ref, w + length);
  for (size_t w = 0; w < inHead; ++w) pair[2 * w + 1] = RecordSample(in, w + length);
}

bool FitsPair(const RecoveryWork& work, size_t length) {
  return work.period.size() >= 2 * length && work.hadamard.size() >= 2 * (length + 1) &&
         work.response.size() >= 2 * std::min(length, kPeakSearch);
}

// Steps 1 to 7 for both channels: returns their peaks; leaves the second-pass responses
// in record[0..L-1] and zeros in record[L..267999].
ImpulsePeaks DeconvolveBoth(const MlsTables& tables, RecoveryWork& work, int order,
                            std::span<float> refRecord, std::span<float> inRecord) {
  const size_t length = (size_t{1} << order) - 1, lags = std::min(length, kPeakSearch);
  const auto divisor = static_cast<float>(length);
  float* pair = work.period.data();
  const std::span<const float> pairs(pair, 2 * length);
  float* refResponse = work.response.data();
  float* inResponse = refResponse + lags;

  Interleave(refRecord, inRecord, length, 0, 0, pair);
  CorrelatePairWithMlsFirstLags(tables, work.hadamard.span(), order, pairs, std::span<float>(refResponse, lags),
                                std::span<float>(inResponse, lags), divisor, kPeakSearch);
  ImpulsePeaks peaks;
  peaks.refPeak = FindPeak(refResponse, length);
  peaks.inPeak = FindPeak(inResponse, length);

  Interleave(refRecord, inRecord, length, static_cast<size_t>(peaks.refPeak), static_cast<size_t>(peaks.inPeak),
             pair);
  CorrelatePairWithMlsFirstLags(tables, work.hadamard.span(), order, pairs, refRecord.first(length),
                                inRecord.first(length), divisor, length);
  Clear(refRecord, length, kRecordSamples);
  Clear(inRecord, length, kRecordSamples);
  return peaks;
}

// Steps 10 to 12: the response from `start` on, doubled, from position 50; positions at
// and beyond L hold zeros.
void Align(RecoveryWork& work, size_t length, std::span<float> record, size_t start,
           bool keepCopy) {
  float* h = work.response.data();
  const float* x = record.data();
  const size_t available = start < length ? length - start : 0;
  std::copy_n(x + start, available, h);
  std::fill(h + available, h + length, 0.0f);
  float* out = record.data();
  std::fill_n(out, kResponseLeadIn, 0.0f);
  for (size_t v = 0; v < length; ++v) out[kResponseLeadIn + v] = 2 * h[v];
  if (!keepCopy) return;
  // Cleared up to 536,000 samples, the response written in between.
  Clear(work.inResponseCopy.span(), 0, kResponseLeadIn);
  std::copy_n(out + kResponseLeadIn, length, work.inResponseCopy.data() + kResponseLeadIn);
  Clear(work.inResponseCopy.span(), kResponseLeadIn + length, kCopyCleared);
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
