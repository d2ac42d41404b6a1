#pragma once
// The window's own settings file, "Balloon_View.txt", next to the preferences: what the
// operator set up on screen and expects back after a restart (grid step, view angles,
// Colour Map, Bin, colour range, the legend's levels, the SPL plot's axis, where the
// dialogs were put and the folders last used). The preferences record stays as it is.
//
// A text file of "key=value" lines; "#" starts a comment line. Unknown keys, bad numbers
// and values out of range are skipped (the setting keeps its value), so any file reads
// without harm. It is written whole and atomically.

#include <string>
#include <string_view>

#include "base/AtomicFile.h"
#include "model/Settings.h"

namespace balloon {

constexpr const char* kViewSettingsFileName = "Balloon_View.txt";

/// Where a window was put last (screen coordinates of its frame's top-left corner).
struct WindowPlace {
  bool known = false;
  int x = 0, y = 0;
};

/// The settings kept in the file beyond the display and measurement settings.
struct ViewSettings {
  WindowPlace mainWindow;
  WindowPlace measurementDialog;
  WindowPlace calibrationDialog;
  std::string balloonFolder;  // "Load Data" / "Save Data"
  std::string exportFolder;   // FRD, CSV, SOFA exports and pictures
  std::string printFolder;    // the PDF of a print without a printer
  bool fastSequence = false;  // the Measure menu's "Fast sequence"
  int displayMode = 0;        // at the last close: 0 Measurement, 1 Raw, 2 Coarse, 3 Fine
};

/// Everything the file holds, by reference into the settings that use it.
struct ViewSettingsTargets {
  DisplaySettings& display;
  MlsSettings& mls;
  ViewSettings& view;
};

/// The file's text for the current settings.
std::string FormatViewSettings(const DisplaySettings& display, const MlsSettings& mls,
                               const ViewSettings& view);
/// Applies every valid line of `text`; returns how many lines were skipped.
int ParseViewSettings(std::string_view text, ViewSettingsTargets targets);

/// Reads the file at `path` (at most 64 KiB); false when it cannot be opened.
bool ReadViewSettings(const std::string& path, ViewSettingsTargets targets);
/// Writes the file at `path` atomically.
WriteResult WriteViewSettings(const std::string& path, const DisplaySettings& display,
                              const MlsSettings& mls, const ViewSettings& view);

}  // namespace balloon
