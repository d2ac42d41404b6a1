/*
 * Analyses a two-channel WAV recording of an exponential sweep the way the measurement dialog
 * does. The sweep's parameters are read from the WAV comment, and the rate must be in the Sampling
 * Rate list. The channels are scaled to station units and deconvolved, and the impulse responses
 * are placed in the work stores, where ComputeSplCurve makes the response curve. The harmonic and
 * THD curves come from the deconvolution. One text row per frequency point is written to the
 * output file in one atomic write.
 */
#include "cli/SweepAnalyze.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "base/AtomicFile.h"
#include "cli/Arguments.h"
#include "dsp/ExpSweep.h"
#include "dsp/SweepDeconvolution.h"
#include "files/WavFile.h"
#include "mls/MeasurementResults.h"
#include "mls/MlsDialogControls.h"
#include "mls/SplCurve.h"
#include "mls/TimingReference.h"

namespace balloon::cli {

namespace {

// The dialog's conversion: a full-scale 24-bit sample (2^31 in its container) / 42000.
constexpr double kStationUnitsPerFullScale = 2147483648.0 / 42'000.0;

// Reports the message for the analyze command and returns its bad-input code.
int BadInput(const std::string& message) { return ReportBadInput("analyze", message); }

// Adds four spaces and the value to two decimals, or "nan" for an infinite or NaN value, so every
// row keeps the same number of columns.
void AppendValue(std::string& line, double value) {
  char text[32];
  if (std::isfinite(value))
    std::snprintf(text, sizeof text, "    %.2f", value);
  else
    std::snprintf(text, sizeof text, "    nan");
  line += text;
}

}  // namespace

// Compares the last four characters without regard to case: "TAKE.WAV" matches, and any name
// shorter than four characters does not.
bool IsSweepRecordingName(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".wav";
}

int AnalyzeSweepRecording(const std::string& input, const std::string& output, const SweepAnalysisWork& work,
                          const FrequencyAxis& axis, MlsSettings& settings, OperatorMessages& messages) {
  const WavReadResult read = ReadWavFile(input);
  if (!read.recording) return BadInput(read.error);
  const WavRecording& wav = *read.recording;
  ExpSweepSettings sweepSettings;
  sweepSettings.sampleRate = wav.sampleRate;
  if (!ParseSweepText(wav.comment, sweepSettings))
    return BadInput(input + " does not say which sweep was played (its comment holds no sweep "
                            "description; 'balloon-cli record --stimulus sweep' writes one)");
  if (const std::string problem = SweepSettingsProblem(sweepSettings); !problem.empty())
    return BadInput(input + ": " + problem);
  // The index of the matching list rate is searched for; a rate missing from the list is rejected
  // below.
  int rateIndex = -1;
  for (std::size_t i = 0; i < kSampleRates.size(); ++i)
    if (kSampleRates[i] == wav.sampleRate) rateIndex = static_cast<int>(i);
  if (rateIndex < 0)
    return BadInput(input + " was recorded at " + std::to_string(wav.sampleRate) +
                    " Hz, which is not a rate of the Sampling Rate list");
  settings.rateIndex = rateIndex;
  // The responses are placed in the stores the way a sweep's are placed.
  settings.mlsLengthIndex = kSweepPlacedLengthIndex;

  const ExpSweep sweep(sweepSettings);
  std::unique_ptr<SweepDeconvolution> deconvolution;
  // A failed allocation becomes a bad-input result instead of leaving the command.
  try {
    deconvolution = std::make_unique<SweepDeconvolution>(sweep);
  } catch (const std::bad_alloc&) {
    return BadInput("not enough memory for the sweep's deconvolution");
  }
  // The channels as the dialog converts a recording: station units, with the signs.
  std::vector<float> ref(wav.Frames()), in(wav.Frames());
  // The frames are interleaved: sample 2i is the reference channel and 2i+1 the measured input,
  // each with its sign from the settings.
  for (std::size_t i = 0; i < wav.Frames(); ++i) {
    ref[i] = static_cast<float>(settings.refSign * wav.samples[2 * i] * kStationUnitsPerFullScale);
    in[i] = static_cast<float>(settings.inSign * wav.samples[2 * i + 1] * kStationUnitsPerFullScale);
  }
  deconvolution->Deconvolve(ref, in);
  MeasurementResults results;
  results.peaks =
      deconvolution->PlaceInStores(work.refRecord, work.inRecord, work.inResponseCopy, settings.frontWindowText);
  const SplWork spl{work.refRecord, work.inRecord, work.inResponseCopy, work.windows,
                    work.fft,       work.spectrum, work.calibration,    work.windowCurve};
  const SplOutcome outcome = ComputeSplCurve({spl, axis, settings, messages, results.refCorrection, results.peaks});
  // A failed computation has already told its reasons through the messages, so only the exit code
  // is returned.
  if (!outcome.computed) return kExitBadInput;
  SweepCurves curves;
  deconvolution->ComputeCurves(axis.Values(), curves);

  std::string text;
  text.reserve(kFrequencyPoints * 100);
  // Each row holds frequency, level and phase, then H2, H3 and THD as levels (the SPL plus the
  // ratio in dB), then the same three as percentages: nine columns, ended by CR LF.
  for (int j = 0; j < kFrequencyPoints; ++j) {
    const LevelPhase spl = work.spectrum.responseCurve[j];
    const float ratios[] = {curves.Harmonic(2, j), curves.Harmonic(3, j), curves.thd[static_cast<std::size_t>(j)]};
    std::string line;
    char head[64];
    std::snprintf(head, sizeof head, "%.2f    %.2f    %.2f", axis[j], spl.level, spl.phase);
    line = head;
    for (float r : ratios) AppendValue(line, spl.level + RatioDb(r));
    for (float r : ratios) AppendValue(line, RatioPercent(r));
    text += line + "\r\n";
  }
  // The text is written as one atomic write.
  const WriteResult written =
      WriteFileAtomically(output, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!written.ok) return BadInput("cannot write " + output + ": " + written.error);
  std::printf("wrote %s\n", output.c_str());
  std::printf("%s\n", TimingRemovedLine(outcome.timingMs).c_str());
  return kExitOk;
}

}  // namespace balloon::cli
