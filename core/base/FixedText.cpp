#include "base/FixedText.h"

#include <charconv>
#include <cmath>

namespace balloon {

void AppendFixedText(std::string& out, double value, int decimals) {
  // 309 digits before the point, the sign, the point and the decimals always fit.
  char buffer[400];
  if (std::isnan(value)) {
    out += std::signbit(value) ? "-nan" : "nan";
    return;
  }
  if (decimals < 0) decimals = 0;
  if (decimals > 60) decimals = 60;
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec == std::errc{}) out.append(buffer, result.ptr);
}

std::string FixedText(double value, int decimals) {
  std::string text;
  AppendFixedText(text, value, decimals);
  return text;
}

}  // namespace balloon
