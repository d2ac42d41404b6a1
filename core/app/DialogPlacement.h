#pragma once
// Where a dialog opens so that it hides none of the main window's work: beside the main
// window where the screen has room, else where the operator last put it, else over the
// main window's right-hand side, always kept on the screen. And whether the main window
// fits its screen at all, or must scroll.

#include "app/ViewSettingsFile.h"

namespace balloon {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
};

struct ScreenPoint {
  int x = 0, y = 0;
  friend bool operator==(ScreenPoint, ScreenPoint) = default;
};

/// The top-left corner for a dialog of `width` × `height` (frame included) next to the
/// main window's frame `window` on the available screen area `screen`: to its right, else
/// to its left, else the last place when it lies wholly on the screen, else the screen's
/// right-hand edge, clamped so the dialog's top-left part stays on the screen.
ScreenPoint PlaceDialog(ScreenRect window, int width, int height, ScreenRect screen,
                        WindowPlace last);

/// The scale at which a dialog drawn at `width` × `height` (its window frame adds
/// `frameWidth` × `frameHeight`) is shown: as large as the room beside the main window's
/// frame `window` allows, when that is at least half its size; otherwise as large as the
/// screen allows. Never above 1.
double DialogScale(ScreenRect window, int width, int height, int frameWidth, int frameHeight,
                   ScreenRect screen);

/// True when a window of `width` × `height` does not fit on `screen` (it must scroll).
bool MustScroll(int width, int height, ScreenRect screen);

}  // namespace balloon
