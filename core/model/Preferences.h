#pragma once
// The preferences record "Motor_Test.pre": 6,116 bytes, little-endian, no header. It keeps
// the measurement dialog's settings, the sound devices, the matched filter and the
// calibration curve across restarts. Read once at start-up, written at every close request.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "base/AtomicFile.h"
#include "model/Settings.h"
#include "model/Stores.h"

namespace balloon {

constexpr std::size_t kPreferencesBytes = 6'116;
constexpr const char* kPreferencesFileName = "Motor_Test.pre";

using PreferencesRecord = std::array<std::uint8_t, kPreferencesBytes>;

/// Builds the record from the settings and the calibration curve (unused words zero).
PreferencesRecord FillPreferences(const MlsSettings& settings,
                                  std::span<const LevelPhase> calibrationCurve);

/// Copies every field of the record into the settings: float-stored whole numbers truncated,
/// texts up to their first zero byte, the 750 calibration records. Values are not range
/// checked here; their users clamp them where they index a list or a store.
void ApplyPreferences(const PreferencesRecord& record, MlsSettings& settings,
                      std::span<LevelPhase> calibrationCurve);

/// Reads the preferences file into the settings. A file shorter than the record leaves the
/// rest zero (and applies it as zero). Returns false, changing nothing, when the file
/// cannot be opened.
bool LoadPreferences(const std::string& path, MlsSettings& settings,
                     std::span<LevelPhase> calibrationCurve);

/// Writes the record to the file atomically (temporary file, then rename).
WriteResult SavePreferences(const std::string& path, const MlsSettings& settings,
                            std::span<const LevelPhase> calibrationCurve);

}  // namespace balloon
