#pragma once
// "Save Data" and "Load Data" of the main window: the file chooser with its remembered
// path, the balloon file itself, the operator's messages, and what the window shows
// afterwards (title, grid step radios, the selected point's curves, the views).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/FileChooser.h"
#include "base/OperatorMessages.h"
#include "files/BalloonFile.h"
#include "files/DistortionFile.h"
#include "model/Settings.h"
#include "model/Stores.h"

namespace balloon {

constexpr const char* kBalloonFileFilter = "Balloon Files (*.BAL)";
constexpr const char* kBalloonFileExtension = "bal";

/// What the commands read and change. Every reference must outlive the commands.
struct BalloonFileTargets {
  MeasurementStores& stores;
  MlsSettings& mls;
  DisplaySettings& display;
  OperatorMessages& messages;
  FileChooser& files;
  /// The distortion of a balloon measured with sweeps, saved and read as the sidecar
  /// beside the balloon file; null: no sidecar is written or read.
  std::optional<DistortionBalloon>* distortion = nullptr;
};

/// Writes the distortion sidecar of a balloon written to `balloonPath`: the file beside it
/// when there is distortion, else an old sidecar there is removed (it would be read back
/// with the new balloon). A failure says why.
WriteResult SaveDistortionSidecar(const std::string& balloonPath,
                                  const std::optional<DistortionBalloon>& distortion);

/// Reads the sidecar beside a balloon file read from `balloonPath` into `distortion`
/// (empty when there is none). Returns why a sidecar that is there was refused; empty
/// when it was read or is not there.
std::string LoadDistortionSidecar(const std::string& balloonPath,
                                  std::optional<DistortionBalloon>& distortion);

/// How the main window shows the result; an unset hook is skipped.
struct BalloonFileHooks {
  std::function<void(const std::string&)> setTitle;  // the whole window title
  std::function<void(GridStep)> showAngleStep;       // check "5deg Step" or "10deg Step"
  std::function<void()> redrawViews;                 // redraw the views by mode
  std::function<void()> redrawMeasurementPlot;       // the measurement dialog's plot, when open
  std::function<void(const std::string&)> saved;     // "Save Data" wrote the balloon to this path
  std::function<void(const std::string&)> loaded;    // "Load Data" read the balloon from this path
};

class BalloonFileCommands {
 public:
  BalloonFileCommands(BalloonFileTargets targets, BalloonFileHooks hooks);

  /// "Save Data": asks for a file and writes the balloon atomically; a failure is told.
  /// The title is set and the views redrawn whether or not a file was chosen. UI thread.
  void SaveData();
  /// Writes the balloon to `path` without asking (the window's "Save" once a file is
  /// known); a failure is told. UI thread.
  void SaveDataTo(const std::string& path);
  /// "Load Data": asks for a file and reads it into the matrix and settings; refusals are
  /// told and leave the balloon as it was. Then the step radios, title, the selected
  /// point's curves and the views follow, whether or not a file was read. UI thread.
  void LoadData();

  /// The path last chosen, offered again by the next chooser.
  const std::string& Path() const { return path_; }
  /// Where the next chooser starts (a folder remembered from an earlier run).
  void SetPath(std::string path) { path_ = std::move(path); }

 private:
  FileChoice Choice(const char* title) const;
  void ShowTitle();
  void Write(const std::string& path);
  void Warn(const std::string& text);

  BalloonFileTargets t_;
  BalloonFileHooks hooks_;
  std::string path_;
};

/// The trailer fields a read left out of their ranges: one line per field, naming it with
/// the value in the file and the value used. `trailer` is the file's raw trailer, `used`
/// what the reader made of it. Empty when every field was in range.
std::vector<std::string> TrailerFieldsOutOfRange(std::span<const float> trailer,
                                                 const BalloonFileSettings& used);

}  // namespace balloon
