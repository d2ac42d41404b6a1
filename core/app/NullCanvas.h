#pragma once
// A canvas that draws nothing: headless runs (balloon-cli simulate) drive the same drawing
// code as the window without keeping a picture. Any thread; allocates nothing.

#include "base/Canvas.h"

namespace balloon {

class NullCanvas : public Canvas {
 public:
  void FillRect(int, int, int, int, Rgb) override {}
  void Rectangle(int, int, int, int, const Pen&, const Brush&) override {}
  void Line(int, int, int, int, const Pen&) override {}
  void Polyline(std::span<const Point>, const Pen&) override {}
  void SetPixel(int, int, Rgb) override {}
  void Text(int, int, std::string_view, const TextStyle&) override {}
};

}  // namespace balloon
