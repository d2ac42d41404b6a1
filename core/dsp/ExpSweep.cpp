/*
 * Checks sweep settings, turns durations into sample counts, and renders the exponential sweep as
 * float samples or as stereo play frames. The constructor derives the rate constant once; Generate
 * and WritePlayFrames then use the same phase formula and the same two half-Hann fades, so both
 * outputs follow one curve. Describe writes the settings as text and ParseSweepText reads that
 * exact text back.
 */
#include "dsp/ExpSweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "base/TextNumber.h"

namespace balloon {

namespace {

// The MLS's amplitude per volume percent: one step of the upper 24 bits, times 83,386.
constexpr double kPlayScalePerPercent = 21'346'816.0;
// Play samples are rounded to multiples of 256, which leaves the low 8 bits zero. At 100 % the
// peak is 100 × 21,346,816 = 2,134,681,600, just below the int32 maximum of 2,147,483,647.
constexpr double kLowBits = 256.0;

// %g keeps six significant digits, so the text can round a value that has more.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Rises from 0 to 1 over `length` samples (half a Hann window); 1 for length 0.
double HalfHann(double position, double length) {
  // A length of 0 or less means no fade. A position past the fade means full level.
  if (length <= 0 || position >= length) return 1.0;
  if (position <= 0) return 0.0;
  return 0.5 * (1.0 - std::cos(std::numbers::pi * position / length));
}

}  // namespace

std::string SweepSettingsProblem(const ExpSweepSettings& s) {
  if (!(s.sampleRate >= 8'000 && s.sampleRate <= 192'000))
    return "The sweep's sampling rate must be 8000 to 192000 Hz, not " + std::to_string(s.sampleRate) + ".";
  const double half = s.sampleRate / 2.0;
  // The stop is checked before the start, so the start < stop test always compares against a
  // finite stop. The !(x > 0) and !(x < y) forms also reject NaN.
  if (!std::isfinite(s.stopHz) || s.stopHz > half)
    return "The sweep's stop frequency of " + Number(s.stopHz) + " Hz is above half the sampling rate (" +
           Number(half) + " Hz).";
  if (!std::isfinite(s.startHz) || !(s.startHz > 0) || !(s.startHz < s.stopHz))
    return "The sweep's start frequency must be above 0 Hz and below its stop frequency (" +
           Number(s.startHz) + " Hz to " + Number(s.stopHz) + " Hz).";
  if (s.lengthSamples < kMinSweepSamples || s.lengthSamples > kMaxSweepSamples)
    return "The sweep must last " + std::to_string(kMinSweepSamples) + " to " +
           std::to_string(kMaxSweepSamples) + " samples, not " + std::to_string(s.lengthSamples) + ".";
  // Half the length uses integer division, so 4096 samples allow 2048 fade samples in all.
  if (s.fadeInSamples < 0 || s.fadeOutSamples < 0 ||
      static_cast<long>(s.fadeInSamples) + s.fadeOutSamples > s.lengthSamples / 2)
    return "The sweep's fade-in and fade-out must not be negative and together take at most half "
           "the sweep.";
  return {};
}

int SweepSamples(double seconds, int sampleRate) {
  // For example, 5 s at 48,000 Hz gives 240,000. NaN, zero and negative durations give 0, and
  // anything above 2e9 is held at 2,000,000,000.
  const double samples = std::round(seconds * sampleRate);
  if (!(samples > 0)) return 0;
  return samples > 2e9 ? 2'000'000'000 : static_cast<int>(samples);
}

ExpSweep::ExpSweep(const ExpSweepSettings& settings)
    : s_(settings), rateConstant_(settings.lengthSamples / std::log(settings.stopHz / settings.startHz)) {}

double ExpSweep::HarmonicAdvance(int k) const { return rateConstant_ * std::log(static_cast<double>(k)); }

double ExpSweep::FrequencyAt(double n) const { return s_.startHz * std::exp(n / rateConstant_); }

void ExpSweep::Generate(std::span<float> out) const {
  const int length = s_.lengthSamples;
  const double l = rateConstant_;
  const double omega = 2.0 * std::numbers::pi * s_.startHz / s_.sampleRate;
  for (int n = 0; n < length; ++n) {
    // The phase grows to about 10^6 radians: double keeps it exact to far below a degree.
    const double phase = omega * l * std::expm1(n / l);
    // Counting the fade-out from length − 1 − n makes the last sample 0, just as the first sample
    // is 0, whenever the matching fade is nonzero.
    const double fade = HalfHann(n, s_.fadeInSamples) * HalfHann(length - 1 - n, s_.fadeOutSamples);
    out[static_cast<std::size_t>(n)] = static_cast<float>(fade * std::sin(phase));
  }
}

void ExpSweep::WritePlayFrames(std::span<std::int32_t> frames, int volumePercent, int leadInFrames) const {
  // Clearing first leaves the lead-in and every frame after the sweep silent.
  std::fill(frames.begin(), frames.end(), 0);
  const double peak = std::clamp(volumePercent, 0, 100) * kPlayScalePerPercent;
  const double l = rateConstant_;
  const double omega = 2.0 * std::numbers::pi * s_.startHz / s_.sampleRate;
  const int length = s_.lengthSamples;
  const std::size_t frameCount = frames.size() / 2;
  for (int n = 0; n < length; ++n) {
    const std::size_t frame = static_cast<std::size_t>(leadInFrames) + static_cast<std::size_t>(n);
    // A negative lead-in writes nothing. A buffer too short for the sweep keeps only the sweep's
    // beginning.
    if (leadInFrames < 0 || frame >= frameCount) break;
    const double fade = HalfHann(n, s_.fadeInSamples) * HalfHann(length - 1 - n, s_.fadeOutSamples);
    const double value = peak * fade * std::sin(omega * l * std::expm1(n / l));
    const auto sample = static_cast<std::int32_t>(std::lround(value / kLowBits) * static_cast<long>(kLowBits));
    frames[2 * frame] = sample;
    frames[2 * frame + 1] = sample;
  }
}

std::string ExpSweep::Describe() const {
  return "exponential sweep: start " + Number(s_.startHz) + " Hz, stop " + Number(s_.stopHz) +
         " Hz, length " + std::to_string(s_.lengthSamples) + ", fade-in " +
         std::to_string(s_.fadeInSamples) + ", fade-out " + std::to_string(s_.fadeOutSamples);
}

bool ParseSweepText(const std::string& text, ExpSweepSettings& settings) {
  // Literal words between numbers; every number must be finite, the counts whole and in
  // int's range. What they mean is checked later, by SweepSettingsProblem.
  static constexpr const char* kWords[] = {"exponential sweep: start ", " Hz, stop ", " Hz, length ",
                                           ", fade-in ", ", fade-out "};
  double values[5] = {};
  std::size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    const std::string word = kWords[i];
    if (text.compare(at, word.size(), word) != 0) return false;
    at += word.size();
    // The number must start right after the word, so text with a space before the number is
    // refused.
    if (at >= text.size() || std::isspace(static_cast<unsigned char>(text[at]))) return false;
    const NumberRead read = ReadNumber(std::string_view(text).substr(at));
    values[i] = read.value;
    if (read.length == 0 || !std::isfinite(values[i])) return false;
    at += read.length;
    if (i >= 2 && (values[i] != std::floor(values[i]) || std::fabs(values[i]) > 2e9)) return false;
  }
  // Any text left after the fifth number makes the parse fail.
  if (at != text.size()) return false;
  settings.startHz = values[0];
  settings.stopHz = values[1];
  settings.lengthSamples = static_cast<int>(values[2]);
  settings.fadeInSamples = static_cast<int>(values[3]);
  settings.fadeOutSamples = static_cast<int>(values[4]);
  return true;
}

}  // namespace balloon
