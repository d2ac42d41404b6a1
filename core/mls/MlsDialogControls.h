#pragma once
// The measurement dialog's control numbers and the fixed entries of its lists. The Qt
// dialog names each widget by its number; the logic addresses them through Controls.

#include <array>
#include <string_view>

#include "base/StationNumbers.h"

namespace balloon {

constexpr const char* kMlsDialogTitle = "MLS Measurement";

namespace mls {

// Plot areas, drawn by the dialog itself.
constexpr int kLevelMeter = 10000;
constexpr int kImpulsePlot = 10017;
constexpr int kTimeScale = 10018;
constexpr int kSplPlot = 10019;
constexpr int kDbScale = 10020;
constexpr int kFrequencyScale = 20028;

// Lists.
constexpr int kMlsLengthList = 10003;
constexpr int kRateList = 10004;
constexpr int kWindowTypeList = 10005;
constexpr int kSmoothingList = 10011;
constexpr int kFromList = 20024;
constexpr int kToList = 20025;

// Scroll bars and the labels the dialog writes.
constexpr int kVolumeBar = 10006;
constexpr int kFftWindowBar = 10021;
constexpr int kRefMeterLabel = 20001;
constexpr int kInMeterLabel = 20002;
constexpr int kVolumeLabel = 20005;
constexpr int kFftWindowLabel = 20011;
constexpr int kPreEmphasisLabel = 20013;

// Buttons.
constexpr int kRunMlsButton = 10007;
constexpr int kClearSplButton = 10008;
constexpr int kIrToSplButton = 10009;
constexpr int kCreateCalibrationButton = 20036;

// Edits.
constexpr int kAddDbEdit = 10010;
constexpr int kWindowWidthEdit = 10012;
constexpr int kFrontWindowEdit = 10013;
constexpr int kWindowTimeEdit = 10015;
constexpr int kPreEmphasisEdit = 10022;
constexpr int kF3dbEdit = 20031;
constexpr int kQEdit = 20032;
constexpr int kSlopeEdit = 20033;

// Check boxes.
constexpr int kFrontWindowCheck = 10014;
constexpr int kShowWindowCheck = 10016;
constexpr int kTwoChannelsCheck = 20023;
constexpr int kShowPhaseCheck = 20029;
constexpr int kSavedIrCheck = 20030;
constexpr int kMatchedFilterCheck = 20034;
constexpr int kUseCalibrationCheck = 20035;
constexpr int kInvertInCheck = 20038;
constexpr int kInvertRefCheck = 20039;

// The main window's timer that paces the automated sequence: a refused run stops it.
constexpr int kSequenceTimer = timer::kSequenceWait;

// Group boxes.
constexpr int kSignalGeneratorGroup = 21001;
constexpr int kFrequencyScaleGroup = 21002;
constexpr int kAudioDevicesGroup = 21003;
constexpr int kMatchedFilterGroup = 21004;
constexpr int kCalibrationGroup = 21005;

// Beyond the dialog's MLS controls, in a group of their own below "Calibration File": the
// test signal and the sweep's settings.
constexpr int kStimulusGroup = 21010;
constexpr int kStimulusList = 21011;
constexpr int kSweepStartEdit = 21012;
constexpr int kSweepStopEdit = 21013;
constexpr int kSweepLengthEdit = 21014;
constexpr int kSweepFadeInEdit = 21015;
constexpr int kSweepFadeOutEdit = 21016;

}  // namespace mls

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
