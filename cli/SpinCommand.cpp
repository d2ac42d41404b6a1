/*
 * Implements the spin subcommand. Parse reads the arguments into SpinOptions and fills the default
 * chart name and output folder from the balloon file's path. RunSpinCommand then reads the balloon
 * file and opens it as a measured balloon. When asked, it turns the data into the far field. It
 * makes the output folder, computes the spinorama at the file's sampling rate and writes the
 * tables and the chart. Any failure ends the command with the code returned by ReportUsage or
 * ReportBadInput, after printing each file already written.
 */
#include "cli/SpinCommand.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "analysis/Spinorama.h"
#include "cli/Arguments.h"
#include "cli/BalloonInput.h"
#include "files/BalloonFile.h"
#include "mls/MlsDialogControls.h"
#include "platform/SpinoramaPicture.h"

namespace balloon::cli {

namespace {

// Shown by the usage reporting for --help and alongside every usage error.
constexpr const char* kHelp =
    "Usage: balloon-cli spin FILE.bal [options]\n"
    "\n"
    "Writes the standard directivity figures (CTA-2034-A, the \"spinorama\") of a balloon\n"
    "file, from its horizontal and vertical orbits at 10 degree steps:\n"
    "  spin.txt          frequency (Hz), On Axis, Listening Window, Early Reflections,\n"
    "                    Sound Power, Sound Power DI, Early Reflections DI, Estimated\n"
    "                    In-Room Response and the whole-sphere Sound Power (dB), one row\n"
    "                    per frequency below half the sampling rate; nan where a curve\n"
    "                    has no data\n"
    "  reflections.txt   the floor, ceiling, front wall, side wall and rear wall bounces\n"
    "  spinorama.png     the chart: levels on the left axis, the two DIs on the right\n"
    "\n"
    "Options:\n"
    "  --out DIR         folder for the files, made if missing\n"
    "                    (default: \"<FILE name>-spin\" beside FILE)\n"
    "  --er WAY          how Early Reflections is made of the five bounces:\n"
    "                    pooled    every direction of the five once (default; the curve\n"
    "                              published near-field measurements show)\n"
    "                    standard  the mean of the five bounce curves\n"
    "  --name NAME       name in the chart's title (default: FILE's name without .bal)\n"
    "  --size WxH        picture size in pixels, 400..8000 x 300..8000 (default 1100x650)\n"
    "  --far-field       work from the far field: the sound field fitted to the balloon,\n"
    "                    read far away and referred back to the measurement distance\n"
    "                    (2 m; docs/directivity.md); frequencies the grid cannot hold\n"
    "                    read nan\n"
    "  --help            this text\n";

int Usage(const std::string& problem) { return ReportUsage("spin", problem, kHelp); }

int BadInput(const std::string& message) { return ReportBadInput("spin", message); }

// folder and name stay empty until Parse fills their defaults; plot starts with the PlotOptions
// defaults.
struct SpinOptions {
  std::string input, folder, name;
  EarlyReflectionsAverage average = EarlyReflectionsAverage::kPooledDirections;
  PlotOptions plot;
  bool farField = false;
};

// Returns an exit code when the command must end now, and nullopt when the options are complete.
// CommandLine is told that --far-field is a plain flag and that the four other options take a
// value.
std::optional<int> Parse(const Args& args, SpinOptions& o) {
  CommandLine line(args, "spin", kHelp, "balloon file", {"--far-field"}, {"--out", "--er", "--name", "--size"});
  while (line.Next()) {
    const std::string& a = line.Option();
    const std::string& value = line.Value();
    // For example, "--er mean" gives "bad value 'mean' for --er: expected pooled or standard".
    const auto bad = [&](const std::string& expected) {
      return Usage("bad value '" + value + "' for " + a + ": expected " + expected);
    };
    if (a == "--far-field") {
      o.farField = true;
    } else if (a == "--out") {
      if (value.empty()) return Usage("--out needs a folder");
      o.folder = value;
    } else if (a == "--name") {
      o.name = value;
    } else if (a == "--er") {
      if (value == "pooled") o.average = EarlyReflectionsAverage::kPooledDirections;
      else if (value == "standard") o.average = EarlyReflectionsAverage::kFiveCurves;
      else return bad("pooled or standard");
    } else {  // --size
      // "1100x650" splits at the first x into 1100 and 650. A value with no x, or one whose width
      // or height lies outside its range (say "300x650"), is rejected as a whole.
      const std::size_t x = value.find('x');
      const auto w = x == std::string::npos ? std::nullopt : ParseWholeNumber(value.substr(0, x), 400, 8000);
      const auto h = x == std::string::npos ? std::nullopt : ParseWholeNumber(value.substr(x + 1), 300, 8000);
      if (!w || !h) return bad("WxH, whole pixels, 400..8000 x 300..8000");
      o.plot.width = *w;
      o.plot.height = *h;
    }
  }
  // The command line reports an exit code when parsing itself ended the run, and that code is
  // returned unchanged.
  if (line.Ended()) return line.Ended();
  o.input = line.File();
  if (o.input.empty()) return Usage("no balloon file given");
  // Defaults: the title name is the file's stem, and the folder sits beside the file with "-spin"
  // added.
  if (o.name.empty()) o.name = BalloonStem(o.input);
  if (o.folder.empty()) o.folder = BesideBalloon(o.input, "-spin");
  return std::nullopt;
}

}  // namespace

int RunSpinCommand(const Args& args) {
  SpinOptions o;
  if (const auto stop = Parse(args, o)) return *stop;
  // The matrix is the store the file is read into; the opened balloon and the far-field step both
  // work on it.
  auto matrix = std::make_unique<BalloonMatrix>();
  const BalloonReadResult read = ReadBalloonFile(o.input, *matrix);
  // Each of the three read failures gets its own message; every other status goes on to opening.
  if (read.status == BalloonReadStatus::kCannotOpen)
    return BadInput("cannot open '" + o.input + "': " + read.error);
  if (read.status == BalloonReadStatus::kNotRecognized)
    return BadInput("'" + o.input + "': " + kBalloonNotRecognized);
  if (read.status == BalloonReadStatus::kNotNumbers) return BadInput("'" + o.input + "': " + read.error);
  // Opening uses the angle step and the index range recorded in the file's settings.
  const BalloonOpening opened =
      OpenMeasuredBalloon(*matrix, read.settings.angleStep, read.settings.fromIndex, read.settings.toIndex);
  if (!opened.balloon) return BadInput("'" + o.input + "': " + opened.error);
  if (o.farField) {
    // An empty problem string means the conversion succeeded.
    if (const std::string problem = ToFarField(*matrix, *opened.balloon, "spin"); !problem.empty())
      return BadInput("'" + o.input + "': " + problem);
  }
  // The folder is made only after every input check, so bad input leaves no folder behind.
  if (const std::string problem = MakeFolder(o.folder); !problem.empty()) return BadInput(problem);

  // The rate comes from the file's rate index, and the Early Reflections way from --er.
  const Spinorama spin = ComputeSpinorama(*opened.balloon, SampleRate(read.settings.rateIndex), o.average);
  const ExportResult result =
      WriteSpinorama(spin, o.folder, "", "Spinorama - " + QString::fromStdString(o.name), o.plot);
  // Every path written is printed, even when a later write failed.
  for (const std::string& path : result.written) std::printf("wrote %s\n", path.c_str());
  if (!result.ok) return BadInput(result.error);
  return kExitOk;
}

}  // namespace balloon::cli
