#pragma once
// balloon-cli info: what a balloon file holds — its trailer settings, grid step, frequency
// axis, level range and the number of measured points.

#include "cli/Commands.h"

namespace balloon::cli {

/// Prints the summary of one balloon file on stdout.
int RunInfoCommand(const Args& args);

}  // namespace balloon::cli
