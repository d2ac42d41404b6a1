#pragma once
// The timing reference of a balloon in a small text file of its own beside the balloon
// file ("take.bal" -> "take.timing"), as the distortion file is, so the balloon file keeps
// its layout. docs/file-formats.md gives the layout:
//
//   balloon-station timing 1
//   delay-ms 7.125000
//
// Lines end in LF (CR LF is read too); a line of another key is passed over.

#include <string>

#include "base/AtomicFile.h"
#include "model/BalloonTiming.h"

namespace balloon {

/// "take.bal" -> "take.timing" (any case of ".bal"); other names get ".timing" added.
std::string TimingSidecarPath(const std::string& balloonPath);

/// The file's text for `timing` (no delay line when it is not known).
std::string FormatTimingFile(const BalloonTiming& timing);

/// Writes the file atomically.
WriteResult WriteTimingFile(const std::string& path, const BalloonTiming& timing);

struct TimingReadResult {
  bool read = false;
  BalloonTiming timing;
  std::string error;  // why the file was refused; empty when read
};

/// Reads a timing file: a regular file of at most 4096 bytes, its first line the mark,
/// a delay that is a finite number within ±6000 ms. Survives any bytes. Any thread.
TimingReadResult ReadTimingFile(const std::string& path);

/// Writes the sidecar of a balloon written to `balloonPath`: the file beside it when the
/// balloon's reference is known, else an old sidecar there is removed (it would be read
/// back with the new balloon). A failure says why.
WriteResult SaveTimingSidecar(const std::string& balloonPath, const BalloonTiming& timing);

/// Reads the sidecar beside a balloon read from `balloonPath` into `timing` (not known when
/// there is none). Returns why a sidecar that is there was refused; empty when it was
/// read or is not there.
std::string LoadTimingSidecar(const std::string& balloonPath, BalloonTiming& timing);

}  // namespace balloon
