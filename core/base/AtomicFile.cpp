#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace balloon {

namespace {

std::string Describe(const char* step, int error) {
  return std::string(step) + ": " + std::strerror(error);
}

}  // namespace

WriteResult WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::string temp = path + ".tmpXXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return {false, Describe("cannot create a temporary file", errno)};
  ::fchmod(fd, 0644);

  auto fail = [&](const char* step) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return WriteResult{false, Describe(step, error)};
  };

  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write failed");
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("flush failed");
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return {false, Describe("close failed", error)};
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return {false, Describe("rename failed", error)};
  }
  return {true, {}};
}

ReadResult ReadFilePrefix(const std::string& path, std::size_t maxBytes) {
  ReadResult result;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return result;
  result.opened = true;
  result.bytes.resize(maxBytes + 1);
  const std::size_t n = std::fread(result.bytes.data(), 1, maxBytes + 1, file);
  std::fclose(file);
  result.truncated = n > maxBytes;
  result.bytes.resize(n > maxBytes ? maxBytes : n);
  return result;
}

}  // namespace balloon
