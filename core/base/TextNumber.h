#pragma once
// Reading the leading number of a text the operator typed: settings such as "30000" or
// "80.0 Hz" are kept as typed and read by their leading number; a text without one
// counts as 0 (like atof / atoi).

#include <string_view>

namespace balloon {

/// The leading decimal number of `text` (after blanks), as atof reads it; 0 when none.
double LeadingNumber(std::string_view text);

/// The leading whole number of `text`, as atoi reads it (truncated, clamped to int); 0 when none.
int LeadingInt(std::string_view text);

/// At most `maxChars` characters of `text`: an edit read into a (maxChars + 1)-byte buffer.
std::string_view LimitText(std::string_view text, std::size_t maxChars = 9);

}  // namespace balloon
