/*
 * Turns command-line text into checked numbers, prints the two kinds of error with the exit codes
 * they return, and walks a command's arguments one option at a time. CommandLine keeps its place
 * in args and the last option and value. Once ended_ holds an exit code, every later Next()
 * returns false, so a caller loops on Next() and then reads Ended() before File().
 */
#include "cli/Arguments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>


namespace balloon::cli {

std::optional<double> ParseDecimal(std::string_view text) {
  double value = 0;
  // std::from_chars takes no leading '+' or spaces. "inf" and "nan" do parse, and the finiteness
  // test refuses them. A number too large for a double gives an error code and is refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<int> ParseWholeNumber(std::string_view text, int low, int high) {
  int value = 0;
  // Base 10 only: "2.5" stops at the dot, so the end test refuses it. A value beyond int gives
  // result_out_of_range.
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

CommandLine::CommandLine(const Args& args, std::string_view command, const char* help,
                         std::string fileKind, std::initializer_list<std::string_view> flags,
                         std::initializer_list<std::string_view> valueOptions)
    : args_(args),
      command_(command),
      help_(help),
      fileKind_(std::move(fileKind)),
      flags_(flags),
      valueOptions_(valueOptions) {}

bool CommandLine::Next() {
  // An engaged ended_ stops the loop even when it holds 0 after --help, because the optional is
  // tested for having a value, not for its value.
  while (!ended_ && next_ < args_.size()) {
    const std::string& a = args_[next_++];
    if (a == "--help" || a == "-h") {
      std::fputs(help_, stdout);
      ended_ = kExitOk;
      return false;
    }
    // Anything not starting with "--", including "-" or "-x", is taken as the file.
    if (a.rfind("--", 0) != 0) {
      if (!file_.empty()) {
        ended_ = ReportUsage(command_, "more than one " + fileKind_ + ": '" + a + "'", help_);
        return false;
      }
      file_ = a;
      continue;
    }
    // "--step=10" is "--step 10"; the value may be empty ("--out=") and is then refused
    // by the option like any other useless value.
    const std::size_t equals = a.find('=');
    const bool joined = equals != std::string::npos;
    option_ = joined ? a.substr(0, equals) : a;
    value_.clear();
    if (std::find(flags_.begin(), flags_.end(), option_) != flags_.end()) {
      if (!joined) return true;
      ended_ = ReportUsage(command_, "option " + option_ + " takes no value", help_);
      return false;
    }
    // With no value options listed, every option that is not a flag takes a value here, and the
    // caller must refuse names it does not know.
    if (!valueOptions_.empty() &&
        std::find(valueOptions_.begin(), valueOptions_.end(), option_) == valueOptions_.end()) {
      ended_ = ReportUsage(command_, "unknown option " + option_, help_);
      return false;
    }
    if (joined) {
      value_ = a.substr(equals + 1);
      return true;
    }
    if (next_ >= args_.size()) {
      ended_ = ReportUsage(command_, "option " + a + " needs a value", help_);
      return false;
    }
    // The next argument is taken as it stands, even one starting with "--": "--out --name" gives
    // --out the value "--name".
    value_ = args_[next_++];
    return true;
  }
  return false;
}

}  // namespace balloon::cli
