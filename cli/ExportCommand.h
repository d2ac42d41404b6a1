#pragma once
// balloon-cli export: writes a balloon file's directivity data as FRD files per angle,
// one CSV table and a SOFA file.

#include "cli/Commands.h"

namespace balloon::cli {

/// Runs `export FILE.bal [options]`; `args` excludes the subcommand name. Returns 0 when
/// every file was written, 1 for bad input or a failed write (message on stderr), 2 for
/// wrong usage.
int RunExportCommand(const Args& args);

}  // namespace balloon::cli
