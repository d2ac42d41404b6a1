/*
 * Places and scales dialogs beside the main window, and tells whether a window must scroll, all
 * from plain screen rectangles.
 */
#include "app/DialogPlacement.h"

#include <algorithm>

namespace balloon {

namespace {

constexpr int kGap = 8;

// True only when the whole dialog, not just its corner, lies inside the screen area.
bool Fits(ScreenPoint p, int width, int height, ScreenRect screen) {
  return p.x >= screen.x && p.y >= screen.y && p.x + width <= screen.Right() &&
         p.y + height <= screen.Bottom();
}

}  // namespace

ScreenPoint PlaceDialog(ScreenRect window, int width, int height, ScreenRect screen,
                        WindowPlace last) {
  // The top follows the main window but is pulled up so the bottom fits. When the dialog is taller
  // than the screen, the max keeps the top at the screen's top.
  const int top = std::clamp(window.y, screen.y, std::max(screen.y, screen.Bottom() - height));
  const ScreenPoint right{window.Right() + kGap, top};
  if (Fits(right, width, height, screen)) return right;
  const ScreenPoint left{window.x - kGap - width, top};
  if (Fits(left, width, height, screen)) return left;
  if (last.known && Fits({last.x, last.y}, width, height, screen)) return {last.x, last.y};
  // No room beside it: against the screen's right edge, over the main window's right-hand
  // side (its view), leaving the panel and its buttons free; the top-left stays on screen.
  const int x = std::max(screen.x, screen.Right() - width);
  const int y = std::max(screen.y, std::min(top, screen.Bottom() - height));
  return {x, y};
}

double DialogScale(ScreenRect window, int width, int height, int frameWidth, int frameHeight,
                   ScreenRect screen) {
  if (width <= 0 || height <= 0) return 1.0;
  // Each ratio is the room left after the frame, divided by the drawn size. For example, 500 px
  // beside the window with a 16 px frame and a 600 px width gives 0.81, which is used when the
  // height allows it.
  const double tall = double(screen.height - frameHeight) / height;
  const int room = std::max(screen.Right() - window.Right(), window.x - screen.x) - kGap;
  const double beside = std::min(double(room - frameWidth) / width, tall);
  if (beside >= 0.5) return std::min(1.0, beside);
  return std::clamp(std::min(double(screen.width - frameWidth) / width, tall), 0.1, 1.0);
}

bool MustScroll(int width, int height, ScreenRect screen) {
  return width > screen.width || height > screen.height;
}

}  // namespace balloon
