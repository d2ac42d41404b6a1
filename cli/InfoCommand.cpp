/*
 * Implements the info subcommand. It reads a balloon and stops with a bad-input exit unless the
 * read succeeded. It then scans every grid point to count the measured ones and to find the range
 * of finite levels. It prints the stored settings through text tables indexed by their stored
 * values, then the timing from the sidecar beside the file. Last, it estimates and prints the
 * acoustic centre. A refused timing file is reported on stderr but still ends with exit code 0.
 */
#include "cli/InfoCommand.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/Arguments.h"
#include "cli/BalloonInput.h"
#include "field/BalloonField.h"
#include "files/BalloonFile.h"
#include "files/TimingFile.h"
#include "mls/MlsDialogControls.h"
#include "mls/TimingReference.h"
#include "model/FrequencyAxis.h"
#include "model/Grid.h"

namespace balloon::cli {

namespace {

constexpr const char* kUsage =
    "Usage: balloon-cli info FILE.bal\n"
    "\n"
    "Prints the settings stored with a balloon (analysis window, rate, smoothing, FFT window\n"
    "start, frequency range), its grid step, the frequency axis, the range of measured\n"
    "levels, how many grid points hold a measurement, and the timing reference taken out of\n"
    "every point's phase (kept beside the balloon in FILE.timing), and the acoustic centre:\n"
    "where the sound comes from relative to the turntables' axis (x toward the microphone\n"
    "at 0, 0; y to the loudspeaker's left; z up), found from how the group delay changes\n"
    "with direction over 300 Hz .. 5 kHz, with the microphone distance assumed for it.\n";

// A point counts as measured when any of its used values is not zero.
bool Measured(const BalloonMatrix& m, int v, int h) {
  const auto point = m.Point(v, h);
  // A point is read as 2 × kUsedValuesPerPoint floats. One that is all zeros counts as unmeasured,
  // which is how import leaves directions that no source gives.
  for (int i = 0; i < 2 * kUsedValuesPerPoint; ++i)
    if (point[static_cast<std::size_t>(i)] != 0.0f) return true;
  return false;
}

// The acoustic centre and the microphone distance it was found with. The distance cannot
// be read from the balloon: the timing reference holds the air and the loudspeaker's own
// delay together, so it is shown beside the assumed one, not in its place.
void PrintAcousticCentre(const BalloonMatrix& matrix, const BalloonFileSettings& s, const BalloonTiming& timing) {
  // A default FieldSettings supplies the assumed microphone distance and speed of sound, since the
  // balloon does not store them.
  const FieldSettings field;
  const BalloonOpening opened =
      OpenMeasuredBalloon(matrix, s.angleStep, s.fromIndex, s.toIndex, SampleRate(s.rateIndex));
  // The centre stays empty when the balloon cannot be opened as well as when the estimate fails.
  // Both cases print "not found".
  const std::optional<Vec3> centre =
      opened.balloon ? EstimateAcousticCentre(*opened.balloon, field) : std::nullopt;
  if (centre) {
    std::printf("Acoustic centre: x %.1f mm, y %.1f mm, z %.1f mm from the turntables' axis\n",
                1000 * centre->x, 1000 * centre->y, 1000 * centre->z);
  } else {
    std::printf("Acoustic centre: not found (too few directions, or too narrow a band between 300 Hz and 5 kHz)\n");
  }
  std::printf("Microphone:      %.2f m from the turntables' axis (assumed)", field.measuredDistanceM);
  if (timing.ms)
    std::printf("; the timing reference is %.2f m of air at %.0f m/s", *timing.ms / 1000 * field.speedOfSoundMps,
                field.speedOfSoundMps);
  std::printf("\n");
}

}  // namespace

int RunInfoCommand(const Args& args) {
  // Help is shown only when --help or -h is the sole argument. With other arguments it is refused
  // as an unknown option.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (args.empty()) return ReportUsage("info", "no balloon file given", kUsage);
  if (args.size() > 1) return ReportUsage("info", "one balloon file at a time", kUsage);
  // Any argument starting with '-', and an empty one, is refused rather than opened as a file.
  if (args[0].empty() || args[0][0] == '-')
    return ReportUsage("info", "unknown option '" + args[0] + "'", kUsage);
  const std::string& path = args[0];
  auto matrix = std::make_unique<BalloonMatrix>();
  const BalloonReadResult read = ReadBalloonFile(path, *matrix);
  if (read.status == BalloonReadStatus::kCannotOpen) {
    return ReportBadInput("info", path + ": cannot be opened: " + read.error);
  }
  if (read.status == BalloonReadStatus::kNotRecognized) {
    return ReportBadInput("info", path + ": This Balloon File is NOT Recognized");
  }
  if (read.status == BalloonReadStatus::kNotNumbers) return ReportBadInput("info", path + ": " + read.error);
  const BalloonFileSettings& s = read.settings;
  WarnLimitedSettings("info", *matrix, s);
  FrequencyAxis axis;
  const bool axisOk = axis.Compute(s.fromIndex, s.toIndex);

  const Grid grid(Grid::StepOfCode(s.angleStep));
  const int rows = grid.Rows(), columns = grid.Columns();
  int measured = 0;
  // The infinities act as sentinels: if no finite level is found, lowest stays above highest and
  // the level line says there are none.
  double lowest = INFINITY, highest = -INFINITY;
  for (int v = 0; v < rows; ++v) {
    for (int h = 0; h < columns; ++h) {
      if (!Measured(*matrix, v, h)) continue;
      ++measured;
      for (int k = 0; k < kUsedValuesPerPoint; ++k) {
        // The added 90 puts ShownLevel on the dB SPL scale printed below. Non-finite levels are
        // skipped so they cannot become the minimum or maximum.
        const double level = matrix->ShownLevel(v, h, k) + 90.0;
        if (!std::isfinite(level)) continue;
        lowest = std::min(lowest, level);
        highest = std::max(highest, level);
      }
    }
  }

  std::printf("File:            %s\n", path.c_str());
  std::printf("Grid step:       %d degrees (%d rows x %d columns)\n", grid.StepDegrees(), rows,
              columns);
  std::printf("Measured points: %d of %d\n", measured, rows * columns);
  if (axisOk) {
    // Indexes 0 and 749 are the first and last of the 750 axis points.
    std::printf("Frequency axis:  %.3f Hz to %.1f Hz, 750 points (%s to %s)\n",
                static_cast<double>(axis[0]), static_cast<double>(axis[749]),
                std::string(kFromTexts[static_cast<std::size_t>(s.fromIndex)]).c_str(),
                std::string(kToTexts[static_cast<std::size_t>(s.toIndex)]).c_str());
  } else {
    std::printf("Frequency axis:  none (From %d and To %d give no range)\n", s.fromIndex,
                s.toIndex);
  }
  if (measured > 0 && lowest <= highest) {
    std::printf("Level range:     %.1f dB to %.1f dB SPL\n", lowest, highest);
  } else {
    std::printf("Level range:     no measured levels\n");
  }
  // The stored indices select entries of the text tables directly.
  std::printf("Analysis window: %s\n",
              std::string(kWindowTypeTexts[static_cast<std::size_t>(s.windowType)]).c_str());
  std::printf("Sampling rate:   %s Hz\n",
              std::string(kRateTexts[static_cast<std::size_t>(s.rateIndex)]).c_str());
  std::printf("Smoothing:       %s\n",
              std::string(kSmoothingTexts[static_cast<std::size_t>(s.smoothingIndex)]).c_str());
  std::printf("FFT window:      %d\n", s.fftWindowStart);
  BalloonTiming timing;
  // An empty return means nothing was refused. This separates a missing sidecar from a rejected
  // one in the message.
  const std::string refused = LoadTimingSidecar(path, timing);
  if (timing.ms) {
    std::printf("Timing:          %s\n", TimingRemovedLine(*timing.ms).c_str());
  } else {
    std::printf("Timing:          not known (%s)\n",
                refused.empty() ? "no timing file beside the balloon" : "its timing file was refused");
    if (!refused.empty()) std::fprintf(stderr, "balloon-cli info: %s\n", refused.c_str());
  }
  // The centre comes last because its line also restates the timing reference as a distance of
  // air.
  PrintAcousticCentre(*matrix, s, timing);
  return kExitOk;
}

}  // namespace balloon::cli
