#pragma once
// A file's path in a folder as the operator typed the folder: "" is the current folder,
// and a trailing slash is not doubled ("out/" and "out" give "out/spin.txt").

#include <string>
#include <string_view>

namespace balloon {

inline std::string PathIn(const std::string& folder, std::string_view leaf) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += leaf;
  return path;
}

}  // namespace balloon
