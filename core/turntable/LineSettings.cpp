/*
 * Builds the mode text a turntable port is configured with and parses such text back into line
 * settings, refusing anything outside the accepted ranges so every caller agrees on what is valid.
 */
#include "turntable/LineSettings.h"

#include <cctype>
#include <charconv>

namespace balloon {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The whole field as a decimal number, nothing else.
std::optional<int> WholeNumber(std::string_view field) {
  int value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars stops at the first non-digit, so the end check refuses "96x" and an empty field; a
  // leading minus parses and is left to the caller's range check.
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string TurntableModeText(std::string_view portName) {
  std::string text(portName);
  text += ":9600,n,8,1";
  return text;
}

std::optional<LineSettings> ParseModeText(std::string_view modeText) {
  // The settings follow the last colon: a device path may hold colons of its own.
  const std::size_t colon = modeText.rfind(':');
  std::string_view rest = colon == std::string_view::npos ? modeText : modeText.substr(colon + 1);

  std::string_view fields[4];
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = rest.find(',');
    // Fields 0 to 2 must end in a comma and field 3 must not: "9600,n,8" fails at field 2 and
    // "9600,n,8,1,x" at field 3.
    if ((comma == std::string_view::npos) != (i == 3)) return std::nullopt;
    fields[i] = Trim(rest.substr(0, comma));
    if (comma != std::string_view::npos) rest.remove_prefix(comma + 1);
  }

  LineSettings s;
  const auto baud = WholeNumber(fields[0]);
  if (!baud || *baud < 1 || *baud > 4000000) return std::nullopt;
  s.baud = *baud;

  if (fields[1].size() != 1) return std::nullopt;
  switch (std::tolower(static_cast<unsigned char>(fields[1][0]))) {
    case 'n': s.parity = Parity::kNone; break;
    case 'e': s.parity = Parity::kEven; break;
    case 'o': s.parity = Parity::kOdd; break;
    case 'm': s.parity = Parity::kMark; break;
    case 's': s.parity = Parity::kSpace; break;
    default: return std::nullopt;
  }

  const auto data = WholeNumber(fields[2]);
  if (!data || *data < 5 || *data > 8) return std::nullopt;
  s.dataBits = *data;

  // Compared as text, so "1.0" or "01" is refused.
  if (fields[3] == "1") {
    s.stopBits = StopBits::kOne;
  } else if (fields[3] == "1.5") {
    s.stopBits = StopBits::kOneAndHalf;
  } else if (fields[3] == "2") {
    s.stopBits = StopBits::kTwo;
  } else {
    return std::nullopt;
  }
  return s;
}

}  // namespace balloon
