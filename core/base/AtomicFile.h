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
#include <span>
#include <string>
#include <vector>

namespace balloon {

struct WriteResult {
  bool ok = false;
  std::string error;  // what failed and the system's reason, for the operator; empty when ok
};

/// Replaces `path` with `bytes` atomically and durably (see above). UI thread; allocates.
WriteResult WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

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
