#pragma once
// balloon-cli extrapolate: a balloon as if measured at another distance, or on a finer
// grid, from the sound field its measurement holds (docs/directivity.md).

#include "cli/Commands.h"

namespace balloon::cli {

/// Runs `extrapolate BAL|FIELD --distance M --out BAL2 [options]`; `args` excludes the
/// subcommand name. 0 when the balloon was written, 1 for bad input or a failed write,
/// 2 for wrong usage.
int RunExtrapolateCommand(const Args& args);

}  // namespace balloon::cli
