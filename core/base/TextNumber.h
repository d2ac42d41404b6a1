#pragma once
// Reading the leading number of a text the operator typed: settings such as "30000" or
// "80.0 Hz" are kept as typed and read by their leading number; a text without one
// counts as 0 (like atof / atoi). Every reading here is the "C" locale's, whatever the
// process's locale says: a point is the decimal separator on every desktop.

#include <cstddef>
#include <string_view>

namespace balloon {

/// A number at the start of a text and how many characters it took.
struct NumberRead {
  double value = 0.0;
  std::size_t length = 0;  // 0: the text does not start with a number
};

/// The number at the start of `text` as strtod reads it in the "C" locale: blanks, one
/// sign, then a decimal number with an optional point and exponent, a hexadecimal one
/// ("0x1.8p3"), "inf", "infinity" or "nan". Out of range it is ±infinity or ±0, as strtod's.
NumberRead ReadNumber(std::string_view text);

/// The leading decimal number of `text` (after blanks), as atof reads it; 0 when none.
double LeadingNumber(std::string_view text);

/// The leading whole number of `text`, as atoi reads it (truncated, clamped to int); 0 when none.
int LeadingInt(std::string_view text);

/// At most `maxChars` characters of `text`: an edit read into a (maxChars + 1)-byte buffer.
std::string_view LimitText(std::string_view text, std::size_t maxChars = 9);

}  // namespace balloon
