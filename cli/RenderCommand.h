#pragma once
// balloon-cli render: draws the main window's balloon area and colour legend from a
// balloon file into a PNG, with the same views the window uses.

#include <string>
#include <vector>

namespace balloon::cli {

/// Runs `render FILE.bal --out VIEW.png [options]`; `args` excludes the subcommand name.
/// Returns 0 when the picture was written, 1 for bad input (message on stderr), 2 for
/// wrong usage.
int RunRenderCommand(const std::vector<std::string>& args);

}  // namespace balloon::cli
