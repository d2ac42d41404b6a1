#pragma once
// balloon-cli analyze: the measurement dialog's analysis of a stored recording ("*.res")
// without a window - import, impulse recovery, windows and the frequency response - written
// as a target file of 750 lines (frequency, SPL in dB, phase in degrees).

#include "cli/Commands.h"

namespace balloon::cli {

/// Runs `analyze FILE.res --out CURVE.txt [options]`; `args` excludes the subcommand name.
/// Returns 0 when the curve was written, 1 for a recording or settings the analysis refuses
/// (the dialog's message on stderr) or a failed write, 2 for wrong usage.
int RunAnalyzeCommand(const Args& args);

}  // namespace balloon::cli
