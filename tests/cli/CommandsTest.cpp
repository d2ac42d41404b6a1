// balloon-cli as a newcomer meets it: every command answers --help, refuses being called
// with nothing, and the tool's own help lists them all.

#include "cli/Commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/Arguments.h"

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

TEST(CommandsTest, CommandLineReaderTakesOneFileFlagsAndValues) {
  const cli::Args args = {"--fast", "box.bal", "--out", "-", "--fast"};
  cli::CommandLine line(args, "try", "help\n", "balloon file", {"--fast"}, {"--out"});
  std::vector<std::string> seen;
  while (line.Next()) seen.push_back(line.Option() + "=" + line.Value());
  EXPECT_EQ(seen, (std::vector<std::string>{"--fast=", "--out=-", "--fast="}));
  EXPECT_EQ(line.File(), "box.bal");
  EXPECT_FALSE(line.Ended());

  struct Case {
    cli::Args args;
    int exitCode;
    const char* message;  // on stderr
  };
  const std::vector<Case> cases = {
      {{"a.bal", "--help", "--bogus"}, cli::kExitOk, ""},
      {{"a.bal", "b.bal"}, cli::kExitUsage, "balloon-cli try: more than one balloon file: 'b.bal'"},
      {{"a.bal", "--out"}, cli::kExitUsage, "balloon-cli try: option --out needs a value"},
      {{"--bogus", "1"}, cli::kExitUsage, "balloon-cli try: unknown option --bogus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    cli::CommandLine walk(c.args, "try", "help\n", "balloon file", {"--fast"}, {"--out"});
    while (walk.Next()) {
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(walk.Ended(), c.exitCode);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace balloon
