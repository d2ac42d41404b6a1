/*
 * Implements balloon-cli export. Parse fills ExportOptions from the command line and supplies the
 * default name and folder. RunExportCommand then loads the balloon and changes it in a fixed
 * order: band narrowed, acoustic centre estimated, far field swapped in, phases referred to the
 * centre, mirroring set. Only then is the folder made and the chosen formats written. The first
 * failing step ends the command with exit 1, and files already written stay.
 */
#include "cli/ExportCommand.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "analysis/CsvExport.h"
#include "analysis/ExportSet.h"
#include "analysis/FrdExport.h"
#include "base/PathText.h"
#include "cli/Arguments.h"
#include "cli/BalloonInput.h"
#include "field/BalloonField.h"

namespace balloon::cli {

namespace {

constexpr const char* kHelp =
    "Usage: balloon-cli export FILE.bal [options]\n"
    "\n"
    "Writes the directivity data of a balloon file. The grid step, the frequency range\n"
    "and the sampling rate come from the file: only frequencies below half the sampling\n"
    "rate, and only values that were measured, are written.\n"
    "  frd   one set per plane, each direction once: \"NAME hor 0.frd\" .. \"NAME hor 180.frd\"\n"
    "        and \"NAME hor -10.frd\" .. \"NAME hor -170.frd\" on a 10-degree grid, likewise\n"
    "        \"NAME ver ...\": frequency (Hz), level (dB SPL), phase (degrees)\n"
    "  csv   \"NAME.csv\": every grid point and frequency with tilt, horizontal angle,\n"
    "        frequency, level and phase\n"
    "  csv-wide  \"NAME-hor.csv\" and \"NAME-ver.csv\": one row per frequency, one level\n"
    "        column and one phase column per direction of the plane (opens in a spreadsheet)\n"
    "  sofa  \"NAME.sofa\": AES69 SOFA, convention FreeFieldDirectivityTF 1.1, complex\n"
    "        pressure in pascals, one receiver per measured direction\n"
    "\n"
    "Options:\n"
    "  --out DIR             folder for the files, made if missing\n"
    "                        (default: \"<FILE name>-export\" beside FILE)\n"
    "  --name NAME           name in the file names (default: FILE's name without .bal)\n"
    "  --format LIST         any of frd, csv, csv-wide, sofa, comma separated\n"
    "                        (default: frd, csv and sofa)\n"
    "  --fmin HZ, --fmax HZ  only frequencies in this range (default: the whole measured band)\n"
    "  --far-field       work from the far field: the sound field fitted to the balloon,\n"
    "                    read far away and referred back to the measurement distance\n"
    "                    (2 m; docs/directivity.md); frequencies the grid cannot hold\n"
    "                    are left out\n"
    "  --phase-origin axis|centre\n"
    "                    what every phase is referred to: the turntables' axis\n"
    "                    (default, as measured) or the acoustic centre found from the\n"
    "                    group delay over the sphere, so a point source there reads the\n"
    "                    same phase in every direction; the centre is named in every file\n"
    "  --mirror-horizontal   mirror the horizontal plane (+30 is read from -30), for a rig\n"
    "                        whose TT1 turns the other way (see docs/exports.md)\n"
    "  --distance M          SOFA: measuring distance in metres (default 1)\n"
    "  --title TEXT          SOFA: Title\n"
    "  --author TEXT         SOFA: AuthorContact\n"
    "  --organization TEXT   SOFA: Organization\n"
    "  --license TEXT        SOFA: License\n"
    "  --help                this text\n";

// Usage errors reprint the whole help after the problem.
int Usage(const std::string& problem) { return ReportUsage("export", problem, kHelp); }

int BadInput(const std::string& message) { return ReportBadInput("export", message); }

struct ExportOptions {
  std::string input, folder, name;
  // By default FRD, CSV and SOFA are written, and --format replaces this choice.
  bool frd = true, csv = true, sofa = true, csvWide = false;
  bool mirror = false;
  bool farField = false;
  bool centreOrigin = false;
  // Unset limits are 0 and infinity, so the fMin < fMax check holds when neither option is given.
  double fMin = 0, fMax = INFINITY;
  SofaDetails sofaDetails;
};

// Returns no value when the export should go on, or the exit code to stop with: 0 after --help, 2
// for wrong usage.
std::optional<int> Parse(const Args& args, ExportOptions& o) {
  // Only the two flags are listed, so every other option takes a value, and any name not handled
  // below reaches the final else.
  CommandLine line(args, "export", kHelp, "balloon file", {"--mirror-horizontal", "--far-field"});
  while (line.Next()) {
    const std::string& a = line.Option();
    const std::string& value = line.Value();
    if (a == "--out") {
      if (value.empty()) return Usage("--out needs a folder");
      o.folder = value;
    } else if (a == "--name") {
      if (const std::string problem = CheckExportName(value); !problem.empty())
        return Usage("bad value for --name: " + problem);
      o.name = value;
    } else if (a == "--format") {
      // The list replaces the defaults, so "--format csv" writes only the CSV. csvWide is not
      // reset here; within Parse it is only ever turned on.
      o.frd = o.csv = o.sofa = false;
      const auto formats = SplitList(value);
      if (formats.empty()) return Usage("--format needs at least one of frd, csv, sofa");
      for (const std::string& f : formats) {
        if (f == "frd") o.frd = true;
        else if (f == "csv") o.csv = true;
        else if (f == "sofa") o.sofa = true;
        else if (f == "csv-wide") o.csvWide = true;
        else return Usage("unknown format '" + f + "': expected frd, csv, csv-wide or sofa");
      }
    } else if (a == "--phase-origin") {
      if (value != "axis" && value != "centre")
        return Usage("bad value '" + value + "' for --phase-origin: expected axis or centre");
      o.centreOrigin = value == "centre";
    } else if (a == "--far-field") {
      o.farField = true;
    } else if (a == "--mirror-horizontal") {
      o.mirror = true;
    } else if (a == "--fmin" || a == "--fmax") {
      const auto f = ParseNumber(value);
      // ParseNumber accepts "2k" for 2000 Hz. Zero and negative values are refused.
      if (!f || *f <= 0) return Usage("bad value '" + value + "' for " + a + ": expected a frequency in Hz above 0");
      (a == "--fmin" ? o.fMin : o.fMax) = *f;
    } else if (a == "--distance") {
      const auto d = ParseNumber(value);
      if (!d || *d <= 0) return Usage("bad value '" + value + "' for --distance: expected metres above 0");
      o.sofaDetails.radiusM = *d;
    } else if (a == "--title") {
      o.sofaDetails.title = value;
    } else if (a == "--author") {
      o.sofaDetails.authorContact = value;
    } else if (a == "--organization") {
      o.sofaDetails.organization = value;
    } else if (a == "--license") {
      o.sofaDetails.license = value;
    } else {
      return Usage("unknown option " + a);
    }
  }
  // Ended() is checked before the file, so "export --help" with no file ends with 0.
  if (line.Ended()) return line.Ended();
  o.input = line.File();
  if (o.input.empty()) return Usage("no balloon file given");
  // This is tested only after the loop, once both limits are known, because they may come in
  // either order.
  if (!(o.fMin < o.fMax)) return Usage("--fmin must be below --fmax");
  if (o.name.empty()) o.name = BalloonStem(o.input);
  // For "/data/box.bal" the defaults are the name "box" and the folder "/data/box-export".
  if (o.folder.empty()) o.folder = BesideBalloon(o.input, "-export");
  return std::nullopt;
}

}  // namespace

int RunExportCommand(const Args& args) {
  ExportOptions o;
  if (const auto stop = Parse(args, o)) return *stop;
  LoadedBalloon loaded = LoadBalloon(o.input, "export");
  if (!loaded.balloon) return BadInput(loaded.error);
  MeasuredBalloon& balloon = *loaded.balloon;
  // The band is narrowed before anything else reads the balloon's values.
  if (const std::string problem = balloon.NarrowBand(o.fMin, o.fMax); !problem.empty())
    return BadInput("'" + o.input + "': " + problem);
  // The centre comes from the measured values, before any far field replaces them.
  std::optional<Vec3> centre;
  if (o.centreOrigin) {
    centre = EstimateAcousticCentre(balloon, FieldSettings{});
    // An empty estimate is refused with exit 1 rather than falling back to the axis.
    if (!centre)
      return BadInput("'" + o.input +
                      "': no acoustic centre can be found (too few directions, or too narrow a band "
                      "between 300 Hz and 5 kHz)");
  }
  if (o.farField) {
    if (const std::string problem = ToFarField(*loaded.matrix, balloon, "export"); !problem.empty())
      return BadInput("'" + o.input + "': " + problem);
  }
  if (o.centreOrigin) {
    // The far field is read 1 km away: its paths differ by the centre's offset along
    // each direction alone.
    FieldSettings field;
    // Without --far-field, the default measuring distance of FieldSettings is used.
    if (o.farField) field.measuredDistanceM = 1000;
    ReferPhaseToOrigin(balloon, *centre, field, *loaded.matrix);
    // The mirror reads +30° from −30°: in the files written, the centre stands mirrored too.
    balloon.SetPhaseOrigin(std::array<double, 3>{centre->x, o.mirror ? -centre->y : centre->y, centre->z});
    std::printf("%s\n", PhaseOriginLine(*balloon.PhaseOrigin()).c_str());
  }
  // Mirroring is set in every case, after the phase reference and before any format is written.
  balloon.SetMirrorHorizontal(o.mirror);
  // The folder is made only after every check on the balloon has passed.
  if (const std::string problem = MakeFolder(o.folder); !problem.empty()) return BadInput(problem);

  ExportChoice choice;
  choice.frd = o.frd;
  choice.csv = o.csv;
  choice.sofa = o.sofa;
  choice.sofaDetails = o.sofaDetails;
  // The formats are put in place in this order, each only once the one before it is.
  const std::vector<ExportResult> results = ExportFormats(balloon, o.folder, o.name, choice);
  for (std::size_t i = 0; i < results.size(); ++i) {
    const ExportResult& result = results[i];
    // The first failed format stops the command, and formats written before it stay on disk.
    if (!result.ok) return BadInput(ExportFailureText(result));
    // When FRD is chosen, the first result is the FRD set and only its file count is printed.
    // Every other result is named by its first written path.
    const bool frdSet = o.frd && i == 0;
    if (frdSet) std::printf("wrote %zu FRD files to %s\n", result.written.size(), o.folder.c_str());
    else std::printf("wrote %s\n", result.written.front().c_str());
  }
  // csv-wide goes through its own writer after the other formats, and each file it wrote is
  // printed.
  if (o.csvWide) {
    const ExportResult wide = ExportWideCsv(balloon, o.folder, o.name);
    if (!wide.ok) return BadInput(ExportFailureText(wide));
    for (const std::string& path : wide.written) std::printf("wrote %s\n", path.c_str());
  }
  return kExitOk;
}

}  // namespace balloon::cli
