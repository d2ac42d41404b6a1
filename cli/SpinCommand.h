#pragma once
// balloon-cli spin: the standard directivity figures (the spinorama) of a balloon file, as
// two tables and the standard chart.

#include "cli/Commands.h"

namespace balloon::cli {

/// Runs `spin FILE.bal [options]`; `args` excludes the subcommand name. Returns 0 when
/// every file was written, 1 for bad input or a failed write (message on stderr), 2 for
/// wrong usage.
int RunSpinCommand(const Args& args);

}  // namespace balloon::cli
