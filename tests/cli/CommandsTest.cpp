// balloon-cli as a newcomer meets it: every command answers --help, refuses being called
// with nothing, and the tool's own help lists them all.

#include "cli/Commands.h"

#include <gtest/gtest.h>

#include <string>

namespace balloon {
namespace {

TEST(CommandsTest, EveryCommandHasItsHelpAndRefusesNoArguments) {
  for (const cli::Subcommand& command : cli::Subcommands()) {
    const std::string name(command.name);
    SCOPED_TRACE(name);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(command.run({"--help"}), cli::kExitOk);
    const std::string help = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(help.rfind("Usage: balloon-cli " + name + " ", 0), 0u) << help;

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(command.run({}), cli::kExitUsage);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("balloon-cli " + name + ": "),
              std::string::npos);
  }
}

TEST(CommandsTest, ToolHelpListsEveryCommandAndUsageErrorsExitTwo) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(cli::RunCli({"--help"}), cli::kExitOk);
  const std::string help = ::testing::internal::GetCapturedStdout();
  for (const cli::Subcommand& command : cli::Subcommands())
    EXPECT_NE(help.find("  " + std::string(command.name) + " "), std::string::npos) << command.name;

  ::testing::internal::CaptureStderr();
  EXPECT_EQ(cli::RunCli({}), cli::kExitUsage);
  EXPECT_EQ(cli::RunCli({"measure"}), cli::kExitUsage);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("unknown command 'measure'"),
            std::string::npos);
}

}  // namespace
}  // namespace balloon
