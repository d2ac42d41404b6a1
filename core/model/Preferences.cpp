/*
 * Converts between MlsSettings with the calibration curve and the fixed preferences record, and
 * loads and saves that record as a file. FillPreferences and ApplyPreferences share one layout:
 * numbers at offsets 0 to 56, five text slots from 60 to 115, then 750 level/phase float pairs
 * from 116, ending at 116 + 750 × 8 = 6,116 bytes, the record's size. LoadPreferences applies a
 * file through a scratch copy of the curve and keeps that copy only when every value is finite.
 */
#include "model/Preferences.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>
#include <cstring>

#include "base/LittleEndian.h"

namespace balloon {

namespace {

// One text field's place in the record: its offset, the bytes reserved including the zero
// terminator, and the MlsSettings member reached through a pointer-to-member, so one table serves
// both writing and reading.
struct TextSlot {
  std::size_t offset;
  std::size_t size;
  std::string MlsSettings::*field;
};

// The slots lie end to end: 60 + 11 = 71, and so on to 104 + 12 = 116, where the calibration block
// begins.
constexpr std::array<TextSlot, 5> kTextSlots = {{
    {60, 11, &MlsSettings::windowWidthText},
    {71, 11, &MlsSettings::frontWindowText},
    {82, 11, &MlsSettings::f3dbText},
    {93, 11, &MlsSettings::qText},
    {104, 12, &MlsSettings::slopeText},
}};

constexpr std::size_t kCalibrationOffset = 116;
constexpr std::size_t kMaxTextChars = 9;

}  // namespace

PreferencesRecord FillPreferences(const MlsSettings& s,
                                  std::span<const LevelPhase> calibrationCurve) {
  // The zero fill supplies every text's terminating zero byte, since only the characters are
  // copied below.
  PreferencesRecord record{};
  std::span<std::uint8_t> bytes(record);
  // These four are kept as 32-bit floats and the rest as 32-bit integers; ApplyPreferences must
  // read each offset back in the same form.
  le::WriteF32(bytes, 0, static_cast<float>(s.windowType));
  le::WriteF32(bytes, 8, static_cast<float>(s.rateIndex));
  le::WriteF32(bytes, 12, static_cast<float>(s.smoothingIndex));
  le::WriteF32(bytes, 20, static_cast<float>(s.fftWindowStart));
  le::WriteI32(bytes, 24, s.mlsLengthIndex);
  le::WriteI32(bytes, 28, s.fromIndex);
  le::WriteI32(bytes, 32, s.toIndex);
  le::WriteI32(bytes, 40, s.savedIrOn ? 1 : 0);
  le::WriteI32(bytes, 44, s.inputDeviceId);
  le::WriteI32(bytes, 48, s.outputDeviceId);
  le::WriteI32(bytes, 52, s.volume);
  le::WriteI32(bytes, 56, s.matchedFilterOn ? 1 : 0);
  for (const auto& slot : kTextSlots) {
    const std::string& text = s.*slot.field;
    // At most 9 characters, always followed by a zero byte.
    const std::size_t n = std::min({text.size(), kMaxTextChars, slot.size - 1});
    // Example: "30000" copies 5 bytes to offset 60, and bytes 65 to 70 stay zero.
    std::memcpy(record.data() + slot.offset, text.data(), n);
  }
  // A curve shorter than 750 leaves the rest of the block zero; a longer one is cut at 750.
  const std::size_t records = std::min<std::size_t>(calibrationCurve.size(), 750);
  for (std::size_t i = 0; i < records; ++i) {
    le::WriteF32(bytes, kCalibrationOffset + 8 * i, calibrationCurve[i].level);
    le::WriteF32(bytes, kCalibrationOffset + 8 * i + 4, calibrationCurve[i].phase);
  }
  return record;
}

void ApplyPreferences(const PreferencesRecord& record, MlsSettings& s,
                      std::span<LevelPhase> calibrationCurve) {
  std::span<const std::uint8_t> bytes(record);
  s.windowType = le::TruncateToInt(le::ReadF32(bytes, 0));
  s.rateIndex = le::TruncateToInt(le::ReadF32(bytes, 8));
  s.smoothingIndex = le::TruncateToInt(le::ReadF32(bytes, 12));
  s.fftWindowStart = le::TruncateToInt(le::ReadF32(bytes, 20));
  s.mlsLengthIndex = le::ReadI32(bytes, 24);
  s.fromIndex = le::ReadI32(bytes, 28);
  s.toIndex = le::ReadI32(bytes, 32);
  s.savedIrOn = le::ReadI32(bytes, 40) != 0;
  s.inputDeviceId = le::ReadI32(bytes, 44);
  s.outputDeviceId = le::ReadI32(bytes, 48);
  s.volume = le::ReadI32(bytes, 52);
  s.matchedFilterOn = le::ReadI32(bytes, 56) != 0;
  for (const auto& slot : kTextSlots) {
    const char* start = reinterpret_cast<const char*>(record.data() + slot.offset);
    // strnlen also stops at the slot's end, so a slot with no zero byte yields up to 11 or 12
    // characters without reading into the next slot.
    const std::size_t n = strnlen(start, slot.size);
    s.*slot.field = std::string(start, n);
  }
  const std::size_t records = std::min<std::size_t>(calibrationCurve.size(), 750);
  for (std::size_t i = 0; i < records; ++i) {
    calibrationCurve[i].level = le::ReadF32(bytes, kCalibrationOffset + 8 * i);
    calibrationCurve[i].phase = le::ReadF32(bytes, kCalibrationOffset + 8 * i + 4);
  }
}

const char* PreferencesWarning(PreferencesStatus status) {
  switch (status) {
    case PreferencesStatus::kUnreadable: return kPreferencesUnreadable;
    case PreferencesStatus::kDamagedCalibration: return kPreferencesCalibrationDamaged;
    case PreferencesStatus::kRead:
    case PreferencesStatus::kMissing: return nullptr;
  }
  return nullptr;
}

PreferencesLoad LoadPreferences(const std::string& path, MlsSettings& settings,
                                std::span<LevelPhase> calibrationCurve) {
  const ReadResult file = ReadFilePrefix(path, kPreferencesBytes);
  if (!file.opened) {
    std::error_code ignored;
    // symlink_status tells a missing path (a first start) from one that exists but cannot be
    // opened; a dangling link counts as present.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ignored)))
      return {PreferencesStatus::kMissing, {}};
    return {PreferencesStatus::kUnreadable, file.error};
  }
  PreferencesRecord record{};
  std::copy(file.bytes.begin(), file.bytes.end(), record.begin());
  // The curve goes through a copy, so a damaged one leaves the station's as it was.
  std::vector<LevelPhase> curve(calibrationCurve.begin(), calibrationCurve.end());
  ApplyPreferences(record, settings, curve);
  // Entries past the record's 750 still hold the caller's own values and are checked too.
  const bool finite = std::all_of(curve.begin(), curve.end(), [](const LevelPhase& p) {
    return std::isfinite(p.level) && std::isfinite(p.phase);
  });
  // ApplyPreferences has already written the settings, so only the curve is held back.
  if (!finite) return {PreferencesStatus::kDamagedCalibration, {}};
  std::copy(curve.begin(), curve.end(), calibrationCurve.begin());
  return {PreferencesStatus::kRead, {}};
}

WriteResult SavePreferences(const std::string& path, const MlsSettings& settings,
                            std::span<const LevelPhase> calibrationCurve) {
  const PreferencesRecord record = FillPreferences(settings, calibrationCurve);
  return WriteFileAtomically(path, record);
}

}  // namespace balloon
