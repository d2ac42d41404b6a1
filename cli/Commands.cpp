/*
 * Dispatches balloon-cli. RunCli looks only at the first argument: it answers help and version
 * itself, or hands the remaining arguments to the matching entry of the Subcommands table. The
 * order and summaries of that table also make up the usage text.
 */
#include "cli/Commands.h"

#include <algorithm>
#include <cstdio>

#include "base/Version.h"
#include "cli/AnalyzeCommand.h"
#include "cli/ExportCommand.h"
#include "cli/ExtrapolateCommand.h"
#include "cli/ImportCommand.h"
#include "cli/InfoCommand.h"
#include "cli/PlotCommand.h"
#include "cli/RecordCommand.h"
#include "cli/RenderCommand.h"
#include "cli/SimulateCommand.h"
#include "cli/SpinCommand.h"

namespace balloon::cli {

namespace {

void PrintUsage(std::FILE* out) {
  std::fputs(
      "Usage: balloon-cli <command> [options]\n"
      "       balloon-cli --help | --version\n"
      "\n"
      "Commands:\n",
      out);
  // The names' column is as wide as the longest name, so every summary starts in one column.
  std::size_t width = 0;
  // The longest name is "extrapolate" (11 characters), so "%-*" pads every name to 11 and the
  // summaries line up.
  for (const Subcommand& s : Subcommands()) width = std::max(width, s.name.size());
  for (const Subcommand& s : Subcommands())
    std::fprintf(out, "  %-*.*s  %.*s\n", int(width), int(s.name.size()), s.name.data(), int(s.summary.size()),
                 s.summary.data());
  std::fputs("\nRun 'balloon-cli <command> --help' for a command's options.\n", out);
}

}  // namespace

std::span<const Subcommand> Subcommands() {
  // Subcommands register here, one line each.
  static const std::vector<Subcommand> table = {
      {"analyze", "turn a stored MLS recording (*.res) into its SPL and phase curve", RunAnalyzeCommand},
      {"export", "write FRD files per angle, a CSV table and a SOFA file of a balloon", RunExportCommand},
      {"extrapolate", "a balloon as if measured at another distance or on a finer grid (sound field)", RunExtrapolateCommand},
      {"import", "make a balloon file from orbit text files, FRD sets or a SOFA file", RunImportCommand},
      {"info", "show a balloon file's settings, grid, frequency range and levels", RunInfoCommand},
      {"plot", "draw polar maps, polar plots and the directivity index of a balloon", RunPlotCommand},
      {"record", "make one simulated MLS recording (*.res) at chosen angles", RunRecordCommand},
      {"render", "draw the balloon area and legend of a balloon file into a PNG", RunRenderCommand},
      {"simulate", "measure a whole balloon on the simulated station, headless", RunSimulateCommand},
      {"spin", "write the standard directivity figures (spinorama) of a balloon", RunSpinCommand},
  };
  return table;
}

int RunCli(const Args& args) {
  if (args.empty()) {
    // No arguments counts as wrong usage: the list goes to stderr with exit 2, while help that was
    // asked for goes to stdout with exit 0.
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h" || first == "help") {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (first == "--version") {
    std::printf("balloon-cli %s\n", kStationVersion);
    return kExitOk;
  }
  for (const Subcommand& s : Subcommands()) {
    // The subcommand gets only the arguments after its name, so its own "--help" is handled there,
    // not here.
    if (s.name == first) return s.run(Args(args.begin() + 1, args.end()));
  }
  std::fprintf(stderr, "balloon-cli: unknown command '%s'\n\n", first.c_str());
  PrintUsage(stderr);
  return kExitUsage;
}

}  // namespace balloon::cli
