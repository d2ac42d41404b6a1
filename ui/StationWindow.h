#pragma once
// The station's top-level window: a menu bar above the main window's 1210 × 790 client
// area (which stays exactly as laid out), the read-outs with their units below it, and a
// scroll area around the client area, so on a screen smaller than the window (or at a
// large scale factor) it scrolls instead of running off the screen. It keeps the window's
// own settings file and places the dialogs beside the main window.

#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QWidget>

#include "app/Station.h"
#include "app/ViewSettingsFile.h"
#include "platform/BalloonExports.h"
#include "ui/DialogPlacer.h"
#include "ui/MainWindow.h"

class QActionGroup;

namespace balloon {

class StationWindow : public QWidget {
  Q_OBJECT

 public:
  explicit StationWindow(Station& station, QWidget* parent = nullptr);

  MainWindow& Main() { return *main_; }
  QMenuBar& Menus() { return *menus_; }
  QScrollArea& Scroller() { return *scroller_; }
  DialogPlacer& Placer() { return *placer_; }
  ViewSettings& Settings() { return view_; }
  /// The read-outs line below the client area.
  QLabel& Readouts() { return *readouts_; }

  /// Reads the window's settings file, starts the main window (preferences, first paint,
  /// the autosave's offer) and brings back the settings of the last run.
  void Start(bool offerAutosave = true);
  /// Sizes the window to show the whole client area, or, on a smaller `screen`, as much
  /// as fits with scroll bars.
  void FitTo(const QRect& screen);
  /// Writes the window's settings file; a failure is told.
  bool SaveSettings();
  /// The path of the window's settings file, next to the preferences.
  std::string SettingsPath() const;

  /// Runs an export from the File menu, starting in the last export folder with the
  /// balloon file's name.
  void Export(BalloonExportKind kind);
  /// "Save": to the balloon file shown, without asking; "Save Data" when there is none.
  void Save();
  /// File > "Spinorama...": writes the spin files of the balloon in memory where the
  /// operator chooses and shows the chart.
  void ShowSpinorama();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void ApplyRestoredSettings();
  void SetColourRange(int db);
  std::string BalloonStem() const;

  Station& station_;
  ViewSettings view_;
  MainWindow* main_;
  QMenuBar* menus_;
  QScrollArea* scroller_;
  QLabel* readouts_;
  DialogPlacer* placer_;
  QActionGroup* rangeGroup_ = nullptr;
  QAction* legendAction_ = nullptr;
  QAction* axisAction_ = nullptr;
  QAction* fastAction_ = nullptr;
};

}  // namespace balloon
