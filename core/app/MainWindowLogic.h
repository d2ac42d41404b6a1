#pragma once
// The main window's behaviour, free of any widget: it builds the control state at start-up,
// paints the client area, and dispatches commands, scroll bars and timers to the
// subsystems. The Qt window only forwards events here and shows the persistent image the
// canvas paints into.

#include <deque>
#include <functional>
#include <string>

#include "app/Station.h"
#include "base/Canvas.h"
#include "base/Controls.h"
#include "base/StationNumbers.h"
#include "base/Timers.h"
#include "sequence/MeasurementSequence.h"
#include "display/BalloonViews.h"
#include "files/BalloonFileCommands.h"

namespace balloon {

class MainWindowLogic : public TimerTarget {
 public:
  /// `controls` are the main window's controls, `canvas` its client area. UI thread.
  MainWindowLogic(Station& station, Controls& controls, Canvas& canvas);

  /// Start-up after the controls exist: the frequency axis, port lists, ranges, radio buttons.
  void Start();
  /// Reads the preferences file into the settings; a warning when it cannot be opened.
  void ReadPreferences();

  /// Redraws the whole client area: panel, the balloon view of the mode, legend.
  void Paint();

  /// A button, radio button or list of the main window (or command 103).
  void OnCommand(int id);
  /// A scroll bar moved; `thumb` is the thumb position for the thumb codes.
  void OnScroll(int id, ScrollCode code, int thumb);
  /// A main-window timer expired.
  void OnTimer(int timerId) override;

  /// The operator asks to close: preferences are written, then the exit question.
  /// Returns true when the program should end (shutdown has run).
  bool RequestClose();
  /// Closes the ports and releases what the window holds; runs at most once.
  void Shutdown();
  bool HasShutDown() const { return shutDown_; }

  /// Set the mode radios to m (checks m's radio, unchecks the other four).
  void SetModeRadios(DisplayMode mode);
  /// Redraw the views by mode: the surface for Raw, Coarse and Fine, else the point view.
  void RedrawViewsByMode();

  /// Called when "Measurements" is pressed; the window opens (or raises) the dialog.
  std::function<void()> onOpenMeasurementDialog;
  /// Called when the window should change its title.
  std::function<void(const std::string&)> onTitle;
  /// The sequence's progress: points measured, points in all (0 when it stopped), and the
  /// milliseconds left (-1 when not known yet).
  std::function<void(int measured, int total, std::int64_t msLeft)> onProgress;
  /// The automated measurement sequence.
  MeasurementSequence& Sequence() { return sequence_; }
  /// Where the sequence keeps what it has measured.
  std::string AutosavePath() const;
  /// At start-up, after the preferences: when a run left measured points in the autosave
  /// file that were never saved, asks whether to load them; No discards the file.
  void OfferAutosave();

  /// "Save Data" and "Load Data" with the balloon file's path.
  BalloonFileCommands& BalloonFiles() { return balloonFiles_; }

  /// Called for command 103 (print the main window).
  std::function<void()> onPrint;
  /// Called when balloon curves were copied into the curve slots: the measurement dialog,
  /// when open, redraws its level and phase plot.
  std::function<void()> onRedrawMeasurementPlot;

  /// One move of a trip the station commands (back to the start).
  struct TripMove {
    TurntableId id;
    int step;
    int direction;
  };
  /// Turns both turntables back to the start (H=0, V=+90) from their tracked angles, one
  /// move after another, then calls `then`. When the angles are unknown the operator is
  /// asked to put them there by hand. False when nothing was started.
  bool ReturnToStart(std::function<void()> then);
  /// Turns both turntables to (H, V) in tenths of a degree, then calls `then`.
  bool TurnTo(int horizontalTenths, int verticalTenths, std::function<void()> then);
  /// Whether a return trip is under way.
  bool Returning() const { return !trip_.empty() || tripMoving_; }

 private:
  SequenceHooks SequenceHooksFor(Station& station);
  void SetTitle(const std::string& title);
  /// While the sequence runs: tells the operator why `what` must wait; true when refused.
  bool Refused(const char* what);
  bool BalloonHoldsPoints() const;
  bool AtStart() const;
  void NextTripMove();
  void RunTest();
  void OfferReturn();
  /// The operator saved the balloon: the autosave is no longer needed.
  void ForgetAutosave(const std::string& savedPath);
  void DrawControlPanel();
  void DrawReadouts();
  void Readout(int x, int y, const std::string& text);
  bool TurntableConnected(int which) const;
  void DrawSurface();
  void DrawPoints(bool clear, bool markOrigin);
  void DrawColumn();
  void DrawRepair();
  void SendPointCurves();
  ViewContext Views();

  Station& station_;
  Controls& controls_;
  Canvas& canvas_;
  StatusPanel& panel_;  // the turntables' and the sequence's boxes on canvas_
  bool shutDown_ = false;
  BalloonFileCommands balloonFiles_;  // "Save Data" and "Load Data", with their path
  MeasurementSequence sequence_;
  std::string title_ = kMainWindowTitle;
  std::deque<TripMove> trip_;
  bool tripMoving_ = false;  // a move of the trip is under way
  std::function<void()> afterTrip_;
};

}  // namespace balloon
