#pragma once
// The main window's drawing resources, shared by every view: background, named pens and
// brushes, and the status-box colours.

#include "base/Canvas.h"

namespace balloon {

constexpr Rgb kBackground{158, 194, 216};
constexpr Rgb kStatusGreen{0, 255, 0};   // done, connected
constexpr Rgb kStatusRed{255, 0, 0};     // moving, not connected
constexpr Rgb kStatusOrange{255, 201, 0};  // the position being measured

constexpr Pen kRedPen1{{192, 0, 0}, 1};
constexpr Pen kRedPen2{{192, 0, 0}, 2};
constexpr Pen kGreenPen1{{0, 128, 0}, 1};
constexpr Pen kGreenPen2{{0, 164, 0}, 2};
constexpr Pen kBluePen1{{0, 0, 255}, 1};  // border of every status box
constexpr Pen kPurplePen1{{164, 0, 164}, 1};
constexpr Pen kDarkBluePen2{{0, 0, 164}, 2};
constexpr Pen kBlackPen1{kBlack, 1};
constexpr Pen kBlackPen2{kBlack, 2};
constexpr Brush kYellowBrush{{255, 255, 64}};
constexpr Brush kBackgroundBrush{kBackground};

/// A status box: the rectangle filled with `fill` and a one-pixel blue border.
inline void DrawStatusBox(Canvas& canvas, int left, int top, int right, int bottom, Rgb fill) {
  canvas.Rectangle(left, top, right, bottom, kBluePen1, Brush{fill});
}

/// Transparent black text in the default (system) font, as the panel writes its labels.
constexpr TextStyle kPanelText{FontRole::kSystem, kBlack, false, kBackground};
/// Opaque read-out text on the window background: trailing blanks cover longer old text.
constexpr TextStyle kReadoutText{FontRole::kSystem, kBlack, true, kBackground};

}  // namespace balloon
