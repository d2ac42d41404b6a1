/*
 * Reads and writes the operator's timing reference text. Trimmed strips the surrounding blanks and
 * lowers the case, ParseTimingText maps the result to auto, none or a fixed delay in milliseconds,
 * and TimingText writes a choice back in a form that ParseTimingText accepts.
 */
#include "mls/TimingReference.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/TextNumber.h"

namespace balloon {

namespace {

std::string Trimmed(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  std::string out(text.substr(first, last - first));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<TimingChoice> ParseTimingText(std::string_view text) {
  std::string t = Trimmed(text);
  if (t.empty() || t == "auto") return TimingChoice{TimingMode::kAuto, 0};
  if (t == "none") return TimingChoice{TimingMode::kNone, 0};
  // The size check leaves a bare "ms" whole. The second trim drops any blanks between the number
  // and its unit, so " 7.5 MS " becomes "7.5".
  if (t.size() > 2 && t.ends_with("ms")) t = Trimmed(t.substr(0, t.size() - 2));
  const NumberRead read = ReadNumber(t);
  // The read must cover the whole text, so "7x" is refused. NaN, infinities and delays beyond
  // ±6000 ms are refused too.
  if (read.length == 0 || read.length != t.size() || !std::isfinite(read.value) ||
      std::fabs(read.value) > kMostTimingMs)
    return std::nullopt;
  return TimingChoice{TimingMode::kFixed, read.value};
}

std::string TimingText(const TimingChoice& choice) {
  switch (choice.mode) {
    case TimingMode::kAuto: return "auto";
    case TimingMode::kNone: return "none";
    case TimingMode::kFixed: break;
  }
  char text[48];
  // %.6g keeps six significant digits, so 7.125 reads back exactly but 1234.5678 comes back as
  // 1234.57.
  std::snprintf(text, sizeof text, "%.6g", choice.ms);
  return text;
}

}  // namespace balloon
