#pragma once
// printf-style formatting into a std::string, for the station's read-outs, messages and
// report lines (all well under 512 characters; a longer text is cut, never overflowed).

#include <cstdio>
#include <string>

namespace balloon {

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

}  // namespace balloon
