#pragma once
// balloon-cli record: one MLS recording made on the simulated station at chosen angles and
// stored as a "*.res" file, as "Saved IR" and `balloon-cli analyze` read it.

#include "cli/Commands.h"

namespace balloon::cli {

/// Runs `record --out FILE.res [--h DEG] [--v DEG] [--order N] [--rate HZ] [--noise DB]`;
/// `args` excludes the subcommand name. Returns 0 when the recording was written, 1 when
/// it could not be written (the reason on stderr), 2 for wrong usage.
int RunRecordCommand(const Args& args);

}  // namespace balloon::cli
