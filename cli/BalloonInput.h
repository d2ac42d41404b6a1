#pragma once
// What the export and plot commands share: reading the balloon file named on the command
// line, the default output folder beside it, and parsing option values.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/MeasuredBalloon.h"
#include "files/BalloonFile.h"
#include "model/BalloonMatrix.h"

namespace balloon::cli {

struct LoadedBalloon {
  std::unique_ptr<BalloonMatrix> matrix;  // the balloon points here, so it stays put
  std::optional<MeasuredBalloon> balloon;
  BalloonFileSettings settings;  // the trailer's, as read
  std::string error;  // why the file cannot be used; empty when it can
};

/// Reads a balloon file with the grid step, frequency range and sampling rate of its
/// trailer; trailer fields out of range are named on stderr under `command`'s name.
LoadedBalloon LoadBalloon(const std::string& path, std::string_view command);

/// Names on stderr, as the window does in its warning, the trailer fields a read limited
/// ("balloon-cli info: Settings in this Balloon File are out of range and were limited:"
/// and one line per field). Nothing when every field was in range.
void WarnLimitedSettings(std::string_view command, const BalloonMatrix& matrix,
                         const BalloonFileSettings& used);

/// Replaces the values of `matrix` (which `balloon` reads) by the balloon's far field,
/// referred back to the measurement distance (2 m): the sound field fitted to it, read 1 km
/// away (docs/directivity.md). Frequencies the grid cannot hold become unmeasured. Prints the
/// origin and the band not held on stderr under `command`'s name; returns why it cannot be
/// done, empty when done.
std::string ToFarField(BalloonMatrix& matrix, const MeasuredBalloon& balloon, std::string_view command);

/// The file's name without folder and ".bal" ("box" for "/data/box.bal").
std::string BalloonStem(const std::string& path);

/// "<folder of path>/<stem><suffix>", or "<stem><suffix>" for a file in the current folder.
std::string BesideBalloon(const std::string& path, const std::string& suffix);

/// Makes the folder (and its parents) unless it exists; returns the error, empty when done.
std::string MakeFolder(const std::string& folder);

/// A finite number filling the whole text, with an optional "k" for thousands ("2.5k").
std::optional<double> ParseNumber(std::string_view text);

/// The comma-separated items of a text ("a,b,,c" gives a, b, c).
std::vector<std::string> SplitList(std::string_view text);

}  // namespace balloon::cli
