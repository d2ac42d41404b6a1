#include "base/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <string_view>

namespace balloon {

namespace {

constexpr int kMostLinks = 40;  // as the kernel's own limit on a chain of links
constexpr std::string_view kTemporaryMark = ".tmp";
constexpr std::size_t kTemporarySuffix = 6;

std::string Reason(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a path that is not a regular file is, in the operator's words.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string NotAFile(const std::string& path, const std::string& target, mode_t mode) {
  std::string text = target == path ? "it is " : "it leads to " + target + ", which is ";
  text += KindOf(mode);
  if (!S_ISDIR(mode)) text += ", not a regular file";
  return text;
}

struct Target {
  std::string path;   // the file to replace; empty when the chain is broken
  bool exists = false;
  struct stat status {};
  std::string error;
};

Target ResolveTarget(const std::string& path) {
  Target t;
  if (path.empty()) {
    t.error = "no file name given";
    return t;
  }
  std::string current = path;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    struct stat s {};
    if (::lstat(current.c_str(), &s) != 0) {
      if (errno == ENOENT) {
        t.path = current;  // a new file (or the missing end of a dangling link)
        return t;
      }
      t.error = Reason(errno);
      return t;
    }
    if (!S_ISLNK(s.st_mode)) {
      t.path = current;
      t.exists = true;
      t.status = s;
      return t;
    }
    std::string link(std::size_t(s.st_size > 0 ? s.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) {
      t.error = Reason(errno);
      return t;
    }
    link.resize(std::size_t(n));
    current = !link.empty() && link.front() == '/' ? link : FolderOf(current) + "/" + link;
  }
  t.error = Reason(ELOOP);
  return t;
}

// Removes "<leaf>.tmpXXXXXX" files of ours in `folder` that no save has touched for a while:
// what a save killed in flight left behind.
void SweepStaleTemporaries(const std::string& folder, const std::string& leaf) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = leaf + std::string(kTemporaryMark);
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + kTemporarySuffix || name.substr(0, prefix.size()) != prefix)
      continue;
    bool ours = true;
    for (char c : name.substr(prefix.size()))
      if (!std::isalnum(static_cast<unsigned char>(c))) ours = false;
    const std::string path = folder + "/" + std::string(name);
    struct stat s {};
    if (!ours || ::lstat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode) || s.st_uid != ::geteuid() ||
        now - s.st_mtime < kStaleTemporarySeconds)
      continue;
    ::unlink(path.c_str());
  }
  ::closedir(dir);
}

// Creates "<target>.tmpXXXXXX" exclusively; mode 0666 lets the kernel apply the umask.
int CreateTemporary(const std::string& target, std::string& temp) {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kChars[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = target + std::string(kTemporaryMark);
    for (std::size_t i = 0; i < kTemporarySuffix; ++i) temp += kChars[random() % (sizeof kChars - 1)];
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string SaveTarget(const std::string& path, std::string& error) {
  const Target t = ResolveTarget(path);
  error = t.error;
  return t.path;
}

std::string CheckSaveTarget(const std::string& path) {
  const Target t = ResolveTarget(path);
  if (!t.error.empty()) return t.error;
  if (t.exists && !S_ISREG(t.status.st_mode)) return NotAFile(path, t.path, t.status.st_mode);
  const std::string folder = FolderOf(t.path);
  struct stat s {};
  if (::stat(folder.c_str(), &s) != 0) return "folder " + folder + ": " + Reason(errno);
  if (!S_ISDIR(s.st_mode)) return folder + " is not a folder";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "folder " + folder + ": " + Reason(errno);
  return {};
}

WriteResult WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  const Target t = ResolveTarget(path);
  if (!t.error.empty()) return {false, t.error + "; nothing was written"};
  if (t.exists && !S_ISREG(t.status.st_mode))
    return {false, NotAFile(path, t.path, t.status.st_mode) + "; nothing was written"};

  const std::string folder = FolderOf(t.path);
  SweepStaleTemporaries(folder, LeafOf(t.path));

  std::string temp;
  const int fd = CreateTemporary(t.path, temp);
  if (fd < 0) return {false, "cannot create a temporary file in " + folder + ": " + Reason(errno)};
  auto fail = [&](const char* step) {
    const int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return WriteResult{false, std::string(step) + ": " + Reason(error)};
  };
  // A file saved over keeps its permissions (a private 0600 file stays private).
  if (t.exists && ::fchmod(fd, t.status.st_mode & 07777) != 0) return fail("cannot keep the file's permissions");
  if (!WriteAll(fd, bytes)) return fail("write failed");
  if (::fsync(fd) != 0) return fail("flush failed");
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return {false, "close failed: " + Reason(error)};
  }
  if (::rename(temp.c_str(), t.path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return {false, "rename failed: " + Reason(error)};
  }
  // The rename is durable only once the folder's entry is on disk too.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    const bool synced = ::fsync(dir) == 0 || errno == EINVAL;  // some file systems cannot
    const int error = errno;
    ::close(dir);
    if (!synced) return {false, "written, but the folder could not be flushed: " + Reason(error)};
  }
  return {true, {}};
}

WriteResult WriteFileOrStdout(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (path != "-") return WriteFileAtomically(path, bytes);
  if (!WriteAll(STDOUT_FILENO, bytes)) return {false, "cannot write to standard output: " + Reason(errno)};
  return {true, {}};
}

ReadResult ReadFilePrefix(const std::string& path, std::size_t maxBytes) {
  ReadResult result;
  // Non-blocking, so that opening a FIFO returns at once and can be refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.error = Reason(errno);
    return result;
  }
  struct stat s {};
  if (::fstat(fd, &s) != 0) {
    result.error = Reason(errno);
    ::close(fd);
    return result;
  }
  if (!S_ISREG(s.st_mode)) {
    result.error = NotAFile(path, path, s.st_mode);
    ::close(fd);
    return result;
  }
  result.bytes.resize(maxBytes + 1);
  std::size_t n = 0;
  while (n < maxBytes + 1) {
    const ssize_t got = ::read(fd, result.bytes.data() + n, maxBytes + 1 - n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.error = Reason(errno);
      ::close(fd);
      result.bytes.clear();
      return result;
    }
    if (got == 0) break;
    n += static_cast<std::size_t>(got);
  }
  ::close(fd);
  result.opened = true;
  result.truncated = n > maxBytes;
  result.bytes.resize(n > maxBytes ? maxBytes : n);
  return result;
}

std::string CheckReadableFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Reason(errno);
  struct stat s {};
  std::string problem;
  if (::fstat(fd, &s) != 0)
    problem = Reason(errno);
  else if (!S_ISREG(s.st_mode))
    problem = NotAFile(path, path, s.st_mode);
  ::close(fd);
  return problem;
}

}  // namespace balloon
