/*
 * Carries one spinorama export from the station's measured balloon to files: it opens the balloon,
 * asks for a path, checks the name, then computes, writes and reports. Each failure shows a
 * warning and stops with an empty path.
 */
#include "platform/SpinoramaAction.h"

#include <QAction>
#include <filesystem>
#include <string>

#include "analysis/FrdExport.h"
#include "analysis/Spinorama.h"
#include "base/StationNumbers.h"
#include "mls/MlsDialogControls.h"
#include "platform/SpinoramaPicture.h"

namespace balloon {

std::string SaveSpinorama(Station& station) {
  OperatorMessages& messages = station.outside.messages;
  BalloonOpening opened = OpenMeasuredBalloon(station.stores.matrix, station.display.angleStep,
                                              station.mls.fromIndex, station.mls.toIndex);
  if (!opened.balloon) {
    messages.Show("The spinorama cannot be drawn: " + opened.error, kStationCaption, MessageIcon::kWarning);
    return {};
  }
  // The balloon is narrowed to the drive band only when both the low and the high frequency are
  // known.
  opened.balloon->SetTimingMs(station.stores.balloonTiming.ms);
  if (const BalloonTiming& t = station.stores.balloonTiming; t.driveLowHz && t.driveHighHz)
    opened.balloon->NarrowBand(*t.driveLowHz, *t.driveHighHz);
  const auto chosen =
      station.outside.files.ChooseSave({"Save Spinorama: folder and name", "PNG Pictures (*.png)", "", ""});
  if (!chosen || chosen->empty()) return {};
  const std::filesystem::path path(*chosen);
  // A bare file name is written into the current folder.
  const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
  std::string name = path.filename().string();
  // A trailing lowercase ".png" is dropped, so "room.png" becomes "room" and the picture is named
  // "room spinorama.png"; a name of just ".png" is kept.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) name.resize(name.size() - 4);
  if (const std::string problem = CheckExportName(name); !problem.empty()) {
    messages.Show(problem, kStationCaption, MessageIcon::kWarning);
    return {};
  }
  const Spinorama spin = ComputeSpinorama(*opened.balloon, SampleRate(station.mls.rateIndex));
  const ExportResult result =
      WriteSpinorama(spin, folder, name + " ", "Spinorama - " + QString::fromStdString(name), PlotOptions{});
  if (!result.ok) {
    messages.Show(result.error, kStationCaption, MessageIcon::kWarning);
    return {};
  }
  messages.Show(std::to_string(result.written.size()) + " spinorama files written to " + folder, kStationCaption,
                MessageIcon::kInformation);
  // The first written path ending in ".png" is returned as the chart picture.
  for (const std::string& written : result.written)
    if (written.size() > 4 && written.compare(written.size() - 4, 4, ".png") == 0) return written;
  return {};
}

void AddSpinoramaAction(QWidget& widget, Station& station) {
  // The action is parented to the widget, so it is deleted with the widget, and the connection
  // also ends with the widget.
  auto* action = new QAction("Spinorama...", &widget);
  QObject::connect(action, &QAction::triggered, &widget, [&station] { SaveSpinorama(station); });
  widget.addAction(action);
}

}  // namespace balloon
