#include "base/TextNumber.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace balloon {

double LeadingNumber(std::string_view text) {
  // strtod needs a terminated string; the texts are short.
  std::string copy(text.substr(0, 256));
  const double value = std::strtod(copy.c_str(), nullptr);
  return std::isfinite(value) ? value : 0.0;
}

int LeadingInt(std::string_view text) {
  std::string copy(text.substr(0, 256));
  errno = 0;
  const long long value = std::strtoll(copy.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::string_view LimitText(std::string_view text, std::size_t maxChars) {
  return text.substr(0, maxChars);
}

}  // namespace balloon
