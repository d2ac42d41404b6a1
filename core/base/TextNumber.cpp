#include "base/TextNumber.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace balloon {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c, bool hex) {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Whether a number too large or too small for a double is too large: the power of its first
// significant digit plus its exponent. `hex` counts in binary powers.
bool Overflows(std::string_view number, bool hex) {
  const int digitPower = hex ? 4 : 1;
  long long power = 0;
  std::size_t i = 0;
  long long whole = 0;  // digits before the point, from the first significant one
  bool significant = false;
  for (; i < number.size() && IsDigit(number[i], hex); ++i) {
    if (number[i] != '0') significant = true;
    if (significant) ++whole;
  }
  if (significant) {
    power = (whole - 1) * digitPower;
  } else if (i < number.size() && number[i] == '.') {
    long long zeros = 0;
    for (++i; i < number.size() && number[i] == '0'; ++i) ++zeros;
    power = -(zeros + 1) * digitPower;
  }
  for (; i < number.size() && (IsDigit(number[i], hex) || number[i] == '.'); ++i) {
  }
  if (i < number.size()) {  // the exponent: 'e' or 'p', a sign, digits
    ++i;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
    long long exponent = 0;
    for (; i < number.size() && IsDigit(number[i], false); ++i)
      exponent = std::min<long long>(exponent * 10 + (number[i] - '0'), 1LL << 40);
    power += negative ? -exponent : exponent;
  }
  return power > 0;
}

}  // namespace

NumberRead ReadNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // One sign only: "--5" and "+-4" are not numbers.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return {};

  const char* last = text.data() + text.size();
  const char* first = text.data() + i;
  auto format = std::chars_format::general;
  // "0x" begins a hexadecimal number only when a hexadecimal digit follows, or a point and
  // one; otherwise the number is the "0" before the 'x'.
  const std::string_view rest = text.substr(i);
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X') &&
      (IsDigit(rest[2], true) || (rest[2] == '.' && rest.size() > 3 && IsDigit(rest[3], true)))) {
    format = std::chars_format::hex;
    first += 2;
  }
  double value = 0.0;
  const auto result = std::from_chars(first, last, value, format);
  if (result.ec == std::errc::invalid_argument) return {};
  if (result.ec == std::errc::result_out_of_range) {
    const std::string_view number(first, static_cast<std::size_t>(result.ptr - first));
    value = Overflows(number, format == std::chars_format::hex)
                ? std::numeric_limits<double>::infinity()
                : 0.0;
  }
  return {negative ? -value : value, static_cast<std::size_t>(result.ptr - text.data())};
}

double LeadingNumber(std::string_view text) {
  // Like reading the edit into a 256-character buffer first.
  const double value = ReadNumber(text.substr(0, 256)).value;
  return std::isfinite(value) ? value : 0.0;
}

int LeadingInt(std::string_view text) {
  text = text.substr(0, 256);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0;
  std::uint64_t magnitude = 0;
  const auto result = std::from_chars(text.data() + i, text.data() + text.size(), magnitude);
  if (result.ec == std::errc::invalid_argument) return 0;
  if (result.ec == std::errc::result_out_of_range || magnitude > INT_MAX + std::uint64_t{1})
    return negative ? INT_MIN : INT_MAX;
  if (negative) return static_cast<int>(-static_cast<long long>(magnitude));
  return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

std::string_view LimitText(std::string_view text, std::size_t maxChars) {
  return text.substr(0, maxChars);
}

}  // namespace balloon
