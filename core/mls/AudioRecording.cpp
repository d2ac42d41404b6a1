#include "mls/AudioRecording.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/LittleEndian.h"
#include "dsp/KernelChoice.h"

#if BALLOON_HAVE_AVX2_COPY
#include <immintrin.h>
#endif

namespace balloon {

namespace {
constexpr std::size_t kClearedEntries = 536'000;
// The last of the 263,500 recorded frames is not used.
constexpr std::size_t kConvertedFrames = 263'499;
constexpr double kSampleDivisor = 42'000.0;

// The largest |sample| of each channel, as unsigned 32-bit numbers: |INT32_MIN| is 2^31.
struct Maxima {
  std::uint32_t ref = 0;
  std::uint32_t in = 0;
};

std::uint32_t Magnitude(std::int32_t x) {
  return x < 0 ? 0u - static_cast<std::uint32_t>(x) : static_cast<std::uint32_t>(x);
}

// Frames [from, to): each sample / 42000 in double, times its sign, rounded once to float.
Maxima ConvertPlain(const std::uint8_t* bytes, std::size_t from, std::size_t to, float* ref,
                    float* in, double refSign, double inSign, Maxima maxima) {
  const std::span<const std::uint8_t> all(bytes, 8 * to);
  for (std::size_t k = from; k < to; ++k) {
    const std::int32_t r = le::ReadI32(all, 8 * k);
    const std::int32_t m = le::ReadI32(all, 8 * k + 4);
    maxima.ref = std::max(maxima.ref, Magnitude(r));
    maxima.in = std::max(maxima.in, Magnitude(m));
    ref[k] = static_cast<float>(refSign * (r / kSampleDivisor));
    in[k] = static_cast<float>(inSign * (m / kSampleDivisor));
  }
  return maxima;
}

#if BALLOON_HAVE_AVX2_COPY && (defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
// Four frames a step: the left samples to one half, the right to the other, each half
// widened to doubles, divided and rounded to floats exactly as the plain loop does; the
// maxima of the magnitudes kept in the integer lanes. Returns the frames converted.
BALLOON_TARGET_AVX2 std::size_t ConvertAvx2(const std::uint8_t* bytes, std::size_t frames,
                                            float* ref, float* in, double refSign,
                                            double inSign, Maxima& maxima) {
  const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
  const __m256d divisor = _mm256_set1_pd(kSampleDivisor);
  const __m256d refFactor = _mm256_set1_pd(refSign);
  const __m256d inFactor = _mm256_set1_pd(inSign);
  __m256i largest = _mm256_setzero_si256();  // lanes 0-3 Ref, 4-7 In
  const std::size_t whole = frames - frames % 4;
  for (std::size_t k = 0; k < whole; k += 4) {
    const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 8 * k));
    const __m256i sides = _mm256_permutevar8x32_epi32(pairs, split);
    largest = _mm256_max_epu32(largest, _mm256_abs_epi32(sides));
    const __m256d r = _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(sides)), divisor);
    const __m256d m = _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(sides, 1)), divisor);
    _mm_storeu_ps(ref + k, _mm256_cvtpd_ps(_mm256_mul_pd(refFactor, r)));
    _mm_storeu_ps(in + k, _mm256_cvtpd_ps(_mm256_mul_pd(inFactor, m)));
  }
  alignas(32) std::uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), largest);
  for (int i = 0; i < 4; ++i) {
    maxima.ref = std::max(maxima.ref, lanes[i]);
    maxima.in = std::max(maxima.in, lanes[4 + i]);
  }
  return whole;
}
#define BALLOON_CONVERT_AVX2 1
#else
#define BALLOON_CONVERT_AVX2 0
#endif

}  // namespace

LevelPeaks ConvertRecording(std::span<const std::uint8_t> captureCopy, std::span<float> refRecord,
                            std::span<float> inRecord, const MlsSettings& settings) {
  const std::size_t frames =
      std::min({kConvertedFrames, captureCopy.size() / 8, refRecord.size(), inRecord.size()});
  // Only what the conversion does not write is cleared.
  for (std::span<float> record : {refRecord, inRecord}) {
    const std::size_t cleared = std::min(kClearedEntries, record.size());
    if (cleared > frames) std::fill(record.begin() + static_cast<std::ptrdiff_t>(frames),
                                    record.begin() + static_cast<std::ptrdiff_t>(cleared), 0.0f);
  }
  const double refSign = settings.refSign < 0 ? -1.0 : 1.0;
  const double inSign = settings.inSign < 0 ? -1.0 : 1.0;
  Maxima maxima;
  std::size_t done = 0;
#if BALLOON_CONVERT_AVX2
  if (simd::UseAvx2())
    done = ConvertAvx2(captureCopy.data(), frames, refRecord.data(), inRecord.data(), refSign,
                       inSign, maxima);
#endif
  maxima = ConvertPlain(captureCopy.data(), done, frames, refRecord.data(), inRecord.data(),
                        refSign, inSign, maxima);
  // |x| / 42000 grows with |x|, so the largest quotient, rounded to float, is the peak the
  // sample-by-sample comparison keeps.
  return {static_cast<float>(maxima.ref / kSampleDivisor),
          static_cast<float>(maxima.in / kSampleDivisor)};
}

}  // namespace balloon
