#pragma once
// Target files ("*.trg", "*.txt"): a calibration curve as plain text, one line per point of
// the frequency axis with frequency, level and phase. Written and read in binary, so the
// CR LF line ends are exactly what the file holds. Called on the UI thread (the dialog)
// or by the command-line tool.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/AtomicFile.h"
#include "base/FileChooser.h"
#include "base/OperatorMessages.h"
#include "model/FrequencyAxis.h"
#include "model/Stores.h"

namespace balloon {

constexpr int kTargetFileLines = 750;
// A run of number characters longer than this is not a number a target file can hold.
constexpr std::size_t kTargetNumberLimit = 38;
// A target file is about 27 KB; anything beyond this is not one and is not read.
constexpr std::size_t kTargetFileLargest = 8u << 20;

constexpr const char* kTargetFileFilter =
    "Target Files (*.trg);;Text Files (*.txt);;All Files (*.*)";

enum class TargetFileStatus {
  kRead,           // the curve was replaced
  kCannotOpen,     // the file could not be opened
  kTooLarge,       // more than kTargetFileLargest bytes
  kNoNumber,       // not a single number in the file
  kNumberTooLong,  // a number longer than kTargetNumberLimit characters
  kLevelTooLarge,  // a level beyond the range of the stored floats
};

/// The file's bytes: for each point "%.2f    %.2f    %.2f  " of frequency, level and phase,
/// then CR LF. `frequencies` and `curve` hold at least kTargetFileLines entries.
std::string FormatTargetFile(std::span<const float> frequencies, std::span<const LevelPhase> curve);

/// Replaces `path` atomically with the formatted curve.
WriteResult WriteTargetFile(const std::string& path, std::span<const float> frequencies,
                            std::span<const LevelPhase> curve);

/// Scans 749 records of frequency (ignored), level and phase from `bytes` into `curve`
/// (kTargetFileLines records) and copies record 748 into 749. Phases beyond +-180 become
/// +-179.9. When numbers run out the last one is read again. `curve` is left unchanged
/// unless the result is kRead. Allocates nothing.
TargetFileStatus ParseTargetFile(std::span<const std::uint8_t> bytes, std::span<LevelPhase> curve);

/// Reads the file at `path` into `curve` (see ParseTargetFile); the reader of
/// "balloon-cli analyze --calibration".
TargetFileStatus ReadTargetFile(const std::string& path, std::span<LevelPhase> curve);

/// The message box text for a file that could not be read or written: the file's name,
/// followed by the reason where there is more to say than that it could not be opened.
std::string TargetFileMessage(TargetFileStatus status, const std::string& path);

// The names the save and the open chooser last returned; each offers its own next time.
struct TargetFileNames {
  std::string save;
  std::string open;
};

/// Asks for a file name and writes the curve there; a failed write is shown to the
/// operator, a cancelled chooser does nothing.
void SaveTargetFile(FileChooser& files, OperatorMessages& messages, TargetFileNames& names,
                    const FrequencyAxis& axis, std::span<const LevelPhase> curve);

/// Asks for a file and reads it into the curve; a file that cannot be read is shown to the
/// operator and leaves the curve as it was, a cancelled chooser does nothing.
void LoadTargetFile(FileChooser& files, OperatorMessages& messages, TargetFileNames& names,
                    std::span<LevelPhase> curve);

}  // namespace balloon
