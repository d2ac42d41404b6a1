/*
 * Shared text-reading helpers: TextLines cuts raw bytes into line views, TrimText and SplitWords
 * cut those into cells, and ParseTextNumber reads a cell as a finite number. FormatTextNumber and
 * Shown write numbers and file pieces into messages. Each returned view points into the caller's
 * bytes, which must outlive it.
 */
#include "analysis/ImportText.h"

#include <charconv>
#include <cmath>

namespace balloon {

std::vector<std::string_view> TextLines(std::span<const std::uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // A final LF opens no empty line and empty input gives no lines; blank lines in between stay, so
  // index i is always the file's line i + 1.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string_view TrimText(std::string_view text) {
  const std::string_view blanks = " \t\r";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string_view> SplitWords(std::string_view line, std::string_view separators) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  // Runs of separators give no empty words: "1,,2" split at "," gives "1" and "2".
  while (start < line.size()) {
    const std::size_t end = std::min(line.find_first_of(separators, start), line.size());
    if (end > start) words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::optional<double> ParseTextNumber(std::string_view cell) {
  cell = TrimText(cell);
  if (cell.empty() || cell.size() > 64) return std::nullopt;
  std::string plain;
  std::size_t digitsInGroup = 0;
  bool grouped = false, afterPoint = false;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    const char c = cell[i];
    if (c == ',') {
      // Thousands: a digit before, exactly three digits after, all before the point.
      if (afterPoint || digitsInGroup == 0 || (grouped && digitsInGroup != 3)) return std::nullopt;
      // The first group holds at most three digits, so "1234,567" is refused.
      if (!grouped && digitsInGroup > 3) return std::nullopt;
      grouped = true;
      digitsInGroup = 0;
      continue;
    }
    if (c >= '0' && c <= '9') {
      ++digitsInGroup;
    } else {
      // Any non-digit ends a group, which must then hold exactly three digits; '.', 'e' and 'E'
      // also bar later commas. Commas are left out of the text from_chars reads, so "1,234.5"
      // becomes "1234.5", while "12,34" fails at the final check.
      if (grouped && !afterPoint && digitsInGroup != 3) return std::nullopt;
      if (c == '.' || c == 'e' || c == 'E') afterPoint = true;
    }
    plain += c;
  }
  if (grouped && !afterPoint && digitsInGroup != 3) return std::nullopt;
  std::string_view number = plain;
  // from_chars reads no leading '+', so it is dropped here; it does read "inf" and "nan", which
  // isfinite then refuses.
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::string FormatTextNumber(double value) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  // Gives the shortest text that reads back as the same double, or an empty string if it did not
  // fit.
  return std::string(buffer, r.ec == std::errc() ? r.ptr : buffer);
}

std::string Shown(std::string_view text) {
  if (text.empty()) return "nothing";
  std::string out = "'";
  std::size_t shown = 0;
  // `shown` counts characters, not bytes: a UTF-8 degree sign takes two bytes but counts once, and
  // a lone 0xB0 byte is written as that UTF-8 sign.
  for (std::size_t i = 0; i < text.size() && shown < 40; ++i, ++shown) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xB0) {
      out += "\xC2\xB0";
      ++i;
    } else if (c == 0xB0) {
      out += "\xC2\xB0";
    } else {
      out += c >= 0x20 && c < 0x7F ? char(c) : '?';
    }
  }
  if (shown == 40 && text.size() > 40) out += "...";
  return out + "'";
}

}  // namespace balloon
