#pragma once
// The main window's status panel: the port box and the status box of each turntable, the
// sequence box, TT2's move timing and the point view's marks as the sequence walks the grid.
// It listens to the turntables' and the sequence's events and draws what they mean at the
// panel's places; the state machines themselves draw nothing.

#include <optional>
#include <string>
#include <string_view>

#include "base/Canvas.h"
#include "display/BalloonViews.h"
#include "display/PointView.h"
#include "model/BalloonMatrix.h"
#include "model/Settings.h"
#include "sequence/SequenceEvents.h"
#include "turntable/TurntableEvents.h"
#include "turntable/Turntables.h"

namespace balloon {

/// What the panel reads and draws into. Every reference must outlive the panel.
struct StatusPanelParts {
  Canvas& window;
  const Turntables& turntables;
  BalloonViews& views;
  const BalloonMatrix& matrix;
  const DisplaySettings& display;
  const MeasurementSequenceState& sequence;
};

class StatusPanel : public TurntableEvents, public SequenceEvents {
 public:
  explicit StatusPanel(StatusPanelParts parts) : p_(parts) {}

  /// The paint step's port boxes: green "Connected", red "Disconnected" or red "Link
  /// failed" for each link.
  void DrawPortBoxes() const;

  // The turntables.
  void LinkConnected(TurntableId id, std::string_view port) override;
  /// The port box turns red: "Link failed" (not connected) in place of "Connected to".
  void LinkFailed(TurntableId id) override;
  void PortChosen(TurntableId id, std::string_view port) override;
  void Rotating(TurntableId id) override;
  void Tt2MoveTimed(const Tt2MoveTiming& timing) override;
  void AngleChanged(TurntableId id, int degrees, bool sequenceRunning) override;
  void Aborted(TurntableId id, bool reached, bool angleLost) override;

  // The sequence.
  void RunBegun() override;
  void StopReached(int horizontal, int vertical) override;
  void Measuring(int horizontal, int vertical) override;
  void MovedOn(int horizontal, int vertical) override;
  void RunFinished() override;
  void RunStopped(std::optional<int> horizontal, std::optional<int> vertical) override;
  void PreviewBegun() override;
  void PreviewStopShown(int n, int h) override;

 private:
  void TurntableBox(TurntableId id, Rgb fill, int textX, const std::string& text);
  void SequenceBox(Rgb fill, const std::string& text);
  void PointView(bool clear, MeasurePosition mark, bool withMark);

  StatusPanelParts p_;
};

}  // namespace balloon
