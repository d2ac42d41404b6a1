#pragma once
// What every balloon-cli command does alike with its command line: reading numbers from
// option values, and telling wrong usage (exit 2) and bad input (exit 1) on stderr.

#include <climits>
#include <optional>
#include <string_view>

namespace balloon::cli {

/// A finite decimal number filling the whole text ("2.5", "-3", "1e3"); nothing else.
std::optional<double> ParseDecimal(std::string_view text);

/// A whole number filling the whole text, inside low..high.
std::optional<int> ParseWholeNumber(std::string_view text, int low = INT_MIN, int high = INT_MAX);

/// "balloon-cli <command>: <problem>", then the command's help when given, or a line on
/// where to find it. Returns the usage exit code, 2.
int ReportUsage(std::string_view command, std::string_view problem, const char* help = nullptr);

/// "balloon-cli <command>: <message>". Returns the bad-input exit code, 1.
int ReportBadInput(std::string_view command, std::string_view message);

}  // namespace balloon::cli
