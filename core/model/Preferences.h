#pragma once
// The preferences record "Motor_Test.pre": 6,116 bytes, little-endian, no header. It keeps
// the measurement dialog's settings, the sound devices, the matched filter and the
// calibration curve across restarts. Read once at start-up, written at every close request.
// Where the file lives: model/StationPaths.h.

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

enum class PreferencesStatus {
  kRead,                // the record was applied
  kMissing,             // no file: a first start, the built-in settings stay
  kUnreadable,          // a file is there but cannot be read (or is not a file); nothing changed
  kDamagedCalibration,  // applied, except the calibration curve, which holds values that are
                        // not finite numbers and was left as it was
};

struct PreferencesLoad {
  PreferencesStatus status = PreferencesStatus::kMissing;
  std::string error;  // kUnreadable: the system's reason
  /// Whether the record's settings were applied.
  explicit operator bool() const {
    return status == PreferencesStatus::kRead || status == PreferencesStatus::kDamagedCalibration;
  }
};

constexpr const char* kPreferencesUnreadable = "Unable To OPEN Preferences File";
constexpr const char* kPreferencesCalibrationDamaged =
    "The calibration curve in the Preferences File holds values that are not numbers; "
    "it was not used";

/// The warning a load calls for: none for a read file or a first start without one.
const char* PreferencesWarning(PreferencesStatus status);

/// Reads the preferences file into the settings. A file shorter than the record leaves the
/// rest zero (and applies it as zero). A missing file or one that cannot be read changes
/// nothing. A calibration curve with a NaN or an infinity (which would turn every
/// calibrated level into NaN) is refused as the target-file reader refuses one, and the
/// curve stays as it was.
PreferencesLoad LoadPreferences(const std::string& path, MlsSettings& settings,
                                std::span<LevelPhase> calibrationCurve);

/// Writes the record to the file atomically (temporary file, then rename).
WriteResult SavePreferences(const std::string& path, const MlsSettings& settings,
                            std::span<const LevelPhase> calibrationCurve);

}  // namespace balloon
