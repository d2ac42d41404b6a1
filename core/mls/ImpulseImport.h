#pragma once
// Stored recordings ("*.res"): a stereo MLS recording in the layout of the sound card's
// capture (pairs of signed 32-bit little-endian samples, Ref first, 24 valid bits in the
// upper bits), followed by the sampling-rate and MLS-length list indexes as short decimal
// texts. The station only reads them. A run with "Saved IR" ticked analyses such a file
// instead of a fresh recording.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/FileChooser.h"
#include "base/OperatorMessages.h"
#include "mls/AudioRecording.h"
#include "model/Settings.h"
#include "model/Workspaces.h"

namespace balloon {

constexpr std::size_t kImpulseFileBytes = 2'108'007;
constexpr std::size_t kImpulseFileLongBytes = 2'108'027;  // 20 trailing bytes, not read
constexpr std::size_t kImpulseSampleBlockBytes = 2'107'999;

constexpr const char* kImpulseFileFilter = "MLS Impulse (*.RES)";
constexpr const char* kUnableToOpenCaption = "Unable To Open";
constexpr const char* kWrongImpulseLengthMessage = "Accepting 24bit files only";
constexpr const char* kNotImpulseFileMessage = "Not an MLS impulse file (*.res):\n";
constexpr const char* kBadImpulseIndexMessage =
    "The file's sampling rate or MLS length is not one of the lists' entries:\n";

enum class ImportStatus {
  kImported,     // records, level peaks and the rate and length settings are ready
  kCancelled,    // no file chosen: the run ends and both impulse peaks become 0
  kNotResFile,   // the name does not end in ".res": the run ends, nothing is changed
  kCannotOpen,   // the run ends; the impulse peaks keep their values
  kWrongLength,  // neither 2,108,007 nor 2,108,027 bytes: the records are cleared, peaks 0
  kBadIndex,     // a rate index outside 0..7 or a length index outside 0..5: as kWrongLength
};

/// Whether the run that ended with `status` leaves no valid impulse response (peaks to 0).
constexpr bool ImportClearsPeaks(ImportStatus status) {
  return status == ImportStatus::kCancelled || status == ImportStatus::kWrongLength ||
         status == ImportStatus::kBadIndex;
}

struct ImportResult {
  ImportStatus status = ImportStatus::kCancelled;
  LevelPeaks levels;  // of the converted file, when imported
};

/// What an import writes: the sequence tables of the file's order and the plain sequence
/// in PlayBuffer (GenerateMlsPlain; an order up to 18 needs MlsTables::ForOrder(18) and
/// 524,336 play samples), and the converted RefRecord and InRecord (263,499 samples each).
struct ImportTarget {
  MlsTables& tables;
  std::span<std::int32_t> play;
  std::span<float> refRecord;
  std::span<float> inRecord;
};

/// Whether a chosen name passes as a stored recording: it ends in r, e, s in either case.
bool IsImpulseFileName(std::string_view name);

/// The file's index text: its leading whole number, read like atoi from at most 4 bytes.
int ImpulseIndexText(std::span<const std::uint8_t> fourBytes);

/// Reads the file at `path` into the measurement: the sample block into `captureCopy`, the
/// rate and length indexes into the settings, the sequence tables of that order rebuilt
/// (GenerateMlsPlain), then the conversion into RefRecord and InRecord with the channel
/// signs. Shows nothing; `messageText` and `messageCaption` get what to tell the operator
/// when the status is not kImported. UI thread (or the command-line tool).
ImportResult LoadImpulseFile(const std::string& path, const ImportTarget& target,
                             MlsSettings& settings, std::span<std::uint8_t> captureCopy,
                             std::string& messageText, std::string& messageCaption);

/// The dialog's import: asks for a "*.res" file (offering the last chosen name, kept in the
/// settings), tests its name, loads it and shows any failure ("MLS Control" or the
/// "Unable To Open" caption, warning icon). UI thread.
ImportResult ImportImpulseFile(FileChooser& files, OperatorMessages& messages,
                               const ImportTarget& target, MlsSettings& settings,
                               std::span<std::uint8_t> captureCopy);

}  // namespace balloon
