#pragma once
// Writing a whole file safely: the bytes go to a temporary file in the same folder, which
// is flushed, closed and then renamed over the target. A failure at any step leaves the
// previous file untouched and removes the temporary one.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace balloon {

struct WriteResult {
  bool ok = false;
  std::string error;  // what failed, for the operator; empty when ok
};

/// Replaces `path` with `bytes` atomically.
WriteResult WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

struct ReadResult {
  bool opened = false;             // false: the file could not be opened
  std::vector<std::uint8_t> bytes; // what was read, at most maxBytes
  bool truncated = false;          // the file holds more than maxBytes
};

/// Reads up to `maxBytes` of a file (plus one more byte to tell whether it is longer).
ReadResult ReadFilePrefix(const std::string& path, std::size_t maxBytes);

}  // namespace balloon
