#pragma once
// Turning the balloon and choosing the frequency point with the mouse and the keyboard.
// Every gesture becomes what the scroll bars send (a line step, or a thumb position), so
// the views, the read-outs and the bars themselves follow exactly as they would for the
// bars: a drag sets the view-angle bars' thumbs, the wheel and +/- step the Bin bar, the
// arrow keys step the view-angle bars by one degree, Home brings back the front view.

#include "app/MainWindowLogic.h"
#include "model/Settings.h"

namespace balloon {

enum class ViewKey { kLeft, kRight, kUp, kDown, kPlus, kMinus, kHome };

class ViewGestures {
 public:
  /// `logic` receives the scroll-bar events; `display` holds the angles they change.
  ViewGestures(MainWindowLogic& logic, const DisplaySettings& display)
      : logic_(logic), display_(display) {}

  /// True when (x, y) lies in the balloon area, where a drag turns the balloon.
  static bool InBalloonArea(int x, int y);

  /// A button went down at (x, y): a drag starts when the point is in the balloon area.
  bool Press(int x, int y);
  /// The pointer moved with the button held: two pixels turn the view by one degree.
  void Drag(int x, int y);
  void Release() { dragging_ = false; }
  bool Dragging() const { return dragging_; }

  /// The wheel turned by `steps` notches (positive away from the operator: a higher bin).
  void Wheel(int steps);
  /// A key; returns false for a key it does not use.
  bool Key(ViewKey key);

  static constexpr int kPixelsPerDegree = 2;

 private:
  void SetThumb(int bar, int value);

  MainWindowLogic& logic_;
  const DisplaySettings& display_;
  bool dragging_ = false;
  int startX_ = 0, startY_ = 0;
  ViewAngleSettings startAngles_;
};

}  // namespace balloon
