/*
 * Replaces files atomically on POSIX systems. Data goes to a uniquely named temporary file next to
 * the target, is flushed to disk and is then renamed over the target; the folder is flushed
 * afterwards so the rename survives a crash. AtomicFile's constructor resolves symbolic links to
 * the real target, removes old leftover temporaries, creates the new temporary and copies the
 * existing file's permissions. Write buffers the data, Commit drains, syncs, closes, renames and
 * flushes the folder, and the destructor deletes the temporary if no rename took place.
 * CommitTogether does the same for several files with one syncfs per folder before any rename. The
 * read helpers open without blocking and refuse anything but regular files.
 */
#include "base/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <string_view>

namespace balloon {

namespace {

// ResolveTarget makes one more lstat than this count, so a chain of 40 links ending at a file
// resolves, while 41 links give ELOOP.
constexpr int kMostLinks = 40;  // as the kernel's own limit on a chain of links
constexpr std::string_view kTemporaryMark = ".tmp";
// The six letters or digits after ".tmp". The sweep recognises only names of exactly this shape.
constexpr std::size_t kTemporarySuffix = 6;

std::string Reason(int error) { return std::strerror(error); }

// "a/b.txt" gives "a", "b.txt" gives ".", and "/b" gives "/".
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

// A FIFO reached through a link reads "it leads to X, which is a FIFO, not a regular file". A
// folder named directly reads "it is a folder".
std::string NotAFile(const std::string& path, const std::string& target, mode_t mode) {
  std::string text = target == path ? "it is " : "it leads to " + target + ", which is ";
  text += KindOf(mode);
  if (!S_ISDIR(mode)) text += ", not a regular file";
  return text;
}

// Holds the end of the resolved chain, whether it exists, its lstat data, and an error text that
// stays empty on success.
struct Target {
  std::string path;   // the file to replace; empty when the chain is broken
  bool exists = false;
  struct stat status {};
  std::string error;
};

// Follows links one at a time with lstat and readlink, so a dangling link resolves to the missing
// file at its end, which a save then creates.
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
        // ENOENT is not an error: it gives the path to create, with exists left false.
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
    // Sized from the link's st_size, or 4096 where the file system reports zero, plus one spare
    // byte. The string is then cut to the length readlink returns.
    std::string link(std::size_t(s.st_size > 0 ? s.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) {
      t.error = Reason(errno);
      return t;
    }
    link.resize(std::size_t(n));
    // A relative link is resolved against the link's own folder: in "dir/link" pointing at
    // "x.txt", the next hop is "dir/x.txt".
    current = !link.empty() && link.front() == '/' ? link : FolderOf(current) + "/" + link;
  }
  t.error = Reason(ELOOP);
  return t;
}

// Removes "<leaf>.tmpXXXXXX" files of ours in `folder` that no save has touched for a while:
// what a save killed in flight left behind.
void SweepStaleTemporaries(const std::string& folder, const std::string& leaf) {
  // A folder that cannot be opened is passed over silently; the save goes on without a sweep.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = leaf + std::string(kTemporaryMark);
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // For the leaf "a.txt", only "a.txt.tmp" followed by six more characters, all letters or
    // digits, is considered.
    if (name.size() != prefix.size() + kTemporarySuffix || name.substr(0, prefix.size()) != prefix)
      continue;
    bool ours = true;
    for (char c : name.substr(prefix.size()))
      if (!std::isalnum(static_cast<unsigned char>(c))) ours = false;
    const std::string path = folder + "/" + std::string(name);
    struct stat s {};
    // Only regular files owned by this effective user, and untouched for kStaleTemporarySeconds,
    // are removed, so another save's temporary that is still being written is left alone.
    if (!ours || ::lstat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode) || s.st_uid != ::geteuid() ||
        now - s.st_mtime < kStaleTemporarySeconds)
      continue;
    ::unlink(path.c_str());
  }
  ::closedir(dir);
}

// Creates "<target>.tmpXXXXXX" exclusively; mode 0666 lets the kernel apply the umask.
int CreateTemporary(const std::string& target, std::string& temp) {
  // One generator per thread: exports write files from more than one thread at a time.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  // The string has 62 characters; sizeof minus one leaves out the terminating NUL, so the modulo
  // picks an index from 0 to 61.
  static constexpr char kChars[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Retries only on EEXIST. Any other error returns at once with errno set, and after 100 name
  // collisions errno is set to EEXIST.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = target + std::string(kTemporaryMark);
    for (std::size_t i = 0; i < kTemporarySuffix; ++i) temp += kChars[random() % (sizeof kChars - 1)];
    // O_EXCL makes the open fail rather than reuse any existing entry with that name, so two saves
    // never share a temporary.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Repeats after short writes and EINTR. On any other error it returns false and leaves errno for
// the caller's message.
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

// Returns the resolved path, which is empty on error, and puts the reason into error, or an empty
// string on success.
std::string SaveTarget(const std::string& path, std::string& error) {
  const Target t = ResolveTarget(path);
  error = t.error;
  return t.path;
}

// An empty result means the save can go ahead: the target is absent or a regular file, and its
// folder is a folder the process can write to and search.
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

namespace {

// A write of at least this size skips the buffer and goes straight to the file.
constexpr std::size_t kBufferBytes = 256 * 1024;

// Flushes the folder's entries, so that a rename into it is durable. Some file systems
// cannot flush a folder (EINVAL): the rename is as durable as they make it.
bool FlushFolder(const std::string& folder, int& error) {
  // A folder that cannot be opened counts as flushed; only a failing fsync other than EINVAL is
  // reported.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return true;
  const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
  error = errno;
  ::close(dir);
  return synced;
}

}  // namespace

// On any failure the constructor only records error_, so later Write and Commit calls refuse to
// run and return that message.
AtomicFile::AtomicFile(const std::string& path) {
  const Target t = ResolveTarget(path);
  if (!t.error.empty()) {
    error_ = t.error + "; nothing was written";
    return;
  }
  if (t.exists && !S_ISREG(t.status.st_mode)) {
    error_ = NotAFile(path, t.path, t.status.st_mode) + "; nothing was written";
    return;
  }
  target_ = t.path;
  folder_ = FolderOf(t.path);
  SweepStaleTemporaries(folder_, LeafOf(t.path));

  fd_ = CreateTemporary(t.path, temp_);
  if (fd_ < 0) {
    const int error = errno;
    temp_.clear();
    error_ = "cannot create a temporary file in " + folder_ + ": " + Reason(error);
    return;
  }
  // A file saved over keeps its permissions (a private 0600 file stays private).
  if (t.exists && ::fchmod(fd_, t.status.st_mode & 07777) != 0) {
    // The temporary is removed at once, so a file that cannot keep its permissions is never
    // published.
    Fail("cannot keep the file's permissions", errno);
    return;
  }
}

// The moved-from object is left with no descriptor, no temporary name and done_ set, so its
// destructor neither closes nor unlinks anything.
AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      folder_(std::move(other.folder_)),
      temp_(std::move(other.temp_)),
      error_(std::move(other.error_)),
      fd_(other.fd_),
      buffer_(std::move(other.buffer_)),
      buffered_(other.buffered_),
      done_(other.done_) {
  other.fd_ = -1;
  other.temp_.clear();
  other.done_ = true;
}

AtomicFile::~AtomicFile() { Discard(); }

// Can be called any number of times. The temporary is unlinked only while done_ is false, that is,
// before a rename.
void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!done_ && !temp_.empty()) ::unlink(temp_.c_str());
  done_ = true;
}

// Keeps the first error message; later failures only discard.
void AtomicFile::Fail(const std::string& step, int error) {
  if (error_.empty()) error_ = step + ": " + Reason(error);
  Discard();
}

// Empties the buffer even when writing fails, so a failed drain is never retried with the same
// bytes.
bool AtomicFile::Drain() {
  if (buffered_ == 0) return true;
  const bool written = WriteAll(fd_, {buffer_.get(), buffered_});
  buffered_ = 0;
  if (!written) Fail("write failed", errno);
  return written;
}

// The buffer is allocated on the first write that fits into it. When a write would overflow it,
// the buffer is drained and the new bytes either start a fresh buffer or, at kBufferBytes or more,
// go straight to the file. For example, 200 KiB already buffered plus a 100 KiB write drains the
// 200 KiB and buffers the 100 KiB.
bool AtomicFile::Write(std::span<const std::uint8_t> bytes) {
  if (Failed() || done_ || fd_ < 0) return false;
  if (bytes.empty()) return true;
  if (!buffer_ && bytes.size() <= kBufferBytes) buffer_ = std::make_unique<std::uint8_t[]>(kBufferBytes);
  if (buffered_ + bytes.size() <= kBufferBytes) {
    std::memcpy(buffer_.get() + buffered_, bytes.data(), bytes.size());
    buffered_ += bytes.size();
    return true;
  }
  if (!Drain()) return false;
  if (bytes.size() < kBufferBytes) {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    buffered_ = bytes.size();
    return true;
  }
  if (!WriteAll(fd_, bytes)) {
    Fail("write failed", errno);
    return false;
  }
  return true;
}

// A second call finds fd_ already negative and returns true; the file is closed only once.
bool AtomicFile::Finish() {
  if (Failed() || done_) return false;
  if (fd_ < 0) return true;  // finished already
  if (!Drain()) return false;
  buffer_.reset();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    Fail("close failed", errno);
    return false;
  }
  return true;
}

// rename replaces the target in one step. Setting done_ afterwards stops Discard from unlinking a
// name that now belongs to the target.
bool AtomicFile::Publish() {
  if (Failed() || done_) return false;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    Fail("rename failed", errno);
    return false;
  }
  done_ = true;
  return true;
}

// If Finish already closed the file, the temporary is reopened read-only just so it can be synced
// before the rename.
WriteResult AtomicFile::Commit() {
  if (!Failed() && !done_) {
    if (fd_ < 0) fd_ = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);  // finished already
    if (fd_ < 0) Fail("flush failed", errno);
    else if (Drain() && ::fsync(fd_) != 0) Fail("flush failed", errno);
  }
  if (!Finish() || !Publish()) return {false, error_};
  // The rename is durable only once the folder's entry is on disk too.
  int error = 0;
  if (!FlushFolder(folder_, error))
    return {false, "written, but the folder could not be flushed: " + Reason(error)};
  return {true, {}};
}

// A failed flush marks every file failed, so none is renamed and all targets keep their old
// contents. Renames then run one by one, so one that fails midway leaves the earlier ones in
// place. The result carries the first failure.
WriteResult CommitTogether(std::vector<AtomicFile>& files) {
  WriteResult result{true, {}};
  auto note = [&](const AtomicFile& f) {
    if (result.ok && f.Failed()) result = {false, f.error_};
  };
  std::vector<std::string> folders;
  for (AtomicFile& f : files) {
    f.Finish();
    note(f);
    if (!f.Failed() && std::find(folders.begin(), folders.end(), f.folder_) == folders.end())
      folders.push_back(f.folder_);
  }
  // One flush of the file system (of each folder's, for a set spread over several) holds
  // every file's data before any rename.
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // syncfs flushes the whole file system holding the folder, covering the data of every file
    // written there.
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    const int error = errno;
    if (fd >= 0) ::close(fd);
    if (!synced) {
      for (AtomicFile& f : files) f.Fail("flush failed", error);
      return {false, "flush failed: " + Reason(error)};
    }
  }
  for (AtomicFile& f : files)
    if (!f.Publish()) note(f);
  for (const std::string& folder : folders) {
    int error = 0;
    if (!FlushFolder(folder, error) && result.ok)
      result = {false, "written, but the folder could not be flushed: " + Reason(error)};
  }
  return result;
}

// If the constructor failed, Write returns false and Commit reports the constructor's error.
WriteResult WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  AtomicFile file(path);
  file.Write(bytes);
  return file.Commit();
}

// "-" means standard output, written directly with no temporary file and no rename.
WriteResult WriteFileOrStdout(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (path != "-") return WriteFileAtomically(path, bytes);
  if (!WriteAll(STDOUT_FILENO, bytes)) return {false, "cannot write to standard output: " + Reason(errno)};
  return {true, {}};
}

// Reads one byte beyond maxBytes to detect a longer file. With maxBytes 10, an 11-byte file gives
// n = 11, truncated true, and 10 bytes kept.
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
    // End of file ends the loop early; a shorter file keeps exactly the bytes it had.
    if (got == 0) break;
    n += static_cast<std::size_t>(got);
  }
  ::close(fd);
  result.opened = true;
  result.truncated = n > maxBytes;
  result.bytes.resize(n > maxBytes ? maxBytes : n);
  return result;
}

// An empty result means the path opened and is a regular file.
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
