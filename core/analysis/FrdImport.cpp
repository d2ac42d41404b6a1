/*
 * Reads FRD files. ParseFrdFileName takes the set name, plane and angle from a file name, trying
 * the station's "NAME hor 10" form before the "NAME_H10" one. ParseFrdText turns the bytes into
 * one curve through ImportText's line, word and number readers, and the caller joins the two.
 */
#include "analysis/FrdImport.h"

#include <cctype>
#include <charconv>

#include "analysis/ImportText.h"

namespace balloon {

namespace {

// Accepts only a whole decimal number filling the text, after at most one '+', within -180 .. 180;
// "+", "10.5" and "190" are refused and leave `angle` untouched.
bool SignedAngle(std::string_view text, int& angle) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < -180 || value > 180)
    return false;
  angle = value;
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::optional<FrdNaming> ParseFrdFileName(std::string_view path) {
  // Only '/' separates folders here; the name is what follows the last one.
  std::string_view name = path.substr(path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1);
  // Needs at least one character before a ".frd" suffix of any case.
  if (name.size() <= 4 || !EqualsNoCase(name.substr(name.size() - 4), ".frd")) return std::nullopt;
  name.remove_suffix(4);
  FrdNaming parsed;
  // "NAME hor 10", "NAME ver -10"
  const std::size_t lastSpace = name.rfind(' ');
  // The three letters before the last space must themselves follow a space: in "Box hor -30" the
  // word is "hor", the angle -30 and the set name "Box".
  if (lastSpace != std::string_view::npos && lastSpace >= 4 && name[lastSpace - 4] == ' ') {
    const std::string_view word = name.substr(lastSpace - 3, 3);
    const bool hor = EqualsNoCase(word, "hor"), ver = EqualsNoCase(word, "ver");
    if ((hor || ver) && SignedAngle(name.substr(lastSpace + 1), parsed.angleDeg)) {
      parsed.name = std::string(name.substr(0, lastSpace - 4));
      parsed.plane = hor ? Plane::kHorizontal : Plane::kVertical;
      return parsed;
    }
  }
  // "NAME_H10", "NAME_V-10"
  const std::size_t underscore = name.rfind('_');
  // Also reached when the station's form failed: "Box_v-10" gives 'V' after upper-casing, the
  // angle -10 and the set name "Box".
  if (underscore != std::string_view::npos && underscore + 1 < name.size()) {
    const char c = char(std::toupper(static_cast<unsigned char>(name[underscore + 1])));
    if ((c == 'H' || c == 'V') && SignedAngle(name.substr(underscore + 2), parsed.angleDeg)) {
      parsed.name = std::string(name.substr(0, underscore));
      parsed.plane = c == 'H' ? Plane::kHorizontal : Plane::kVertical;
      return parsed;
    }
  }
  return std::nullopt;
}

FrdReadResult ParseFrdText(std::span<const std::uint8_t> bytes, std::string_view fileName) {
  FrdReadResult result;
  result.curve.source = std::string(fileName);
  const std::vector<std::string_view> lines = TextLines(bytes);
  bool phases = false;
  // A refusal drops the points read so far, so a failed result holds only the message, its line
  // counted from 1.
  auto fail = [&](std::size_t line, const std::string& what) {
    result.curve = {};
    result.error = "line " + std::to_string(line) + ": " + what;
    return result;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = TrimText(lines[i]);
    if (line.empty() || line.front() == '*' || line.front() == '#' || line.front() == ';') continue;
    // Commas and semicolons separate columns here, so no cell reaching the number reader holds a
    // comma.
    const auto words = SplitWords(line, " \t,;");
    const auto f = words.empty() ? std::nullopt : ParseTextNumber(words[0]);
    // Non-number lines count as headers only before the first point; after it they fail.
    if (!f && result.curve.hz.empty()) continue;  // a header before the numbers
    const std::size_t n = i + 1;
    if (!f || !(*f > 0)) return fail(n, "expected a frequency in Hz, found " + Shown(words.empty() ? line : words[0]));
    if (words.size() < 2) return fail(n, "expected a level in dB after the frequency, found nothing");
    const auto level = ParseTextNumber(words[1]);
    if (!level) return fail(n, "expected a level in dB, found " + Shown(words[1]));
    std::optional<double> phase;
    if (words.size() >= 3) {
      phase = ParseTextNumber(words[2]);
      if (!phase) return fail(n, "expected a phase in degrees, found " + Shown(words[2]));
    }
    // The first number line decides whether phases are present, and every later line must agree:
    // "20 85 -12" then "25 86" fails with "expected a phase in degrees, found nothing". Words past
    // the third are ignored.
    if (result.curve.hz.empty()) phases = phase.has_value();
    if (phases != phase.has_value())
      return fail(n, phases ? "expected a phase in degrees, found nothing" : "expected two columns, found a third");
    // Frequencies must rise strictly, so a repeated frequency fails too.
    if (!result.curve.hz.empty() && !(*f > result.curve.hz.back()))
      return fail(n, "expected a frequency above " + FormatTextNumber(result.curve.hz.back()) + " Hz, found " + Shown(words[0]));
    result.curve.hz.push_back(*f);
    result.curve.levelDb.push_back(*level);
    if (phase) result.curve.phaseDeg.push_back(*phase);
  }
  // With no number line at all, the error names the line after the last.
  if (result.curve.hz.empty()) return fail(lines.size() + 1, "expected lines of frequency, level and phase, found none");
  return result;
}

}  // namespace balloon
