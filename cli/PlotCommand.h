#pragma once
// balloon-cli plot: draws a balloon file's directivity pictures (polar maps, polar plots,
// directivity index and beamwidth) as PNG files, with the directivity table beside them.

#include "cli/Commands.h"

namespace balloon::cli {

/// Runs `plot FILE.bal [options]`; `args` excludes the subcommand name. Returns 0 when
/// every file was written, 1 for bad input or a failed write (message on stderr), 2 for
/// wrong usage.
int RunPlotCommand(const Args& args);

}  // namespace balloon::cli
