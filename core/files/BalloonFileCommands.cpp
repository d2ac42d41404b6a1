/*
 * Runs the main window's "Save Data" and "Load Data": it picks a file, writes or reads the balloon
 * through the balloon file functions, then handles the distortion and timing sidecars beside it,
 * warns the operator and refreshes the window through the hooks. path_ is the only state the
 * commands keep. It changes only after a successful write or read, and it names the file in the
 * title and in the next chooser. TrailerFieldsOutOfRange compares a file's raw trailer with the
 * clamped settings the reader used.
 */
#include "files/BalloonFileCommands.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "base/LittleEndian.h"
#include "base/StationNumbers.h"
#include "display/PointCurves.h"
#include "files/TimingFile.h"

namespace balloon {

namespace {

// A name typed without an extension gets ".bal"; a dot in a folder name does not count.
std::string WithExtension(std::string path) {
  // Only the part after the last slash is checked, so "/data/run.1/test" becomes
  // "/data/run.1/test.bal", while "/data/run.1/test.x" stays as it is.
  const std::size_t slash = path.find_last_of('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  // A path ending in a slash has an empty name and gets no extension.
  if (path.find('.', name) == std::string::npos && name < path.size()) {
    path += '.';
    path += kBalloonFileExtension;
  }
  return path;
}

std::string FloatText(float value) {
  char text[32];
  // %g gives short text for trailer values, such as "3.7" or "12"; NaN and infinity print as text
  // rather than failing.
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

}  // namespace

WriteResult SaveDistortionSidecar(const std::string& balloonPath,
                                  const std::optional<DistortionBalloon>& distortion) {
  const std::string path = DistortionSidecarPath(balloonPath);
  if (distortion) return WriteDistortionFile(path, *distortion);
  // A path whose status cannot be read counts as not a regular file, so nothing is removed and the
  // save still succeeds.
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error) && !std::filesystem::remove(path, error))
    return {false, "the old distortion file " + path + " could not be removed: " + error.message()};
  return {true, {}};
}

std::string LoadDistortionSidecar(const std::string& balloonPath,
                                  std::optional<DistortionBalloon>& distortion) {
  // The optional is emptied first, so a missing or refused sidecar never leaves the previous
  // balloon's distortion attached to this one.
  distortion.reset();
  const std::string path = DistortionSidecarPath(balloonPath);
  std::error_code error;
  // With an error_code, a status that cannot be checked counts as absent, which reads as no
  // sidecar.
  if (!std::filesystem::exists(path, error)) return {};
  DistortionReadResult read = ReadDistortionFile(path);
  if (!read.balloon) return path + "\n\n" + read.error;
  distortion = std::move(read.balloon);
  return {};
}

BalloonFileCommands::BalloonFileCommands(BalloonFileTargets targets, BalloonFileHooks hooks)
    : t_(targets), hooks_(std::move(hooks)) {}

FileChoice BalloonFileCommands::Choice(const char* title) const {
  return {title, kBalloonFileFilter, kBalloonFileExtension, path_};
}

void BalloonFileCommands::Warn(const std::string& text) {
  t_.messages.Show(text, kStationCaption, MessageIcon::kWarning);
}

void BalloonFileCommands::ShowTitle() {
  if (hooks_.setTitle) hooks_.setTitle(std::string(kMainWindowTitle) + " - " + path_);
}

void BalloonFileCommands::SaveData() {
  if (const std::optional<std::string> chosen = t_.files.ChooseSave(Choice("Save Data"))) {
    Write(*chosen);
  }
  ShowTitle();
  if (hooks_.redrawViews) hooks_.redrawViews();
}

void BalloonFileCommands::SaveDataTo(const std::string& path) {
  Write(path);
  ShowTitle();
  if (hooks_.redrawViews) hooks_.redrawViews();
}

void BalloonFileCommands::Write(const std::string& chosen) {
  const std::string path = WithExtension(chosen);
  const WriteResult written =
      WriteBalloonFile(path, t_.stores.matrix, BalloonSettingsOf(t_.mls, t_.display));
  // The path heads the message as it always has; the reason says what went wrong. The
  // title and the next chooser keep naming the file last written or read.
  if (!written.ok) {
    Warn(path + "\n\n" + written.error);
    return;
  }
  // path_ changes only after the balloon itself is on disk, so a failed write leaves the title and
  // chooser on the last good file.
  path_ = path;
  if (t_.distortion) {
    const WriteResult side = SaveDistortionSidecar(path, *t_.distortion);
    // Sidecar failures only warn: the balloon stays saved, and the saved hook still runs.
    if (!side.ok) Warn("The balloon was saved, but not its distortion:\n" + side.error);
  }
  if (const WriteResult timing = SaveTimingSidecar(path, t_.stores.balloonTiming); !timing.ok)
    Warn("The balloon was saved, but not its timing reference:\n" + timing.error);
  if (hooks_.saved) hooks_.saved(path_);
}

void BalloonFileCommands::LoadData() {
  if (const std::optional<std::string> chosen = t_.files.ChooseOpen(Choice("Load Data"))) {
    // On anything but kRead the matrix keeps its old contents, since the reader swaps storage only
    // after every check has passed.
    const BalloonReadResult read = ReadBalloonFile(*chosen, t_.stores.matrix);
    switch (read.status) {
      case BalloonReadStatus::kCannotOpen:
        Warn(read.error.empty() ? *chosen : *chosen + "\n\n" + read.error);
        break;
      case BalloonReadStatus::kNotRecognized:
        Warn(kBalloonNotRecognized);
        break;
      case BalloonReadStatus::kRead: {
        path_ = *chosen;
        ApplyBalloonSettings(read.settings, t_.mls, t_.display);
        if (t_.distortion) {
          const std::string refused = LoadDistortionSidecar(path_, *t_.distortion);
          if (!refused.empty()) Warn("The distortion beside the balloon was not read:\n" + refused);
        }
        if (const std::string refused = LoadTimingSidecar(path_, t_.stores.balloonTiming); !refused.empty())
          Warn("The timing reference beside the balloon was not read:\n" + refused);
        // The matrix trailer now holds the file's raw trailer words, unclamped, which is what lets
        // the clamped values be compared against them.
        const std::vector<std::string> limited =
            TrailerFieldsOutOfRange(t_.stores.matrix.Trailer(), read.settings);
        if (!limited.empty()) {
          std::string text = "Settings in this Balloon File are out of range and were limited:";
          for (const std::string& line : limited) text += "\n" + line;
          Warn(text);
        }
        if (hooks_.loaded) hooks_.loaded(path_);
        break;
      }
    }
  }
  // This runs whether or not a file was chosen or read, so the radios, title and curves always
  // match the settings held now.
  if (hooks_.showAngleStep) hooks_.showAngleStep(t_.display.angleStep);
  ShowTitle();
  SendPointCurvesToDialog(t_.stores, t_.display.selectedPoint, t_.mls,
                          hooks_.redrawMeasurementPlot);
  if (hooks_.redrawViews) hooks_.redrawViews();
}

std::vector<std::string> TrailerFieldsOutOfRange(std::span<const float> trailer,
                                                 const BalloonFileSettings& used) {
  std::vector<std::string> lines;
  // A trailer shorter than the eight fields yields no lines rather than reading past its end.
  if (trailer.size() < 8) return lines;
  // Float-stored indexes are read by truncation: 3.7 is 3 and in range; NaN never is.
  const auto floatField = [&](const char* name, std::size_t i, int value) {
    const float raw = trailer[i];
    // For example, a stored window type of 12.0 is clamped to 9 and reported as "Window type: 12
    // read as 9", while 3.7 truncates to 3 and is not reported.
    if (!std::isfinite(raw) || le::TruncateToInt(raw) != value)
      lines.push_back(std::string(name) + ": " + FloatText(raw) + " read as " +
                      std::to_string(value));
  };
  const auto intField = [&](const char* name, std::size_t i, int value) {
    // The integer fields travel as bit patterns in float slots, and bit_cast recovers them, so a
    // stored From of 15 clamped to 9 reads "From: 15 read as 9".
    const std::int32_t raw = std::bit_cast<std::int32_t>(trailer[i]);
    if (raw != value)
      lines.push_back(std::string(name) + ": " + std::to_string(raw) + " read as " +
                      std::to_string(value));
  };
  floatField("Window type", 0, used.windowType);
  floatField("Sample rate", 1, used.rateIndex);
  floatField("Smoothing", 2, used.smoothingIndex);
  floatField("FFT window start", 4, used.fftWindowStart);
  intField("From", 5, used.fromIndex);
  intField("To", 6, used.toIndex);
  intField("Grid step", 7, used.angleStep);
  return lines;
}

}  // namespace balloon
