#pragma once
// A fresh temporary folder for one test, removed with the object, and the whole bytes of a
// file read or written in one call.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace balloon::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

/// Every byte of the file (none when it cannot be read).
std::vector<std::uint8_t> FileBytes(const std::string& path);
/// Writes exactly `bytes` as the file, replacing it.
void PutBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace balloon::test
