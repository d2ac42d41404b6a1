#pragma once
// balloon-cli record --stimulus sweep: one exponential-sweep recording made on the
// simulated station, stored as a stereo WAV file that balloon-cli analyze (and any audio
// editor) reads.

#include <optional>
#include <string>

#include "cli/Commands.h"

namespace balloon::cli {

/// Takes "--stimulus NAME" out of `args` into `stimulus` ("mls" when it is not there).
/// Returns the usage exit code, having told why, when the option lacks its value or
/// names neither mls nor sweep; nullopt otherwise.
std::optional<int> TakeStimulusOption(Args& args, std::string& stimulus);

/// Runs `record --stimulus sweep --out FILE.wav [options]` (`args` without the subcommand
/// name and without --stimulus). Returns 0 when the recording was written, 1 when it could
/// not be written, 2 for wrong usage or a sweep that cannot be made.
int RunSweepRecordCommand(const Args& args);

}  // namespace balloon::cli
