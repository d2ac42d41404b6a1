/*
 * Implements the import subcommand. Parse collects the sources in command-line order together with
 * the output options. Each source turns into one or more paths, FRD folders through FrdFiles,
 * sorted. ReadWhole loads each path into memory under a size cap, and the parser for the source's
 * kind turns the bytes into ImportedCurve records gathered in one list. FillImportedBalloon places
 * all the curves into a BalloonMatrix. The command then chooses a sampling-rate index and writes
 * the balloon. A source that fails stops the import before anything is written.
 */
#include "cli/ImportCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "analysis/BalloonImport.h"
#include "analysis/FrdImport.h"
#include "analysis/OrbitTextImport.h"
#include "analysis/SofaImport.h"
#include "base/AtomicFile.h"
#include "cli/Arguments.h"
#include "files/BalloonFile.h"
#include "mls/MlsDialogControls.h"
#include "model/FrequencyAxis.h"
#include "model/Grid.h"

namespace balloon::cli {

namespace {

constexpr const char* kHelp =
    "Usage: balloon-cli import SOURCES --out FILE.bal [options]\n"
    "\n"
    "Makes a balloon file from measurements made elsewhere. Levels are interpolated onto\n"
    "the station's 750-point frequency axis (level and unwrapped phase against log\n"
    "frequency; phase 0 when the source has none). Frequencies outside a source's band and\n"
    "directions no source gives stay unmeasured (zero).\n"
    "\n"
    "Sources (any mix, each option may be repeated):\n"
    "  --horizontal FILE   an orbit text file (\"SPL Horizontal\") of a near-field scanner or\n"
    "                      a review: quoted title, curve names (\"On-Axis\", \"10°\", ...),\n"
    "                      column headers, then frequency and level columns per curve\n"
    "  --vertical FILE     the same for the vertical orbit (\"SPL Vertical\")\n"
    "  --frd PATH          an FRD file, or a folder of them, named \"NAME hor 10.frd\",\n"
    "                      \"NAME ver -10.frd\" (a \"+\" allowed), \"NAME_H10.frd\" or\n"
    "                      \"NAME_V-10.frd\"\n"
    "  --sofa FILE         a SOFA file of the convention FreeFieldDirectivityTF\n"
    "\n"
    "Options:\n"
    "  --out FILE.bal      the balloon file to write (required)\n"
    "  --name NAME         the FRD set to take from a folder holding several\n"
    "  --step 5|10         grid step (default: 10 when every direction lies on it, else 5)\n"
    "  --force-plane       take an orbit file whose title names the other orbit\n"
    "  --help              this text\n";

int Usage(const std::string& problem) { return ReportUsage("import", problem, kHelp); }

int BadInput(const std::string& message) { return ReportBadInput("import", message); }

// Text and SOFA files of a loudspeaker are megabytes; a file far larger is not one.
constexpr std::uintmax_t kLargestSource = 512u << 20;

// kind is the option name without its leading dashes: "horizontal", "vertical", "frd" or "sofa".
// RunImportCommand dispatches on it.
struct Source {
  std::string kind, path;
};

// step stays empty when --step is not given and is passed to FillImportedBalloon unchanged. name
// applies to every --frd folder.
struct ImportOptions {
  std::vector<Source> sources;
  std::string out, name;
  std::optional<GridStep> step;
  bool forcePlane = false;
};

// Returns the file's bytes, or nullopt with error set. The steps are: check readability, query the
// size, enforce the cap, then read exactly that many bytes.
std::optional<std::vector<std::uint8_t>> ReadWhole(const std::string& path, std::string& error) {
  if (std::string problem = CheckReadableFile(path); !problem.empty()) {
    error = "cannot open '" + path + "': " + problem;
    return std::nullopt;
  }
  std::error_code code;
  const auto size = std::filesystem::file_size(path, code);
  if (code) {
    error = "cannot open '" + path + "': " + code.message();
    return std::nullopt;
  }
  if (size > kLargestSource) {
    error = "'" + path + "' is larger than 512 MB";
    return std::nullopt;
  }
  // Clearing errno lets the message tell an OS error apart from a file that ended early, for
  // example one that shrank after its size was taken.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
    error = "cannot read '" + path + "': " + (errno != 0 ? std::strerror(errno) : "it ended early");
    return std::nullopt;
  }
  return bytes;
}

// Returns the exit code to stop with, or nullopt when the import should go on.
std::optional<int> Parse(const Args& args, ImportOptions& o) {
  CommandLine line(args, "import", kHelp, "argument", {"--force-plane"},
                   {"--horizontal", "--vertical", "--frd", "--sofa", "--out", "--name", "--step"});
  while (line.Next()) {
    const std::string& a = line.Option();
    const std::string& value = line.Value();
    if (a == "--force-plane") {
      o.forcePlane = true;
    } else if (a == "--out") {
      o.out = value;
    } else if (a == "--name") {
      o.name = value;
    } else if (a == "--step") {
      if (value != "5" && value != "10") return Usage("bad value '" + value + "' for --step: expected 5 or 10");
      // Only the exact texts "5" and "10" are accepted, so "05" or "10.0" are refused.
      o.step = value == "5" ? kStep5 : kStep10;
    } else {
      // Every other value option is a source. substr(2) strips the "--" to give the kind.
      o.sources.push_back({a.substr(2), value});
    }
  }
  if (line.Ended()) return line.Ended();
  // A bare argument is refused because each source must be named by its option.
  if (!line.File().empty()) return Usage("unexpected argument '" + line.File() + "' (sources take an option)");
  if (o.sources.empty()) return Usage("no source given (--horizontal, --vertical, --frd or --sofa)");
  if (o.out.empty()) return Usage("no balloon file to write (--out FILE.bal)");
  return std::nullopt;
}

// The FRD files a --frd PATH stands for: the file itself, or a folder's files of one set.
std::optional<std::vector<std::string>> FrdFiles(const std::string& path, const std::string& wanted,
                                                 std::string& error) {
  std::error_code code;
  // A path that is not a folder, including one whose check fails, is taken as a single FRD file.
  // Its name must parse so that its orbit and angle are known.
  if (!std::filesystem::is_directory(path, code)) {
    if (!ParseFrdFileName(path)) {
      error = "'" + path + "': cannot tell the orbit and angle from the name (expected \"NAME hor 10.frd\", "
              "\"NAME ver -10.frd\", \"NAME_H10.frd\" or \"NAME_V-10.frd\")";
      return std::nullopt;
    }
    return std::vector<std::string>{path};
  }
  // Sets are keyed by the parsed NAME. Files not named by orbit and angle are skipped without
  // notice. The map keeps names sorted, so the ambiguity message lists them alphabetically.
  std::map<std::string, std::vector<std::string>> sets;
  for (const auto& entry : std::filesystem::directory_iterator(path, code)) {
    const std::string file = entry.path().string();
    if (const auto parsed = ParseFrdFileName(file)) sets[parsed->name].push_back(file);
  }
  if (code) {
    error = "cannot list the folder '" + path + "': " + code.message();
    return std::nullopt;
  }
  // When --name is given it must match a set, even if the folder holds only one.
  if (!wanted.empty()) {
    if (!sets.count(wanted)) {
      error = "the folder '" + path + "' holds no FRD set named \"" + wanted + "\"";
      return std::nullopt;
    }
    return sets[wanted];
  }
  if (sets.empty()) {
    error = "the folder '" + path + "' holds no FRD files named by orbit and angle";
    return std::nullopt;
  }
  // Several sets and no --name is refused rather than guessed.
  if (sets.size() > 1) {
    std::string names;
    for (const auto& [name, files] : sets) names += (names.empty() ? "\"" : ", \"") + name + "\"";
    error = "the folder '" + path + "' holds several FRD sets (" + names + "): choose one with --name";
    return std::nullopt;
  }
  return sets.begin()->second;
}

}  // namespace

int RunImportCommand(const Args& args) {
  ImportOptions o;
  if (const auto stop = Parse(args, o)) return *stop;

  std::vector<ImportedCurve> curves;
  std::string error;
  for (const Source& s : o.sources) {
    // Every source other than FRD stands for exactly one path.
    std::vector<std::string> paths{s.path};
    if (s.kind == "frd") {
      const auto files = FrdFiles(s.path, o.name, error);
      if (!files) return BadInput(error);
      paths = *files;
      // Sorting makes the curve order follow the paths, not the order the folder listing returned
      // them in.
      std::sort(paths.begin(), paths.end());
    }
    for (const std::string& path : paths) {
      const auto bytes = ReadWhole(path, error);
      if (!bytes) return BadInput(error);
      if (s.kind == "horizontal" || s.kind == "vertical") {
        const Plane plane = s.kind == "horizontal" ? Plane::kHorizontal : Plane::kVertical;
        OrbitTextResult read = ParseOrbitText(*bytes, plane, o.forcePlane, path);
        if (!read.error.empty())
          return BadInput("'" + path + "': " + read.error + (read.titleNamesOtherPlane ? " (--force-plane takes it anyway)" : ""));
        curves.insert(curves.end(), read.curves.begin(), read.curves.end());
      } else if (s.kind == "frd") {
        FrdReadResult read = ParseFrdText(*bytes, path);
        if (!read.error.empty()) return BadInput("'" + path + "': " + read.error);
        // Dereferencing is sound because both branches of FrdFiles return only names that parse.
        // OrbitDirection converts the orbit and angle into the curve's tilt and horizontal angles.
        const FrdNaming name = *ParseFrdFileName(path);
        OrbitDirection(name.plane, name.angleDeg, read.curve.tiltDeg, read.curve.horizontalDeg);
        curves.push_back(std::move(read.curve));
      } else {
        SofaReadResult read = ParseSofa(*bytes, path);
        if (!read.error.empty()) return BadInput("'" + path + "': " + read.error);
        // Directions off the grid are dropped with a note, and the import goes on.
        if (read.offGrid > 0)
          std::fprintf(stderr, "balloon-cli import: note: '%s': %d directions off the 5 degree grid left out\n",
                       path.c_str(), read.offGrid);
        curves.insert(curves.end(), read.curves.begin(), read.curves.end());
      }
    }
  }

  auto matrix = std::make_unique<BalloonMatrix>();
  ImportSummary summary = FillImportedBalloon(curves, o.step, *matrix);
  // Notes are printed before the ok check, so they appear even when filling fails.
  for (const std::string& note : summary.notes) std::fprintf(stderr, "balloon-cli import: note: %s\n", note.c_str());
  if (!summary.ok) return BadInput(summary.error);
  // The sampling rate: the lowest whose half lies above every imported level, so the
  // exports of the balloon hold what the sources held, and no band above them that
  // they never measured.
  const auto limits = FrequencyAxisLimits(summary.settings.fromIndex, summary.settings.toIndex);
  // Falls back to the axis top when no level's frequency is known, and to 0 when there is no axis
  // either. With 0, every rate qualifies and index 0 is chosen.
  const double highest = summary.highestHz > 0 ? summary.highestHz : limits ? limits->fMax : 0.0;
  summary.settings.rateIndex = int(kSampleRates.size()) - 1;
  // Scanning from the last index down and overwriting on each match leaves the lowest index whose
  // half-rate exceeds highest. If none exceeds it, the last index stays. Example: at 20000 Hz,
  // 44100 passes (half 22050) and 32000 fails (half 16000).
  for (int i = int(kSampleRates.size()) - 1; i >= 0; --i)
    if (kSampleRates[std::size_t(i)] / 2.0 > highest) summary.settings.rateIndex = i;
  const WriteResult written = WriteBalloonFile(o.out, *matrix, summary.settings);
  if (!written.ok) return BadInput("Unable to write " + o.out + ": " + written.error);
  // The printed step comes from the grid code that FillImportedBalloon chose, so it reflects any
  // default choice.
  std::printf("imported %d curves onto %d directions of a %d degree balloon, %g Hz .. %g Hz\nwrote %s\n",
              summary.curvesUsed, summary.pointsFilled, Grid(Grid::StepOfCode(summary.settings.angleStep)).StepDegrees(),
              limits ? limits->fMin : 0.0, limits ? limits->fMax : 0.0, o.out.c_str());
  return kExitOk;
}

}  // namespace balloon::cli
