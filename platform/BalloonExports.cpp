/*
 * Runs the four balloon exports offered in the main window. The station's matrix is opened as a
 * measured balloon using the grid step and the From/To range. The operator then picks a target
 * through the station's file chooser, and the writer for that kind runs. Its result is shown as an
 * information or a warning message. TextOf keeps each kind's strings in one place, so the menu
 * text and the chooser agree. The FRD and picture kinds use the chosen name as the base for
 * several files, while CSV and SOFA write to the chosen path itself.
 */
#include "platform/BalloonExports.h"

#include <QAction>
#include <algorithm>
#include <filesystem>
#include <string>

#include "analysis/CsvExport.h"
#include "analysis/FrdExport.h"
#include "analysis/SofaExport.h"
#include "base/StationNumbers.h"
#include "mls/MlsDialogControls.h"
#include "platform/DirectivityPictures.h"

namespace balloon {

namespace {

// The strings for one export kind. The extension is empty for the kinds whose chosen name is only
// a base for several files.
struct KindText {
  const char* action;
  const char* chooserTitle;
  const char* filter;
  const char* extension;
};

KindText TextOf(BalloonExportKind kind) {
  switch (kind) {
    case BalloonExportKind::kFrdFiles:
      return {"Export FRD Files...", "Export FRD Files: folder and name", "FRD Files (*.frd)", ""};
    case BalloonExportKind::kCsvTable:
      return {"Export CSV Table...", "Export CSV Table", "CSV Files (*.csv)", "csv"};
    case BalloonExportKind::kSofaFile:
      return {"Export SOFA File...", "Export SOFA File", "SOFA Files (*.sofa)", "sofa"};
    case BalloonExportKind::kPictures:
      return {"Save Directivity Pictures...", "Save Directivity Pictures: folder and name",
              "PNG Pictures (*.png)", ""};
  }
  // Reached only for a value outside the enum, and gives empty strings.
  return {"", "", "", ""};
}

// The name the operator typed, without an extension the chooser may have kept.
std::string NameWithout(const std::filesystem::path& path, const char* extension) {
  std::string name = path.filename().string();
  const std::string ext = std::string(".") + extension;
  // The extension is stripped only when the name is longer than it, and the match is
  // case-sensitive: "set.frd" becomes "set", while ".frd" and "set.FRD" stay as they are.
  if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
    name.resize(name.size() - ext.size());
  return name;
}

std::string Summary(const ExportResult& result, const std::string& what) {
  // One file is named in full. Several are counted and placed in the first file's folder, e.g. "74
  // FRD files written to /out/set-frd".
  if (result.written.size() == 1) return what + " written to " + result.written.front();
  const std::string folder = std::filesystem::path(result.written.front()).parent_path().string();
  return std::to_string(result.written.size()) + " " + what + " written to " + folder;
}

}  // namespace

const char* ExportActionText(BalloonExportKind kind) { return TextOf(kind).action; }

void ExportBalloon(Station& station, BalloonExportKind kind) { ExportBalloon(station, kind, ""); }

ExportOutcome ExportBalloon(Station& station, BalloonExportKind kind, const std::string& initialPath) {
  OperatorMessages& messages = station.outside.messages;
  // The rate of the settings the balloon was measured or loaded with: nothing at or above
  // half of it was measured.
  const int rate = kSampleRates[std::size_t(std::clamp(station.mls.rateIndex, 0, int(kSampleRates.size()) - 1))];
  BalloonOpening opened = OpenMeasuredBalloon(station.stores.matrix, station.display.angleStep,
                                              station.mls.fromIndex, station.mls.toIndex, rate);
  // An unreadable matrix is reported with its reason before the chooser opens, and the outcome
  // stays empty.
  if (!opened.balloon) {
    messages.Show("The balloon cannot be exported: " + opened.error, kStationCaption, MessageIcon::kWarning);
    return {};
  }
  // The timing is copied onto the balloon before any writer reads it.
  opened.balloon->SetTimingMs(station.stores.balloonTiming.ms);
  const KindText text = TextOf(kind);
  const auto chosen =
      station.outside.files.ChooseSave({text.chooserTitle, text.filter, text.extension, initialPath});
  // Cancelling, or an empty choice, returns an empty outcome without any message.
  if (!chosen || chosen->empty()) return {};

  const std::filesystem::path path(*chosen);
  // A bare name such as "set.frd" has no parent, so the files go to the current directory.
  std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
  const MeasuredBalloon& balloon = *opened.balloon;
  ExportResult result;
  std::string what;
  switch (kind) {
    case BalloonExportKind::kFrdFiles: {
      // Some 74 files: they get a folder of their own, named after the set.
      const std::string name = NameWithout(path, "frd");
      // The name is checked before any folder is made, so a refused name leaves nothing new on
      // disk.
      if (const std::string problem = CheckExportName(name); !problem.empty()) {
        result.error = problem;
        break;
      }
      // For example, choosing "/out/set.frd" gives the folder "/out/set-frd" with files based on
      // "set". create_directories reports no error when the folder already exists.
      const std::filesystem::path own = std::filesystem::path(folder) / (name + "-frd");
      std::error_code error;
      std::filesystem::create_directories(own, error);
      if (error) {
        result.error = "Cannot make the folder " + own.string() + ": " + error.message();
        break;
      }
      // The reported folder becomes the set's own folder, not the chosen one.
      folder = own.string();
      result = ExportFrdFiles(balloon, folder, name);
      what = "FRD files";
      break;
    }
    case BalloonExportKind::kCsvTable:
      result = ExportCsv(balloon, *chosen);
      what = "CSV table";
      break;
    case BalloonExportKind::kSofaFile:
      result = ExportSofa(balloon, *chosen, SofaDetails{});
      what = "SOFA file";
      break;
    case BalloonExportKind::kPictures: {
      const std::string name = NameWithout(path, "png");
      if (const std::string problem = CheckExportName(name); !problem.empty()) {
        result.error = problem;
        break;
      }
      PlotOptions options;
      // Pictures go straight into the chosen folder. The name followed by a space prefixes each
      // file, and the bare name goes into the titles.
      result = WriteDirectivityPictures(balloon, folder, name + " ", name,
                                        DefaultPolarFrequencies(balloon, options), options);
      what = "directivity files";
      break;
    }
  }
  // A refused name, an unmakeable folder or a writer failure all end here with a warning and an
  // empty outcome.
  if (!result.ok) {
    messages.Show(result.error, kStationCaption, MessageIcon::kWarning);
    return {};
  }
  messages.Show(Summary(result, what), kStationCaption, MessageIcon::kInformation);
  // For CSV and SOFA the reported folder is the chosen file's parent, or "." for a bare name.
  return {true, folder};
}

void AddBalloonExportActions(QWidget& widget, Station& station) {
  // The actions are parented to the widget, so Qt deletes them with it. Using the widget as the
  // connection context also drops the connection at that point.
  auto* separator = new QAction(&widget);
  separator->setSeparator(true);
  widget.addAction(separator);
  for (BalloonExportKind kind : {BalloonExportKind::kFrdFiles, BalloonExportKind::kCsvTable,
                                 BalloonExportKind::kSofaFile, BalloonExportKind::kPictures}) {
    auto* action = new QAction(TextOf(kind).action, &widget);
    // This calls the overload without an initial path and discards the outcome.
    QObject::connect(action, &QAction::triggered, &widget, [&station, kind] { ExportBalloon(station, kind); });
    widget.addAction(action);
  }
}

}  // namespace balloon
