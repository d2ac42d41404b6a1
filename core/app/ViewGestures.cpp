#include "app/ViewGestures.h"

#include <algorithm>

#include "app/MainWindowLayout.h"

namespace balloon {

bool ViewGestures::InBalloonArea(int x, int y) { return x > 420 && x < 1100 && y > 5 && y < 710; }

bool ViewGestures::Press(int x, int y) {
  dragging_ = InBalloonArea(x, y);
  if (!dragging_) return false;
  startX_ = x;
  startY_ = y;
  startAngles_ = display_.viewAngles;
  return true;
}

void ViewGestures::SetThumb(int bar, int value) {
  // A thumb drag, then its release, as a scroll bar sends them.
  logic_.OnScroll(bar, ScrollCode::kThumbTrack, value);
  logic_.OnScroll(bar, ScrollCode::kEndScroll, value);
}

void ViewGestures::Drag(int x, int y) {
  if (!dragging_) return;
  // Dragging right turns the front toward the right, as the horizontal bar's right arrow;
  // dragging down tips the top toward the operator, as the vertical bar's down arrow.
  const int dx = (x - startX_) / kPixelsPerDegree;
  const int dy = (y - startY_) / kPixelsPerDegree;
  const int horizontal = std::clamp(startAngles_.horizontal + dx, 0, 720);
  const int vertical = std::clamp(startAngles_.vertical + dy, 0, 720);
  if (horizontal != display_.viewAngles.horizontal) SetThumb(bar::kViewHorizontal, horizontal);
  if (vertical != display_.viewAngles.vertical) SetThumb(bar::kViewVertical, vertical);
}

void ViewGestures::Wheel(int steps) {
  const ScrollCode code = steps > 0 ? ScrollCode::kLineDown : ScrollCode::kLineUp;
  for (int i = 0; i < std::min(std::abs(steps), 50); ++i) {
    logic_.OnScroll(bar::kBin, code, 0);
    logic_.OnScroll(bar::kBin, ScrollCode::kEndScroll, 0);
  }
}

bool ViewGestures::Key(ViewKey key) {
  const auto step = [this](int bar, ScrollCode code) {
    logic_.OnScroll(bar, code, 0);
    logic_.OnScroll(bar, ScrollCode::kEndScroll, 0);
  };
  switch (key) {
    case ViewKey::kLeft: step(bar::kViewHorizontal, ScrollCode::kLineUp); return true;
    case ViewKey::kRight: step(bar::kViewHorizontal, ScrollCode::kLineDown); return true;
    case ViewKey::kUp: step(bar::kViewVertical, ScrollCode::kLineUp); return true;
    case ViewKey::kDown: step(bar::kViewVertical, ScrollCode::kLineDown); return true;
    case ViewKey::kPlus: step(bar::kBin, ScrollCode::kLineDown); return true;
    case ViewKey::kMinus: step(bar::kBin, ScrollCode::kLineUp); return true;
    case ViewKey::kHome: {
      // The start values of the three view bars: the front view.
      const ViewAngleSettings front;
      SetThumb(bar::kViewHorizontal, front.horizontal);
      SetThumb(bar::kViewVertical, front.vertical);
      SetThumb(bar::kViewSide, front.side);
      return true;
    }
  }
  return false;
}

}  // namespace balloon
