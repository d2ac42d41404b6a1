#pragma once
// balloon-cli simulate: a whole balloon measured headless on the simulated station, through
// the station's own automated sequence and measurement dialog, written as a balloon file.

#include "cli/Commands.h"

namespace balloon::cli {

/// Runs `simulate --step 10|5 --order 13..18 --out FILE.bal [options]`; `args` excludes the
/// subcommand name. Returns 0 when the balloon was measured and written, 1 when the
/// measurement did not complete cleanly or the file could not be written (the reasons on
/// stderr, no file written), 2 for wrong usage.
int RunSimulateCommand(const Args& args);

}  // namespace balloon::cli
