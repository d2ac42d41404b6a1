#pragma once
// The balloon exports as the main window offers them, next to printing in its context
// menu: each asks where to write through the station's file chooser, writes, and tells
// the operator what was written or what failed. The balloon is the station's matrix, read
// with the grid step of the step radio buttons and the From/To range of the measurement
// settings (which a loaded balloon file sets). UI thread.

#include <QWidget>

#include "app/Station.h"

namespace balloon {

enum class BalloonExportKind { kFrdFiles, kCsvTable, kSofaFile, kPictures };

/// Runs one export: asks for the target, writes, reports. Cancelling the chooser does
/// nothing.
void ExportBalloon(Station& station, BalloonExportKind kind);

/// What an export wrote: the folder of its files (empty when nothing was written).
struct ExportOutcome {
  bool written = false;
  std::string folder;
};
/// The same, with the chooser starting at `initialPath` (a folder, or a folder and a name).
/// An FRD set goes into a folder of its own, "NAME-frd" beside the chosen name, made when
/// missing.
ExportOutcome ExportBalloon(Station& station, BalloonExportKind kind, const std::string& initialPath);

/// The action text of an export kind ("Export FRD Files...").
const char* ExportActionText(BalloonExportKind kind);

/// Adds a separator and "Export FRD Files...", "Export CSV Table...", "Export SOFA
/// File..." and "Save Directivity Pictures..." to `widget` (a menu, or a window whose
/// context menu shows its actions), each running ExportBalloon on `station`, which must
/// outlive the widget.
void AddBalloonExportActions(QWidget& widget, Station& station);

}  // namespace balloon
