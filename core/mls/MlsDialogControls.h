#pragma once
// The fixed entries of the measurement dialog's lists and what their indexes stand for. The
// dialog's control numbers are with the program's other numbers in base/StationNumbers.h.

#include <array>
#include <string_view>

#include "base/StationNumbers.h"

namespace balloon {

/// The entries of the stimulus list, in the order of MlsSettings::stimulus.
constexpr std::array<std::string_view, 2> kStimulusTexts = {"MLS", "Sweep"};

constexpr std::array<std::string_view, 6> kMlsLengthTexts = {"8191",  "16383",  "32767",
                                                             "65535", "131071", "262143"};
constexpr std::array<int, 8> kSampleRates = {11025, 12000, 22050, 24000,
                                             44100, 48000, 96000, 192000};
constexpr std::array<std::string_view, 8> kRateTexts = {"11025", "12000", "22050", "24000",
                                                        "44100", "48000", "96000", "192000"};
constexpr std::array<std::string_view, 10> kWindowTypeTexts = {
    "Blackmann-Harris",      "Hanning",           "Rectangular",
    "Kaiser-Bessel",         "Semi-Rectangular",  "Blackmann-Harris Symm",
    "Hanning Symm",          "Kaiser-Bessel Symm", "Semi-Rectangular Symm",
    "Rectangular Symm"};
constexpr std::array<std::string_view, 6> kSmoothingTexts = {"1/3 oct",  "1/6 oct",  "1/12 oct",
                                                             "1/24 oct", "1/48 oct", "None"};
constexpr std::array<std::string_view, 10> kFromTexts = {
    "1.0 Hz",  "2.0 Hz",  "5.0 Hz",   "10.0 Hz",  "20.0 Hz",
    "50.0 Hz", "100.0 Hz", "200.0 Hz", "500.0 Hz", "1000.0 Hz"};
constexpr std::array<std::string_view, 8> kToTexts = {"500.0 Hz",   "1000.0 Hz",  "2000.0 Hz",
                                                      "5000.0 Hz",  "10000.0 Hz", "20000.0 Hz",
                                                      "50000.0 Hz", "100000.0 Hz"};

// Window types from this index on are the symmetric ("Symm") ones.
constexpr int kFirstSymmetricWindow = 5;

/// The MLS length index limited to the list (0..5).
constexpr int ClampedLengthIndex(int index) { return index < 0 ? 0 : index > 5 ? 5 : index; }
/// The sampling-rate index limited to the list (0..7).
constexpr int ClampedRateIndex(int index) { return index < 0 ? 0 : index > 7 ? 7 : index; }
/// The sequence order of a length index: 13..18.
constexpr int MlsOrder(int lengthIndex) { return ClampedLengthIndex(lengthIndex) + 13; }
/// The sampling rate of a rate index, in samples per second.
constexpr int SampleRate(int rateIndex) { return kSampleRates[ClampedRateIndex(rateIndex)]; }
/// The smoothing half-width in frequency points: 5 for "1/3 oct" .. 0 for "None".
constexpr int SmoothingSpan(int smoothingIndex) {
  const int span = 5 - smoothingIndex;
  return span < 0 ? 0 : span > 5 ? 5 : span;
}

}  // namespace balloon
