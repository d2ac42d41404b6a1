/*
 * Runs the plot subcommand. Parse fills a PlotCommandOptions from the arguments and takes the
 * title name and output folder from the balloon's path when they are not given. RunPlotCommand
 * then loads the balloon, narrows it to the --fmin/--fmax band, converts it to the far field if
 * asked, sets mirroring, and hands it to the picture writers. All changes to the balloon happen
 * before anything is drawn, so every picture and the table see the same narrowed, converted data.
 * Each file the writers list is printed on stdout before their result is checked, so files written
 * before a failure are still reported.
 */
#include "cli/PlotCommand.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "cli/Arguments.h"
#include "cli/BalloonInput.h"
#include "cli/SweepPlot.h"
#include "platform/DirectivityPictures.h"

namespace balloon::cli {

namespace {

constexpr const char* kHelp =
    "Usage: balloon-cli plot FILE.bal [options]\n"
    "\n"
    "Draws the directivity of a balloon file into a folder:\n"
    "  polar-map-hor.png, polar-map-ver.png   angle against frequency, level re on axis,\n"
    "                                         contours every 3 dB\n"
    "  polar-plots.png                        both planes at chosen frequencies\n"
    "  directivity-index.png                  directivity index and -6 dB beamwidths\n"
    "  directivity.txt                        the same as a table\n"
    "  thd-map-hor.png, thd-map-ver.png       THD re the fundamental, with the maps, when\n"
    "                                         the balloon's .distortion file is beside it\n"
    "The grid step and the frequency range come from the file.\n"
    "\n"
    "Options:\n"
    "  --out DIR        folder for the pictures, made if missing\n"
    "                   (default: \"<FILE name>-plots\" beside FILE)\n"
    "  --what LIST      any of maps, polar, di, comma separated (default: all)\n"
    "  --freqs LIST     polar plot frequencies in Hz, e.g. 500,1k,4k\n"
    "                   (default: 500 Hz .. 16 kHz in octaves)\n"
    "  --fmin HZ        lowest frequency shown (default 20); given, it also limits the table\n"
    "  --fmax HZ        highest frequency shown (default 20k); given, it also limits the table\n"
    "  --far-field       work from the far field: the sound field fitted to the balloon,\n"
    "                    read far away and referred back to the measurement distance\n"
    "                    (2 m; docs/directivity.md); frequencies the grid cannot hold\n"
    "                    are left out\n"
    "  --mirror-horizontal  mirror the horizontal plane (+30 is read from -30), for a rig\n"
    "                   whose TT1 turns the other way (see docs/exports.md)\n"
    "  --range DB       levels shown below on axis, 6..100 (default 30)\n"
    "  --size WxH       picture size in pixels, 400..8000 x 300..8000 (default 1100x650)\n"
    "  --name NAME      name in the titles (default: FILE's name without .bal)\n"
    "  --help           this text\n";

int Usage(const std::string& problem) { return ReportUsage("plot", problem, kHelp); }

int BadInput(const std::string& message) { return ReportBadInput("plot", message); }

// Everything one plot run needs, filled by Parse; fields left alone keep their defaults, and
// choice starts with every picture kind on unless --what is given.
struct PlotCommandOptions {
  std::string input, folder, name;
  PictureChoice choice;
  std::vector<double> frequencies;
  PlotOptions plot;
  bool mirror = false;
  bool farField = false;
  double bandMin = 0, bandMax = INFINITY;  // --fmin/--fmax as given
};

// Returns an exit code when the command must stop here (help, wrong usage), or nullopt when the
// options are complete and the run should go on.
std::optional<int> Parse(const Args& args, PlotCommandOptions& o) {
  // The two listed options are bare flags and take no value; every other option is read with the
  // value that follows it.
  CommandLine line(args, "plot", kHelp, "balloon file", {"--mirror-horizontal", "--far-field"});
  while (line.Next()) {
    const std::string& a = line.Option();
    const std::string& value = line.Value();
    const auto bad = [&](const std::string& expected) {
      return Usage("bad value '" + value + "' for " + a + ": expected " + expected);
    };
    if (a == "--far-field") {
      o.farField = true;
    } else if (a == "--mirror-horizontal") {
      o.mirror = true;
    } else if (a == "--out") {
      if (value.empty()) return Usage("--out needs a folder");
      o.folder = value;
    } else if (a == "--name") {
      o.name = value;
    } else if (a == "--what") {
      // --what first switches off all three kinds, so only the listed ones are drawn: "--what
      // maps,di" leaves the polar plots off, and a repeated --what replaces the earlier one.
      o.choice = {false, false, false};
      const auto items = SplitList(value);
      if (items.empty()) return bad("maps, polar or di");
      for (const std::string& w : items) {
        if (w == "maps") o.choice.polarMaps = true;
        else if (w == "polar") o.choice.polarPlots = true;
        else if (w == "di") o.choice.directivity = true;
        else return bad("maps, polar or di");
      }
    } else if (a == "--freqs") {
      // A later --freqs replaces an earlier list rather than adding to it.
      o.frequencies.clear();
      for (const std::string& item : SplitList(value)) {
        const auto f = ParseNumber(item);
        if (!f || *f <= 0) return bad("frequencies in Hz above 0, comma separated");
        o.frequencies.push_back(*f);
      }
      if (o.frequencies.empty()) return bad("at least one frequency");
    } else if (a == "--fmin" || a == "--fmax") {
      const auto f = ParseNumber(value);
      if (!f || *f <= 0) return bad("a frequency in Hz above 0");
      (a == "--fmin" ? o.plot.fMin : o.plot.fMax) = *f;
      (a == "--fmin" ? o.bandMin : o.bandMax) = *f;
    } else if (a == "--range") {
      const auto r = ParseNumber(value);
      if (!r || *r < 6 || *r > 100) return bad("a level range of 6..100 dB");
      o.plot.rangeDb = *r;
    } else if (a == "--size") {
      // For "1100x650", x is 4, w is 1100 and h is 650; with no 'x', both stay empty and the value
      // is rejected.
      const std::size_t x = value.find('x');
      const auto w = x == std::string::npos ? std::nullopt : ParseNumber(value.substr(0, x));
      const auto h = x == std::string::npos ? std::nullopt : ParseNumber(value.substr(x + 1));
      // The int() comparisons reject fractional sizes such as "1100.5x650".
      if (!w || !h || *w < 400 || *w > 8000 || *h < 300 || *h > 8000 || *w != int(*w) || *h != int(*h))
        return bad("WxH, whole pixels, 400..8000 x 300..8000");
      o.plot.width = int(*w);
      o.plot.height = int(*h);
    } else {
      return Usage("unknown option " + a);
    }
  }
  if (line.Ended()) return line.Ended();
  o.input = line.File();
  if (o.input.empty()) return Usage("no balloon file given");
  // Checked after every option is read, so "--fmax 100" alone fails against the default fMin of 20
  // no matter where it stood on the command line.
  if (!(o.plot.fMin < o.plot.fMax)) return Usage("--fmin must be below --fmax");
  if (o.name.empty()) o.name = BalloonStem(o.input);
  if (o.folder.empty()) o.folder = BesideBalloon(o.input, "-plots");
  return std::nullopt;
}

}  // namespace

int RunPlotCommand(const Args& args) {
  PlotCommandOptions o;
  if (const auto stop = Parse(args, o)) return *stop;
  LoadedBalloon loaded = LoadBalloon(o.input, "plot");
  if (!loaded.balloon) return BadInput(loaded.error);
  MeasuredBalloon& balloon = *loaded.balloon;
  // Runs before the far-field step and before mirroring, so both work only on the kept band.
  if (const std::string problem = balloon.NarrowBand(o.bandMin, o.bandMax); !problem.empty())
    return BadInput("'" + o.input + "': " + problem);
  if (o.farField) {
    // The far field is fitted from loaded.matrix and written into the balloon; on failure nothing
    // is drawn.
    if (const std::string problem = ToFarField(*loaded.matrix, balloon, "plot"); !problem.empty())
      return BadInput("'" + o.input + "': " + problem);
  }
  balloon.SetMirrorHorizontal(o.mirror);
  // The folder is made only once the balloon is fully prepared, so bad input leaves no empty
  // folder behind.
  if (const std::string problem = MakeFolder(o.folder); !problem.empty()) return BadInput(problem);

  // The polar plots use indices of the balloon's own frequency points: the octave defaults, or for
  // each asked frequency the nearest point.
  const std::vector<int> indices = o.frequencies.empty()
                                       ? DefaultPolarFrequencies(balloon, o.plot)
                                       : NearestFrequencies(balloon, o.frequencies);
  const ExportResult result =
      WriteDirectivityPictures(balloon, o.folder, "", o.name, indices, o.plot, o.choice);
  for (const std::string& path : result.written) std::printf("wrote %s\n", path.c_str());
  if (!result.ok) return BadInput(result.error);
  // The THD maps go with the polar maps, so "--what polar,di" skips the distortion file too.
  if (o.choice.polarMaps) {
    const ExportResult thd = WriteDistortionMaps(o.input, balloon, o.folder, o.name, o.plot);
    for (const std::string& path : thd.written) std::printf("wrote %s\n", path.c_str());
    if (!thd.ok) return BadInput(thd.error);
  }
  return kExitOk;
}

}  // namespace balloon::cli
