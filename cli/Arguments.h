#pragma once
// What every balloon-cli command does alike with its command line: reading numbers from
// option values, and telling wrong usage (exit 2) and bad input (exit 1) on stderr.

#include <climits>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Commands.h"

namespace balloon::cli {

/// The lowest frequency a sweep may start or stop at on the command line.
constexpr double kLowestSweepHz = 1.0;

/// A finite decimal number filling the whole text ("2.5", "-3", "1e3"); nothing else.
std::optional<double> ParseDecimal(std::string_view text);

/// A whole number filling the whole text, inside low..high.
std::optional<int> ParseWholeNumber(std::string_view text, int low = INT_MIN, int high = INT_MAX);

/// "balloon-cli <command>: <problem>", then the command's help when given, or a line on
/// where to find it. Returns the usage exit code, 2.
int ReportUsage(std::string_view command, std::string_view problem, const char* help = nullptr);

/// "balloon-cli <command>: <message>". Returns the bad-input exit code, 1.
int ReportBadInput(std::string_view command, std::string_view message);

/// Walks a command line of one file and options in any order. Next() stops at each option:
/// a flag (one of `flags`) has no value, every other option takes the next argument as its
/// value. "--help" or "-h" prints `help` on stdout and ends the walk with 0; a second
/// file, an option lacking its value, or (when `valueOptions` are given) an option that is
/// neither a flag nor one of them ends it with a usage error naming the problem.
class CommandLine {
 public:
  CommandLine(const Args& args, std::string_view command, const char* help, std::string fileKind,
              std::initializer_list<std::string_view> flags = {},
              std::initializer_list<std::string_view> valueOptions = {});

  /// Moves to the next option; false at the end of the line or when the walk has ended.
  bool Next();
  const std::string& Option() const { return option_; }
  /// The option's value; empty for a flag.
  const std::string& Value() const { return value_; }
  /// The file named on the line; empty when none was.
  const std::string& File() const { return file_; }
  /// The exit code when the walk ended early (help shown, or wrong usage).
  std::optional<int> Ended() const { return ended_; }

 private:
  const Args& args_;
  std::string_view command_;
  const char* help_;
  std::string fileKind_;
  std::vector<std::string_view> flags_, valueOptions_;
  std::size_t next_ = 0;
  std::string option_, value_, file_;
  std::optional<int> ended_;
};

}  // namespace balloon::cli
