#pragma once
// What the readers of other systems' text files share: lines of any bytes, cells, numbers
// with or without thousands separators, and showing a piece of a file in a message.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace balloon {

/// The lines of a text: split at LF, a CR before it dropped, a UTF-8 byte order mark at
/// the start skipped. The views point into `bytes`.
std::vector<std::string_view> TextLines(std::span<const std::uint8_t> bytes);

/// The text without blanks, tabs and CRs at either end.
std::string_view TrimText(std::string_view text);

/// The non-empty words of a line, split at any of `separators`.
std::vector<std::string_view> SplitWords(std::string_view line, std::string_view separators);

/// A finite number filling the whole cell: "1234.5", "-3", "+2", "1e3", or with ","
/// between groups of three digits before the point ("20,000", "1,234.5").
std::optional<double> ParseTextNumber(std::string_view cell);

/// A number as messages show it: "1234.5", "20".
std::string FormatTextNumber(double value);

/// A piece of a file for a message: in quotes, at most 40 characters, the degree sign
/// shown as such whatever its encoding, other bytes that are not printable ASCII as '?';
/// "nothing" when empty.
std::string Shown(std::string_view text);

}  // namespace balloon
