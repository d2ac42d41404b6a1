#pragma once
// balloon-cli import: a balloon file from measurements made elsewhere (orbit text files of
// near-field scanners and reviews, FRD sets, SOFA files).

#include "cli/Commands.h"

namespace balloon::cli {

/// Runs `import SOURCES --out FILE.bal`; `args` excludes the subcommand name. Returns 0
/// when the balloon was written, 1 for bad input or a failed write (message on stderr), 2
/// for wrong usage.
int RunImportCommand(const Args& args);

}  // namespace balloon::cli
