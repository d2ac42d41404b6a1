#include "filters/TargetFile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "base/StationNumbers.h"
#include "base/FixedText.h"
#include "filters/FloatNarrowing.h"

namespace balloon {

namespace {

constexpr int kRecordsRead = kTargetFileLines - 1;
constexpr float kPhaseLimit = 180.0f;
constexpr float kPhaseClamped = 179.9f;

bool IsNumberCharacter(std::uint8_t c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E';
}

// The leading decimal number of a run of number characters, as atof reads it: "1.2.3" is
// 1.2, a lone sign or point is 0, "1E" is 1. Independent of the desktop's locale.
double ConvertNumber(std::string_view text) {
  bool negative = false;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // One sign only: "--5" and "+-4" are not numbers.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0.0;
  double value = 0.0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  const auto result = std::from_chars(first, last, value, std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return 0.0;
  if (result.ec == std::errc::result_out_of_range) {
    // Within 38 characters only the exponent can leave the double range: a negative
    // exponent underflows to 0, a positive one overflows.
    const std::string_view consumed(first, static_cast<std::size_t>(result.ptr - first));
    value = consumed.find("E-") != std::string_view::npos
                ? 0.0
                : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

// Scans one number after another. When no number is left the previous one is read again.
class NumberScanner {
 public:
  explicit NumberScanner(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  /// The next number; false when the file has none at all or it is too long.
  bool Next(double& value, TargetFileStatus& failure) {
    // Once the numbers have run out every later scan would search the same tail in vain
    // and read the same number again, so the tail is searched once: a long file of text
    // after its last number stays fast.
    if (!exhausted_) {
      std::size_t p = end_;
      while (p < bytes_.size() && !IsNumberCharacter(bytes_[p])) ++p;
      if (p < bytes_.size()) {
        start_ = p;
        end_ = p;
        while (end_ < bytes_.size() && IsNumberCharacter(bytes_[end_])) ++end_;
        if (end_ - start_ > kTargetNumberLimit) {
          failure = TargetFileStatus::kNumberTooLong;
          return false;
        }
        last_ = ConvertNumber({reinterpret_cast<const char*>(bytes_.data()) + start_, end_ - start_});
      } else {
        exhausted_ = true;
      }
    }
    if (start_ == kNone) {
      failure = TargetFileStatus::kNoNumber;
      return false;
    }
    value = last_;
    return true;
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::span<const std::uint8_t> bytes_;
  std::size_t start_ = kNone;
  std::size_t end_ = 0;
  double last_ = 0.0;
  bool exhausted_ = false;
};

}  // namespace

std::string FormatTargetFile(std::span<const float> frequencies, std::span<const LevelPhase> curve) {
  std::string text;
  text.reserve(kTargetFileLines * 40);
  for (std::size_t i = 0; i < kTargetFileLines; ++i) {
    AppendFixedText(text, frequencies[i], 2);
    text += "    ";
    AppendFixedText(text, curve[i].level, 2);
    text += "    ";
    AppendFixedText(text, curve[i].phase, 2);
    text += "  \r\n";
  }
  return text;
}

WriteResult WriteTargetFile(const std::string& path, std::span<const float> frequencies,
                            std::span<const LevelPhase> curve) {
  const std::string text = FormatTargetFile(frequencies, curve);
  return WriteFileAtomically(
      path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TargetFileStatus ParseTargetFile(std::span<const std::uint8_t> bytes, std::span<LevelPhase> curve) {
  // Read into a copy first, so a refused file leaves the curve as it was.
  std::array<LevelPhase, kTargetFileLines> read;
  NumberScanner scanner(bytes);
  TargetFileStatus failure = TargetFileStatus::kRead;
  for (int r = 0; r < kRecordsRead; ++r) {
    double frequency = 0, level = 0, phase = 0;
    if (!scanner.Next(frequency, failure) || !scanner.Next(level, failure) ||
        !scanner.Next(phase, failure))
      return failure;
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    if (!(std::fabs(level) <= kFloatMax)) return TargetFileStatus::kLevelTooLarge;
    // A phase beyond the float range becomes an infinity, which the limits below catch.
    float storedPhase = NarrowToFloat(phase);
    if (storedPhase < -kPhaseLimit) storedPhase = -kPhaseClamped;
    if (storedPhase > kPhaseLimit) storedPhase = kPhaseClamped;
    read[static_cast<std::size_t>(r)] = {static_cast<float>(level), storedPhase};
  }
  read[kTargetFileLines - 1] = read[kTargetFileLines - 2];
  std::copy(read.begin(), read.end(), curve.begin());
  return TargetFileStatus::kRead;
}

TargetFileStatus ReadTargetFile(const std::string& path, std::span<LevelPhase> curve) {
  const ReadResult file = ReadFilePrefix(path, kTargetFileLargest);
  if (!file.opened) return TargetFileStatus::kCannotOpen;
  if (file.truncated) return TargetFileStatus::kTooLarge;
  return ParseTargetFile(file.bytes, curve);
}

std::string TargetFileMessage(TargetFileStatus status, const std::string& path) {
  const char* reason = nullptr;
  switch (status) {
    case TargetFileStatus::kTooLarge:
      reason = "The file is too large to be a target file. The calibration curve is unchanged.";
      break;
    case TargetFileStatus::kNoNumber:
      reason = "The file holds no numbers. The calibration curve is unchanged.";
      break;
    case TargetFileStatus::kNumberTooLong:
      reason = "The file holds a number longer than 38 characters. The calibration curve is "
               "unchanged.";
      break;
    case TargetFileStatus::kLevelTooLarge:
      reason = "The file holds a level too large to keep. The calibration curve is unchanged.";
      break;
    case TargetFileStatus::kRead:
    case TargetFileStatus::kCannotOpen:
      break;
  }
  return reason ? path + "\n\n" + reason : path;
}

namespace {

FileChoice TargetFileChoice(const std::string& lastName) {
  FileChoice choice;
  choice.filter = kTargetFileFilter;
  choice.defaultExtension = "trg";
  choice.initialPath = lastName;
  return choice;
}

}  // namespace

void SaveTargetFile(FileChooser& files, OperatorMessages& messages, TargetFileNames& names,
                    const FrequencyAxis& axis, std::span<const LevelPhase> curve) {
  const auto path = files.ChooseSave(TargetFileChoice(names.save));
  if (!path) return;
  names.save = *path;
  if (!WriteTargetFile(*path, axis.Values(), curve).ok)
    messages.Show(TargetFileMessage(TargetFileStatus::kCannotOpen, *path), kStationCaption,
                  MessageIcon::kWarning);
}

void LoadTargetFile(FileChooser& files, OperatorMessages& messages, TargetFileNames& names,
                    std::span<LevelPhase> curve) {
  const auto path = files.ChooseOpen(TargetFileChoice(names.open));
  if (!path) return;
  names.open = *path;
  const TargetFileStatus status = ReadTargetFile(*path, curve);
  if (status != TargetFileStatus::kRead)
    messages.Show(TargetFileMessage(status, *path), kStationCaption, MessageIcon::kWarning);
}

}  // namespace balloon
