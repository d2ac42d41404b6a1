/*
 * Loads a stored stereo recording into the measurement. ImportImpulseFile asks for a name, checks
 * its ending and passes the path to LoadImpulseFile. LoadImpulseFile refuses special files and
 * clears both records. It then checks the file's size, reads the sample block and the two index
 * texts, and stores the rate and length indexes in the settings. Finally it rebuilds the sequence
 * tables of that order and converts the block into the Ref and In records. LoadImpulseFile only
 * fills in the message text and caption; ImportImpulseFile shows them, with a warning icon,
 * whenever the status is not kImported.
 */
#include "mls/ImpulseImport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "base/AtomicFile.h"
#include "base/TextNumber.h"
#include "dsp/MlsGenerator.h"
#include "mls/AudioRun.h"
#include "mls/MlsDialogControls.h"

namespace balloon {

namespace {

// The number of entries cleared in each record; a shorter record is cleared only up to its own
// size.
constexpr std::size_t kClearedRecordEntries = 536'000;

// With this deleter every early return below closes the file.
struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// The file's size, or -1 when it cannot be told (a pipe, a folder).
long FileSize(std::FILE* f) {
  // The seek back to the start is needed so the reads begin at byte 0. A failed seek gives -1,
  // which matches neither accepted size.
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

}  // namespace

// Only the last three characters count, folded through unsigned char so that negative chars are
// valid input to tolower: "a.RES" and "res" pass, "re" fails on size.
bool IsImpulseFileName(std::string_view name) {
  if (name.size() < 3) return false;
  const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  return lower(name[name.size() - 3]) == 'r' && lower(name[name.size() - 2]) == 'e' &&
         lower(name[name.size() - 1]) == 's';
}

// The fifth zero byte keeps the text terminated, and fewer than four input bytes leave the rest
// zero.
int ImpulseIndexText(std::span<const std::uint8_t> fourBytes) {
  char text[5] = {};
  std::copy_n(fourBytes.begin(), std::min<std::size_t>(fourBytes.size(), 4), text);
  return LeadingInt(std::string_view(text, 4));
}

ImportResult LoadImpulseFile(const std::string& path, const ImportTarget& target,
                             MlsSettings& settings, std::span<std::uint8_t> captureCopy,
                             std::string& messageText, std::string& messageCaption) {
  ImportResult result;
  // A folder, FIFO or device is refused before it is opened: a FIFO would block the
  // window for ever. The message names the file and says what it is.
  std::error_code ignored;
  // This overload reports errors through `ignored` instead of throwing. A missing path gives
  // not_found and falls through to fopen, which then fails with the plain message.
  const auto kind = std::filesystem::status(path, ignored).type();
  if (kind != std::filesystem::file_type::not_found &&
      kind != std::filesystem::file_type::regular) {
    // A special file is refused only when CheckReadableFile names a problem; otherwise it still
    // goes on to be opened.
    if (const std::string problem = CheckReadableFile(path); !problem.empty()) {
      result.status = ImportStatus::kCannotOpen;
      messageText = path + "\n\n" + problem;
      messageCaption = kUnableToOpenCaption;
      return result;
    }
  }
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    result.status = ImportStatus::kCannotOpen;
    messageText = path;
    messageCaption = kUnableToOpenCaption;
    return result;
  }
  // Both records are cleared before any check, so a wrong length or a bad index leaves them zero.
  std::fill_n(target.refRecord.data(), std::min(kClearedRecordEntries, target.refRecord.size()), 0.0f);
  std::fill_n(target.inRecord.data(), std::min(kClearedRecordEntries, target.inRecord.size()), 0.0f);

  // Returns a copy of `result` with the refusal's status and an "MLS Control"-style caption.
  const auto refuse = [&](ImportStatus status, std::string text) {
    result.status = status;
    messageText = std::move(text);
    messageCaption = kMlsCaption;
    return result;
  };
  const long size = FileSize(file.get());
  // The sample block plus the 8 index bytes is exactly 2,108,007 bytes. The long size differs only
  // by trailing bytes that are never read.
  const bool sizeOk = size == static_cast<long>(kImpulseFileBytes) ||
                      size == static_cast<long>(kImpulseFileLongBytes);
  std::array<std::uint8_t, 8> indexes{};
  // The size is tested first, then the buffer, then the reads; a short read also counts as a wrong
  // length.
  if (!sizeOk || captureCopy.size() < kImpulseSampleBlockBytes ||
      std::fread(captureCopy.data(), 1, kImpulseSampleBlockBytes, file.get()) !=
          kImpulseSampleBlockBytes ||
      std::fread(indexes.data(), 1, indexes.size(), file.get()) != indexes.size())
    return refuse(ImportStatus::kWrongLength, kWrongImpulseLengthMessage);

  // An index beyond the lists would select a rate or an order the station does not have.
  const int rateIndex = ImpulseIndexText(std::span(indexes).first(4));
  // The first four index bytes hold the rate and the last four the length; for example, a rate
  // text starting with "5" selects 48000 Hz.
  const int lengthIndex = ImpulseIndexText(std::span(indexes).last(4));
  // A negative or too large index is refused before it can reach the settings or MlsOrder.
  if (rateIndex < 0 || rateIndex >= static_cast<int>(kRateTexts.size()) || lengthIndex < 0 ||
      lengthIndex >= static_cast<int>(kMlsLengthTexts.size()))
    return refuse(ImportStatus::kBadIndex, kBadImpulseIndexMessage + path);

  // The settings change only after both indexes have passed.
  settings.rateIndex = rateIndex;
  settings.mlsLengthIndex = lengthIndex;
  // The recovery needs the tables of the order the file was recorded with.
  GenerateMlsPlain(target.tables, target.play, settings, MlsOrder(lengthIndex));
  // The conversion reads exactly the sample block and returns the level peaks of both channels.
  result.levels = ConvertRecording(captureCopy.first(kImpulseSampleBlockBytes), target.refRecord,
                                   target.inRecord, settings);
  result.status = ImportStatus::kImported;
  return result;
}

ImportResult ImportImpulseFile(FileChooser& files, OperatorMessages& messages,
                               const ImportTarget& target, MlsSettings& settings,
                               std::span<std::uint8_t> captureCopy) {
  FileChoice choice;
  choice.filter = kImpulseFileFilter;
  choice.initialPath = settings.impulseFileName;
  const std::optional<std::string> chosen = files.ChooseOpen(choice);
  // With no choice made the default result, kCancelled, is returned.
  if (!chosen) return {};
  // The name is kept even when it is refused below, so the chooser offers it next time.
  settings.impulseFileName = *chosen;
  if (!IsImpulseFileName(*chosen)) {
    messages.Show(kNotImpulseFileMessage + *chosen, kMlsCaption, MessageIcon::kWarning);
    return {ImportStatus::kNotResFile, {}};
  }
  std::string text, caption;
  const ImportResult result = LoadImpulseFile(*chosen, target, settings, captureCopy, text, caption);
  // Failure messages are shown here, never by LoadImpulseFile.
  if (result.status != ImportStatus::kImported) messages.Show(text, caption, MessageIcon::kWarning);
  return result;
}

}  // namespace balloon
