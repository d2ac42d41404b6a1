#include "cli/Arguments.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/Commands.h"

namespace balloon::cli {

std::optional<double> ParseDecimal(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<int> ParseWholeNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
      value > high)
    return std::nullopt;
  return value;
}

int ReportUsage(std::string_view command, std::string_view problem, const char* help) {
  std::fprintf(stderr, "balloon-cli %.*s: %.*s\n", int(command.size()), command.data(),
               int(problem.size()), problem.data());
  if (help)
    std::fprintf(stderr, "\n%s", help);
  else
    std::fprintf(stderr, "Run 'balloon-cli %.*s --help' for the options.\n", int(command.size()),
                 command.data());
  return kExitUsage;
}

int ReportBadInput(std::string_view command, std::string_view message) {
  std::fprintf(stderr, "balloon-cli %.*s: %.*s\n", int(command.size()), command.data(),
               int(message.size()), message.data());
  return kExitBadInput;
}

}  // namespace balloon::cli
