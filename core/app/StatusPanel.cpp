/*
 * Draws the main window's status panel in answer to turntable and sequence events. Each handler
 * looks up a turntable's screen places in a two-entry table indexed by the turntable id. It fills
 * a box with the colour for the new state and writes one line of text into it. Port boxes show the
 * link, status boxes show rotation, abort and angle, and one shared sequence box shows the run's
 * current step. The point view is redrawn through DrawPointView with an optional mark. The panel
 * keeps no state between calls: angles come from the event arguments or from the turntables'
 * tracked tenths.
 */
#include "app/StatusPanel.h"

#include <cstdio>

#include "base/FormatText.h"
#include "model/DrawingResources.h"
#include "model/Grid.h"

namespace balloon {
namespace {

// Where each turntable's boxes and texts sit on the panel.
struct Places {
  // The port box's corners in window coordinates. Both turntables use x 220 to 390; TT1 sits at y
  // 15 to 40 and TT2 at y 430 to 455.
  int portLeft, portTop, portRight, portBottom;
  int portTextY;
  // The name is written 100 pixels right of its label, on the port box's text line.
  int connectedTextX, connectedNameX;  // "Connected to" and the name after a connect
  int selectedTextX, selectedNameX;    // "Selected Port" and the name after a choice
  // The status box's corners. TT1 uses 5,65 to 205,88 and TT2 uses 5,485 to 205,510; statusTextY
  // puts the text 3 pixels below the top.
  int statusLeft, statusTop, statusRight, statusBottom;
  int statusTextY;
  // A printf format taking one int in degrees, used by AngleText; angleUnknown is shown in its
  // place when no angle is known.
  const char* angleFormat;
  const char* angleUnknown;
};

// Indexed by static_cast<int>(TurntableId), so kTt1 must convert to 0 and kTt2 to 1, the same
// order RunStopped's angles array relies on.
constexpr Places kPlaces[2] = {
    {220, 15, 390, 40, 20, 240, 340, 230, 330, 5, 65, 205, 88, 68, "Current H-Angle = %d deg",
     "H-Angle unknown"},
    {220, 430, 390, 455, 435, 240, 340, 240, 340, 5, 485, 205, 510, 488,
     "Current V-Angle = %d deg", "V-Angle unknown"},
};

const Places& PlacesOf(TurntableId id) { return kPlaces[static_cast<int>(id)]; }

constexpr int kStatusWordX = 20;  // "Rotating" and "Aborted"
constexpr int kStatusAngleX = 10;
constexpr int kAngleUnknownX = 90;  // "- angle unknown" after "Aborted"
// The sequence box, right of TT1's status box.
constexpr int kSequenceLeft = 215, kSequenceTop = 65, kSequenceRight = 392, kSequenceBottom = 88;
constexpr int kSequenceTextX = 218, kSequenceTextY = 68;
// Below "Abort TT2", clear of the Repair group.
constexpr int kTt2ReadoutX = 10, kTt2SpeedY = 664, kTt2TimeY = 681;

// Only fills the box. Every caller writes its text after this call, so the fill cannot cover the
// new text, and the old message under it is painted over first.
void DrawPortBox(Canvas& canvas, const Places& p, Rgb fill) {
  DrawStatusBox(canvas, p.portLeft, p.portTop, p.portRight, p.portBottom, fill);
}

// For TT1 and 30 degrees this gives "Current H-Angle = 30 deg". The 64-byte buffer truncates
// anything longer.
std::string AngleText(TurntableId id, int degrees) {
  char text[64];
  std::snprintf(text, sizeof text, PlacesOf(id).angleFormat, degrees);
  return text;
}

}  // namespace

// A link counts as failed only while it is connected. Connected and failed gives a red "Link
// failed"; not connected gives a red "Disconnected" whatever LinkFailed reports.
void StatusPanel::DrawPortBoxes() const {
  for (TurntableId id : {TurntableId::kTt1, TurntableId::kTt2}) {
    const Places& p = PlacesOf(id);
    const bool connected = p_.turntables.IsConnected(id);
    const bool failed = connected && p_.turntables.LinkFailed(id);
    DrawPortBox(p_.window, p, connected && !failed ? kStatusGreen : kStatusRed);
    p_.window.Text(p.connectedTextX, p.portTextY,
                   failed ? "Link failed" : connected ? "Connected" : "Disconnected", kPanelText);
  }
}

void StatusPanel::LinkConnected(TurntableId id, std::string_view port) {
  const Places& p = PlacesOf(id);
  DrawPortBox(p_.window, p, kStatusGreen);
  p_.window.Text(p.connectedTextX, p.portTextY, "Connected to", kPanelText);
  p_.window.Text(p.connectedNameX, p.portTextY, port, kPanelText);
}

void StatusPanel::LinkFailed(TurntableId id) {
  const Places& p = PlacesOf(id);
  DrawPortBox(p_.window, p, kStatusRed);
  p_.window.Text(p.connectedTextX, p.portTextY, "Link failed - not connected", kPanelText);
}

// A neutral fill: a port that is only chosen, not yet opened, shows neither green nor red.
void StatusPanel::PortChosen(TurntableId id, std::string_view port) {
  const Places& p = PlacesOf(id);
  DrawPortBox(p_.window, p, kBackground);
  p_.window.Text(p.selectedTextX, p.portTextY, "Selected Port", kPanelText);
  p_.window.Text(p.selectedNameX, p.portTextY, port, kPanelText);
}

// Red with a word at x 20, against x 10 for angle texts.
void StatusPanel::Rotating(TurntableId id) {
  TurntableBox(id, kStatusRed, kStatusWordX, "Rotating");
}

// Written straight onto the window with no box behind it. For example, rpm 3 and rps 0.05 give
// "RPM = 3, RPS = 0.05". The 64-byte buffer bounds both lines.
void StatusPanel::Tt2MoveTimed(const Tt2MoveTiming& t) {
  char text[64];
  std::snprintf(text, sizeof text, "RPM = %d, RPS = %.2f   ", t.rpm, t.rps);
  p_.window.Text(kTt2ReadoutX, kTt2SpeedY, text, kReadoutText);
  std::snprintf(text, sizeof text, "i = %d, Time  = %d ms   ", t.stepsPerDegree, t.timeMs);
  p_.window.Text(kTt2ReadoutX, kTt2TimeY, text, kReadoutText);
}

// For TT1, and for TT2 during a sequence, the event's degrees are shown as given. For TT2 outside
// a sequence they are replaced by the tracked tenths divided by 10; integer division drops the
// fraction toward zero, so 905 gives 90 and -15 gives -1.
void StatusPanel::AngleChanged(TurntableId id, int degrees, bool sequenceRunning) {
  // Green: free for the jog buttons; neutral while the sequence holds the turntable.
  const Rgb fill = sequenceRunning ? kBackground : kStatusGreen;
  if (id == TurntableId::kTt2 && !sequenceRunning) {
    // V is always the loudspeaker's tilt as the station tracks it (+90 at the start), the
    // number a run shows, never TT2's own count of jog degrees.
    if (!p_.turntables.AngleKnown(id)) {
      // Returns before any number is formatted, so an unknown V angle never shows a stale value.
      TurntableBox(id, fill, kStatusAngleX, PlacesOf(id).angleUnknown);
      return;
    }
    degrees = p_.turntables.TrackedTenths(id) / 10;
  }
  TurntableBox(id, fill, kStatusAngleX, AngleText(id, degrees));
}

// When the abort reached its stop, the box is green "Aborted", with "- angle unknown" appended at
// x 90 on the same line if the angle was lost. When it did not, the box is red "Abort failed" and
// angleLost is ignored.
void StatusPanel::Aborted(TurntableId id, bool reached, bool angleLost) {
  TurntableBox(id, reached ? kStatusGreen : kStatusRed, kStatusWordX,
               reached ? "Aborted" : "Abort failed");
  if (reached && angleLost)
    p_.window.Text(kAngleUnknownX, PlacesOf(id).statusTextY, "- angle unknown", kPanelText);
}

// Clears the shape grid first, so the cleared point view drawn next starts from an empty grid.
void StatusPanel::RunBegun() {
  p_.views.ClearShapeGrid();
  PointView(true, {}, false);
}

// Angles become grid indices by dividing by the step. With a 10-degree step, H 30 and V 120 give
// the mark {12, 3}: the vertical index comes first. Both status boxes turn orange with the stop's
// angles.
void StatusPanel::StopReached(int horizontal, int vertical) {
  const int step = Grid(p_.display.angleStep).StepDegrees();
  PointView(false, {vertical / step, horizontal / step}, true);
  TurntableBox(TurntableId::kTt1, kStatusOrange, kStatusAngleX,
               AngleText(TurntableId::kTt1, horizontal));
  TurntableBox(TurntableId::kTt2, kStatusOrange, kStatusAngleX,
               AngleText(TurntableId::kTt2, vertical));
}

// Red while the measurement runs, green once MovedOn reports the move to the next stop.
void StatusPanel::Measuring(int horizontal, int vertical) {
  SequenceBox(kStatusRed, Format("MLS H=%d, V=%d deg", horizontal, vertical));
}

void StatusPanel::MovedOn(int horizontal, int vertical) {
  SequenceBox(kStatusGreen, Format("Rotating H=%d, V=%d deg", horizontal, vertical));
}

// Redraws the point view without clearing it and without a mark, so the visited points stay
// visible.
void StatusPanel::RunFinished() {
  PointView(false, {}, false);
  // Done: the sequence box says so, the turntables are free again at their angles.
  SequenceBox(kStatusGreen, "Process Completed");
  for (TurntableId id : {TurntableId::kTt1, TurntableId::kTt2}) {
    TurntableBox(id, kStatusGreen, kStatusAngleX,
                 p_.turntables.AngleKnown(id) ? AngleText(id, p_.turntables.TrackedTenths(id) / 10)
                                              : std::string(PlacesOf(id).angleUnknown));
  }
}

// Each turntable whose angle arrives empty shows its "unknown" text instead of a number.
void StatusPanel::RunStopped(std::optional<int> horizontal, std::optional<int> vertical) {
  // Back to the idle look: the sequence box neutral, the turntables green with their angles.
  SequenceBox(kBackground, "");
  const std::optional<int> angles[2] = {horizontal, vertical};
  for (TurntableId id : {TurntableId::kTt1, TurntableId::kTt2}) {
    const std::optional<int> angle = angles[static_cast<int>(id)];
    TurntableBox(id, kStatusGreen, kStatusAngleX,
                 angle ? AngleText(id, *angle) : std::string(PlacesOf(id).angleUnknown));
  }
}

// Resets the markers where a real run clears the shape grid, so a preview leaves measured shapes
// in place.
void StatusPanel::PreviewBegun() {
  p_.views.ResetMarkers();
  PointView(true, {}, false);
}

// n and h are passed as the mark unchanged, with no division by the grid step.
void StatusPanel::PreviewStopShown(int n, int h) { PointView(false, {n, h}, true); }

void StatusPanel::TurntableBox(TurntableId id, Rgb fill, int textX, const std::string& text) {
  const Places& p = PlacesOf(id);
  DrawStatusBox(p_.window, p.statusLeft, p.statusTop, p.statusRight, p.statusBottom, fill);
  p_.window.Text(textX, p.statusTextY, text, kPanelText);
}

void StatusPanel::SequenceBox(Rgb fill, const std::string& text) {
  DrawStatusBox(p_.window, kSequenceLeft, kSequenceTop, kSequenceRight, kSequenceBottom, fill);
  p_.window.Text(kSequenceTextX, kSequenceTextY, text, kPanelText);
}

// Passes the sequence's current state number with every redraw.
void StatusPanel::PointView(bool clear, MeasurePosition mark, bool withMark) {
  DrawPointView({p_.window, p_.views, p_.matrix, p_.display}, clear, mark, withMark,
                p_.sequence.stateNumber);
}

}  // namespace balloon
