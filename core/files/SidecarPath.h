#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace balloon {

/// The file kept beside a balloon file: "box.bal" (or ".BAL") → "box" + extension; any other
/// name gets the extension added.
inline std::string SidecarPath(const std::string& balloonPath, const char* extension) {
  std::string stem = balloonPath;
  if (stem.size() >= 4) {
    std::string tail = stem.substr(stem.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (tail == ".bal") stem.resize(stem.size() - 4);
  }
  return stem + extension;
}

}  // namespace balloon
