#pragma once
// The balloon file: a raw little-endian image of the whole balloon matrix, 16,647,072
// bytes, recognised only by its length. The last 32 bytes are the trailer of settings
// needed to read the balloon again (grid step, frequency range, analysis settings).

#include <string>

#include "base/AtomicFile.h"
#include "model/BalloonMatrix.h"
#include "model/Settings.h"

namespace balloon {

constexpr const char* kBalloonNotRecognized = "This Balloon File is NOT Recognized";

/// The settings that travel in the trailer. Read back, each is clamped to the range of
/// the list or control it selects, so no later code indexes outside a list.
struct BalloonFileSettings {
  int windowType = 0;      // 0..9
  int rateIndex = 5;       // 0..7
  int smoothingIndex = 3;  // 0..5
  int fftWindowStart = 0;  // 0..400
  int fromIndex = 3;       // 0..9
  int toIndex = 6;         // 0..7
  int angleStep = 0;       // 0 = 5°, 1 = 10°
};

/// The trailer settings as the station holds them now.
BalloonFileSettings BalloonSettingsOf(const MlsSettings& mls, const DisplaySettings& display);
/// Puts read settings back where the station holds them.
void ApplyBalloonSettings(const BalloonFileSettings& settings, MlsSettings& mls,
                          DisplaySettings& display);

enum class BalloonReadStatus {
  kRead,           // the matrix and its trailer now hold the file
  kCannotOpen,     // the file could not be opened; nothing changed
  kNotRecognized,  // the file is not exactly 16,647,072 bytes long; nothing changed
  kNotNumbers,     // a value is NaN or infinite (no measurement gives one); nothing changed
};

struct BalloonReadResult {
  BalloonReadStatus status = BalloonReadStatus::kCannotOpen;
  BalloonFileSettings settings;  // valid when status is kRead
  std::string error;             // kCannotOpen: why (the system's reason, or "it is a folder");
                                 // kNotNumbers: how many and where the first is
};

/// Reads a balloon file into `matrix` (trailer included) and returns its settings. The
/// matrix changes only when the whole file was read and has the right length: the file is
/// read into a second matrix whose storage then changes places with `matrix`'s (spans
/// into `matrix` taken before the call no longer point into it). Any thread; the first
/// load on a thread allocates the second matrix, kept for the next.
BalloonReadResult ReadBalloonFile(const std::string& path, BalloonMatrix& matrix);

/// The checks and decoding of ReadBalloonFile for a file's image already in memory:
/// `image` holds the file's 16,647,072 bytes in its storage, as read() would put them. On
/// success `image` and `matrix` change places (nothing is copied) and `image` then holds
/// what `matrix` held; on a refusal neither changes (on a big-endian host `image` is left
/// decoded). Lets a test or a fuzz program feed whole files without the disk.
BalloonReadResult AdoptBalloonImage(BalloonMatrix& image, BalloonMatrix& matrix);

/// Stores `settings` in the matrix trailer, then writes the whole matrix to `path`
/// atomically: on failure the previous file is untouched and the error says what failed.
/// The matrix is written straight to the temporary file, without a copy of the file's size.
/// UI thread.
WriteResult WriteBalloonFile(const std::string& path, BalloonMatrix& matrix,
                             const BalloonFileSettings& settings);

}  // namespace balloon
