#pragma once
// The subcommands of balloon-cli. Each takes its own arguments (without the program and
// subcommand names) and returns the exit code: 0 success, 1 bad input (message on
// stderr), 2 usage.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace balloon::cli {

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;
constexpr int kExitUsage = 2;

using Args = std::vector<std::string>;

struct Subcommand {
  std::string_view name;
  std::string_view summary;
  int (*run)(const Args& args);
};

/// Every subcommand, in the order `balloon-cli --help` lists them.
std::span<const Subcommand> Subcommands();

/// Runs balloon-cli with its arguments (argv without the program name).
int RunCli(const Args& args);

}  // namespace balloon::cli
