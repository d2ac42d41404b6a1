/*
 * Implements the extrapolate subcommand. It parses the options into a target distance, output
 * paths, an optional grid step and fit settings, then gets a fitted sound field in one of two
 * ways: it reads a field file directly, or it loads a balloon and expands it with ExpandBalloon.
 * It prints a summary of the fit and can save the field. It then renders a balloon at the new
 * distance onto the chosen grid, writes it, and writes a timing sidecar beside it. Every failure
 * returns at once through Usage or BadInput, so each step runs only after all earlier ones
 * succeeded.
 */
#include "cli/ExtrapolateCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cli/Arguments.h"
#include "cli/BalloonInput.h"
#include "field/BalloonField.h"
#include "field/FieldFile.h"
#include "files/BalloonFile.h"
#include "files/TimingFile.h"
#include "sim/SoundFieldModel.h"

namespace balloon::cli {

namespace {

constexpr const char* kHelp =
    "Usage: balloon-cli extrapolate IN --distance M --out OUT.bal [options]\n"
    "\n"
    "Fits outgoing spherical waves to the complex pressures of a measured balloon, frequency\n"
    "by frequency, and writes the balloon as if measured M metres from the turntables'\n"
    "axis (levels as SPL at M), on the same or a finer grid. IN is a balloon file, or a\n"
    "sound field file written by --coefficients. It prints the origin of the expansion, the\n"
    "fit's relative residual and the band the grid cannot hold: frequencies there are left\n"
    "unmeasured in OUT.bal, never extrapolated. docs/directivity.md explains the expansion.\n"
    "\n"
    "Options:\n"
    "  --distance M        the new microphone distance in metres, 0.3..1000 (required)\n"
    "  --out OUT.bal       the balloon file to write (required)\n"
    "  --step 10|5         the grid of OUT.bal (default: the measured grid's)\n"
    "  --measured-at M     the distance IN was measured at, in metres (default 2)\n"
    "  --origin X,Y,Z      the expansion's origin in metres from the turntables' axis (x\n"
    "                      toward the microphone at H=0, V=0, y left, z up); default: the\n"
    "                      acoustic centre found from the data, refined so the fit needs\n"
    "                      the lowest order\n"
    "  --coefficients FILE also write the fitted field to FILE (a text sound field file)\n"
    "  --help              this text\n";

int Usage(const std::string& problem) { return ReportUsage("extrapolate", problem, kHelp); }
int BadInput(const std::string& message) { return ReportBadInput("extrapolate", message); }

// Gives three significant digits, switching to kHz from 1000 Hz up: 1500 prints "1.5 kHz", 250
// prints "250 Hz", 12345 prints "12.3 kHz".
std::string Hz(double hz) {
  char b[32];
  if (hz >= 1000) std::snprintf(b, sizeof b, "%.3g kHz", hz / 1000);
  else std::snprintf(b, sizeof b, "%.3g Hz", hz);
  return b;
}

}  // namespace

// The origin is printed first. The return on an empty list is needed because everything after it
// reads front(), back() and indexes the sorted residuals.
void PrintFieldSummary(const BalloonFieldExpansion& field) {
  std::printf("origin: x %.1f mm, y %.1f mm, z %.1f mm from the turntables' axis\n", 1000 * field.origin.x,
              1000 * field.origin.y, 1000 * field.origin.z);
  if (field.fields.empty()) return;
  std::vector<double> residuals;
  int top = 0;
  const FrequencyField* worst = &field.fields.front();
  for (const FrequencyField& f : field.fields) {
    residuals.push_back(f.residual);
    top = std::max(top, f.coefficients.order);
    // The comparison is strict, so on equal residuals the lowest frequency is kept as the worst.
    if (f.residual > worst->residual) worst = &f;
  }
  // Sorting turns the index picks below into order statistics.
  std::sort(residuals.begin(), residuals.end());
  std::printf("fitted: %s .. %s on the %d-degree grid, orders up to %d of the %d it holds\n",
              Hz(field.fields.front().hz).c_str(), Hz(field.fields.back().hz).c_str(), field.stepDeg, top,
              field.gridOrder);
  // With 10 residuals the "median" is element 5 (the upper middle) and the 90 % figure is element
  // 9. With a single residual, both are element 0.
  std::printf("residual: median %.4f, 90 %% below %.4f, worst %.4f at %s\n", residuals[residuals.size() / 2],
              residuals[residuals.size() * 9 / 10], worst->residual, Hz(worst->hz).c_str());
  std::printf("band the grid holds (residual at most 0.1): %s\n", field.UnheldBandText().c_str());
}

int RunExtrapolateCommand(const Args& args) {
  std::optional<double> distance;
  std::string out, coefficients;
  int step = 0;
  FieldSettings settings;
  // The empty list means there are no value-less flags. The six names listed are the options that
  // each take a value.
  CommandLine line(args, "extrapolate", kHelp, "balloon or sound field file", {},
                   {"--distance", "--out", "--step", "--measured-at", "--origin", "--coefficients"});
  while (line.Next()) {
    const std::string& a = line.Option();
    const std::string& value = line.Value();
    if (a == "--distance") {
      // The same 0.3..1000 m range applies to --measured-at, so both distances share one limit.
      distance = ParseDecimal(value);
      if (!distance || *distance < 0.3 || *distance > 1000)
        return Usage("--distance takes metres from 0.3 to 1000, not '" + value + "'");
    } else if (a == "--out") {
      out = value;
    } else if (a == "--coefficients") {
      coefficients = value;
    } else if (a == "--step") {
      const auto s = ParseWholeNumber(value);
      if (!s || (*s != 10 && *s != 5)) return Usage("--step takes 10 or 5, not '" + value + "'");
      step = *s;
    } else if (a == "--measured-at") {
      const auto m = ParseDecimal(value);
      if (!m || *m < 0.3 || *m > 1000) return Usage("--measured-at takes metres from 0.3 to 1000, not '" + value + "'");
      settings.measuredDistanceM = *m;
    } else {  // --origin
      const auto o = ParseFieldOffset(value);
      if (!o) return Usage("--origin takes X,Y,Z in metres, each within +-1, not '" + value + "'");
      settings.origin = Vec3{(*o)[0], (*o)[1], (*o)[2]};
    }
  }
  // Ended carries the exit code when parsing stopped early, for --help or a malformed option.
  if (line.Ended()) return *line.Ended();
  const std::string input = line.File();
  if (input.empty()) return Usage("no balloon or sound field file given");
  if (!distance) return Usage("--distance M is required");
  if (out.empty()) return Usage("--out OUT.bal is required");

  FieldFileContents field;
  std::optional<double> timingMs;  // the measured balloon's timing reference, when known
  // A field file already holds the fit and its settings, so no expansion runs and timingMs stays
  // empty.
  if (LooksLikeFieldFile(input)) {
    FieldFileRead read = ReadFieldFile(input);
    if (!read.contents) return BadInput("'" + input + "': " + read.error);
    field = std::move(*read.contents);
  } else {
    LoadedBalloon loaded = LoadBalloon(input, "extrapolate");
    if (!loaded.balloon) return BadInput(loaded.error);
    field.settings = loaded.settings;  // the trailer travels on to the new balloon
    timingMs = loaded.balloon->TimingMs();
    try {
      // ExpandBalloon reports unusable data by throwing invalid_argument, which becomes a
      // bad-input exit rather than an abort.
      field.field = ExpandBalloon(*loaded.balloon, settings);
    } catch (const std::invalid_argument& e) {
      return BadInput("'" + input + "': " + e.what());
    }
  }
  // The summary prints before any file is written, so it appears even when a later write fails.
  PrintFieldSummary(field.field);
  if (!coefficients.empty()) {
    const WriteResult written = WriteFieldFile(coefficients, field.field, field.settings);
    if (!written.ok) return BadInput("cannot write " + coefficients + ": " + written.error);
    std::printf("wrote %s\n", coefficients.c_str());
  }
  // A step of 0 means --step was not given, and the output keeps the fitted field's grid.
  const int outStep = step ? step : field.field.stepDeg;
  auto matrix = std::make_unique<BalloonMatrix>();
  WriteFieldBalloon(field.field, *distance, outStep, *matrix);
  BalloonFileSettings settingsOut = field.settings;
  // angleStep is a code, not degrees: 1 stands for the 10-degree grid and 0 for the 5-degree one.
  settingsOut.angleStep = outStep == 10 ? 1 : 0;
  const WriteResult written = WriteBalloonFile(out, *matrix, settingsOut);
  if (!written.ok) return BadInput("cannot write " + out + ": " + written.error);
  // Its timing reference is the measured one moved on by the air between the distances.
  BalloonTiming timing;
  if (timingMs)
    timing.ms = *timingMs + 1000.0 * (*distance - field.field.measuredDistanceM) / field.field.speedOfSoundMps;
  // The sidecar is written after the balloon, so this failure leaves a balloon on disk without its
  // timing reference, and the message says so.
  if (const WriteResult sidecar = SaveTimingSidecar(out, timing); !sidecar.ok)
    return BadInput("the balloon was written to " + out + ", but not its timing reference: " + sidecar.error);
  std::printf("wrote %s: the balloon at %.3g m on the %d-degree grid; %s\n", out.c_str(), *distance, outStep,
              TimingLine(timing.ms).c_str());
  return kExitOk;
}

}  // namespace balloon::cli
