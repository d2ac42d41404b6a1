#pragma once
// balloon-cli analyze for a sweep recording (*.wav): the linear curve exactly as for a
// stored MLS recording (the sweep's linear responses go through the dialog's frequency
// response computation with every option of analyze), and beside it the 2nd and 3rd
// harmonics and the total harmonic distortion.

#include <span>
#include <string>

#include "base/OperatorMessages.h"
#include "cli/Commands.h"
#include "model/FrequencyAxis.h"
#include "model/Settings.h"
#include "model/Workspaces.h"

namespace balloon::cli {

/// Whether a recording's name ends in ".wav" (any case).
bool IsSweepRecordingName(const std::string& path);

/// Where the analysis lays out the sweep's linear responses (as the MLS recovery of order 18
/// lays them out: the records and the copy as long as the station's) and computes the curve.
struct SweepAnalysisWork {
  std::span<float> refRecord;
  std::span<float> inRecord;
  std::span<float> inResponseCopy;
  AnalysisWindows& windows;
  FftTables& fft;
  SpectrumWork& spectrum;  // the curve is left in its ResponseCurve
  std::span<const LevelPhase, kFrequencyPoints> calibration;
  std::span<float, kFrequencyPoints> windowCurve;
};

/// Analyses the WAV recording `input` with the dialog `settings` (its rate and length are
/// set from the file) and writes `output`: 750 lines of frequency (Hz), SPL (dB), phase
/// (degrees), H2, H3 and THD as levels on the SPL's scale (dB), and H2, H3 and THD in
/// percent of the fundamental; "nan" where a harmonic is not measured; CR LF line ends.
/// Returns 0 when written, 1 for a recording the analysis refuses or a failed write.
int AnalyzeSweepRecording(const std::string& input, const std::string& output, const SweepAnalysisWork& work,
                          const FrequencyAxis& axis, MlsSettings& settings, OperatorMessages& messages);

}  // namespace balloon::cli
