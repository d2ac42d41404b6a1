#pragma once
// Writing a whole file safely, and reading one that is really a file.
//
// A save writes a temporary file beside the file it replaces, flushes it, renames it over
// the target and then flushes the folder, so the new file survives a power cut and a
// failure at any step leaves the previous file byte for byte. A target that is a symbolic
// link is followed: the file the link names is replaced, in its own folder, and the link
// stays. A target that is a folder, a device, a FIFO or a socket is refused before
// anything is written. A file saved over keeps its permission bits; a new one gets the
// process's umask. A save that was killed leaves "<name>.tmpXXXXXX" behind; the next save
// of the same file removes such leftovers of ours once they are a few minutes old.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace balloon {

struct WriteResult {
  bool ok = false;
  std::string error;  // what failed and the system's reason, for the operator; empty when ok
};

/// Replaces `path` with `bytes` atomically and durably (see above). UI thread; allocates.
WriteResult WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

/// A file written in pieces as it is produced, with the guarantees above: the pieces go to
/// the temporary file (small ones gathered in a 256 KiB buffer, large ones written
/// straight from the caller's memory), and only Commit puts the file in place. Destroyed
/// without a Commit (or after a failure), the temporary file is removed and the target is
/// untouched. The first failure is kept: later writes do nothing, and Commit reports it.
class AtomicFile {
 public:
  /// Resolves `path` (links followed, folders and devices refused) and creates the
  /// temporary file beside its target.
  explicit AtomicFile(const std::string& path);
  ~AtomicFile();
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Failed() const { return !error_.empty(); }
  /// What failed and the system's reason; empty while nothing has.
  const std::string& Error() const { return error_; }
  bool Write(std::span<const std::uint8_t> bytes);
  bool Write(std::string_view text) {
    return Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  /// The temporary file's name, for libraries that write a file by name themselves (it
  /// exists, empty, until they replace its contents). Empty after a failure to create it.
  const std::string& TemporaryPath() const { return temp_; }
  /// Writes what is buffered and closes the temporary file, not yet flushed nor in place
  /// (for a set of files put in place by CommitTogether). False after a failure.
  bool Finish();
  /// Flushes the file, renames it over its target and flushes the folder.
  WriteResult Commit();

 private:
  friend WriteResult CommitTogether(std::vector<AtomicFile>& files);
  bool Drain();
  bool Publish();           // renames the closed file over its target
  void Fail(const std::string& step, int error);
  void Discard();

  std::string target_, folder_, temp_, error_;
  int fd_ = -1;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffered_ = 0;
  bool done_ = false;
};

/// Puts a set of files in place with one flush of their file system for the whole set
/// (rather than one per file; one per folder for a set spread over several), then one
/// flush per folder. Each file is still atomic: a
/// file that failed (Failed() afterwards) is not put in place, the others are. Returns the
/// first failure.
WriteResult CommitTogether(std::vector<AtomicFile>& files);

/// As WriteFileAtomically, except that "-" writes the bytes to standard output: for the
/// commands whose output is text.
WriteResult WriteFileOrStdout(const std::string& path, std::span<const std::uint8_t> bytes);

/// Where a save of `path` would really write: the file at the end of its chain of
/// symbolic links (relative links resolved against their own folder). Empty with `error`
/// set when the chain is broken by a loop or cannot be read.
std::string SaveTarget(const std::string& path, std::string& error);

/// Whether a save of `path` could go ahead without writing anything: the target is a
/// regular file or does not exist yet, and its folder exists and takes new files. Empty
/// when it could, otherwise why not (for checks before long work, such as a measurement).
std::string CheckSaveTarget(const std::string& path);

/// How long a leftover temporary file must have been untouched before a save sweeps it:
/// long enough that a save still in flight elsewhere is never swept.
constexpr int kStaleTemporarySeconds = 300;

struct ReadResult {
  bool opened = false;             // false: the file could not be opened (see error)
  std::vector<std::uint8_t> bytes; // what was read, at most maxBytes
  bool truncated = false;          // the file holds more than maxBytes
  std::string error;               // why it was not opened; empty when it was
};

/// Reads up to `maxBytes` of a regular file (plus one more byte to tell whether it is
/// longer). A folder, FIFO, device or socket is not opened for reading (a FIFO would
/// block for ever): `opened` is false and `error` says what the path is.
ReadResult ReadFilePrefix(const std::string& path, std::size_t maxBytes);

/// Empty when `path` names a regular file (after links) that can be read; otherwise why
/// it cannot be read as a file ("is a folder", "is not a regular file (a FIFO)", or the
/// system's reason).
std::string CheckReadableFile(const std::string& path);

}  // namespace balloon
