/*
 * Writes and reads a small text sidecar that holds a balloon's timing delay and drive band.
 * FormatTimingFile emits the mark line and then one line for each known value. ReadTimingFile
 * reads at most 4096 bytes, requires the mark as the first line, checks the numbers of each known
 * key and passes over other lines. SaveTimingSidecar and LoadTimingSidecar work on the path beside
 * a balloon file: saving either writes the file or removes an old one, and loading resets the
 * timing first, so a missing sidecar leaves it unknown.
 */
#include "files/TimingFile.h"
#include "files/SidecarPath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "base/TextNumber.h"

namespace balloon {

namespace {

constexpr const char* kMarkLine = "balloon-station timing 1";
// A file that reaches this many bytes is refused as too long rather than parsed in part.
constexpr std::size_t kMostBytes = 4096;
constexpr double kMostDelayMs = 6000;

}  // namespace

std::string TimingSidecarPath(const std::string& balloonPath) {
  return SidecarPath(balloonPath, ".timing");
}

std::string FormatTimingFile(const BalloonTiming& timing) {
  std::string text = std::string(kMarkLine) + "\n";
  if (timing.ms) {
    char line[64];
    // Six decimals, as in "delay-ms 7.125000".
    std::snprintf(line, sizeof line, "delay-ms %.6f\n", *timing.ms);
    text += line;
  }
  // The band is written only when both of its ends are known.
  if (timing.driveLowHz && timing.driveHighHz) {
    char line[96];
    std::snprintf(line, sizeof line, "drive-band-hz %.3f %.3f\n", *timing.driveLowHz, *timing.driveHighHz);
    text += line;
  }
  return text;
}

WriteResult WriteTimingFile(const std::string& path, const BalloonTiming& timing) {
  const std::string text = FormatTimingFile(timing);
  return WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TimingReadResult ReadTimingFile(const std::string& path) {
  TimingReadResult result;
  const ReadResult file = ReadFilePrefix(path, kMostBytes);
  if (!file.opened) {
    result.error = file.error;
    return result;
  }
  if (file.truncated) {
    result.error = "longer than a timing file (" + std::to_string(kMostBytes) + " bytes) can be";
    return result;
  }
  const std::string text(file.bytes.begin(), file.bytes.end());
  std::istringstream lines(text);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    // Dropping a trailing CR makes a file with CR LF line ends read the same as one with LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      if (line != kMarkLine) {
        result.error = "not a timing file: its first line is not \"" + std::string(kMarkLine) + "\"";
        return result;
      }
      first = false;
      continue;
    }
    // The key runs up to the first space and the value is everything after it; a line with no
    // space has an empty value. A repeated key overwrites the earlier value, and an unknown key
    // matches no branch and is skipped.
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (key == "delay-ms") {
      const NumberRead number = ReadNumber(value);
      // The parsed length must cover the whole value, so a value with text after its number is
      // refused, as is an empty value, a non-finite number or a delay beyond ±6000 ms.
      if (number.length == 0 || number.length != value.size() || !std::isfinite(number.value) ||
          std::fabs(number.value) > kMostDelayMs) {
        result.error = "its delay \"" + value.substr(0, 40) + "\" is not a number of milliseconds within ±6000";
        return result;
      }
      result.timing.ms = number.value;
    } else if (key == "drive-band-hz") {
      const std::size_t gap = value.find(' ');
      const std::string low = value.substr(0, gap);
      const std::string high = gap == std::string::npos ? std::string() : value.substr(gap + 1);
      const NumberRead a = ReadNumber(low), b = ReadNumber(high);
      // The low end must be at least 0, the high end strictly above it and at most 1e6: "20 20000"
      // passes, "500 500" does not, and a missing second number is refused.
      if (a.length == 0 || a.length != low.size() || b.length == 0 || b.length != high.size() ||
          !std::isfinite(a.value) || !std::isfinite(b.value) || a.value < 0 || b.value <= a.value ||
          b.value > 1e6) {
        result.error = "its drive band \"" + value.substr(0, 40) + "\" is not two frequencies, low then high";
        return result;
      }
      result.timing.driveLowHz = a.value;
      result.timing.driveHighHz = b.value;
    }
  }
  // If the loop is still on the first line here, getline read no line at all: the file is empty.
  if (first) {
    result.error = "the file is empty";
    return result;
  }
  result.read = true;
  return result;
}

WriteResult SaveTimingSidecar(const std::string& balloonPath, const BalloonTiming& timing) {
  const std::string path = TimingSidecarPath(balloonPath);
  // The sidecar is written when the delay or the band's upper end is known; otherwise a regular
  // file at that path is deleted.
  if (timing.ms || timing.driveHighHz) return WriteTimingFile(path, timing);
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error) && !std::filesystem::remove(path, error))
    return {false, "the old timing file " + path + " could not be removed: " + error.message()};
  return {true, {}};
}

std::string LoadTimingSidecar(const std::string& balloonPath, BalloonTiming& timing) {
  timing = {};
  const std::string path = TimingSidecarPath(balloonPath);
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return {};
  TimingReadResult read = ReadTimingFile(path);
  // The refusal gives the path, then a blank line, then the reason.
  if (!read.read) return path + "\n\n" + read.error;
  timing = read.timing;
  return {};
}

}  // namespace balloon
