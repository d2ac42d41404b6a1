#pragma once
// The drawing surface every view, plot and panel draws on. Coordinates are whole pixels
// relative to the surface's top-left corner; nothing is clipped by the caller, so a
// surface must accept coordinates outside itself (plot labels are drawn at negative x).
//
// Called on the UI thread only. Implementations: QPainter on a persistent image
// (platform/), a recording canvas (tests), a null canvas (benchmarks).

#include <cstdint>
#include <span>
#include <string_view>

namespace balloon {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

enum class PenStyle : std::uint8_t { kSolid, kDot, kDash };

struct Pen {
  Rgb colour;
  int width = 1;
  PenStyle style = PenStyle::kSolid;
  friend constexpr bool operator==(const Pen&, const Pen&) = default;
};

struct Brush {
  Rgb colour;
  bool hollow = false;  // outline only
  friend constexpr bool operator==(const Brush&, const Brush&) = default;
};

// The station's fonts by role; the adapter maps each to an installed face.
enum class FontRole : std::uint8_t {
  kSystem,  // the stock system font
  kSmall,   // "Helv", height 6, width 4, weight 100
  kTitle,   // "Times", height 30, width 16, weight 700
  kLabel,   // "Arial", height 12, width 5, weight 100
};

struct TextStyle {
  FontRole font = FontRole::kSystem;
  Rgb colour = kBlack;
  bool opaque = false;       // fill the text's cell with the background colour first
  Rgb background = kWhite;   // used when opaque
  friend constexpr bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct Point {
  int x = 0, y = 0;
  friend constexpr bool operator==(Point, Point) = default;
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  /// Fills left..right-1, top..bottom-1 with a colour (no outline).
  virtual void FillRect(int left, int top, int right, int bottom, Rgb colour) = 0;
  /// Draws a rectangle outlined with the pen and filled with the brush; the figure covers
  /// left..right-1, top..bottom-1 like a GDI rectangle.
  virtual void Rectangle(int left, int top, int right, int bottom, const Pen& pen,
                         const Brush& brush) = 0;
  /// Draws a line from (x1, y1) towards (x2, y2); the end point itself is not drawn.
  virtual void Line(int x1, int y1, int x2, int y2, const Pen& pen) = 0;
  /// Draws connected lines through the points (move to the first, line to each next one).
  virtual void Polyline(std::span<const Point> points, const Pen& pen) = 0;
  /// Sets one pixel.
  virtual void SetPixel(int x, int y, Rgb colour) = 0;
  /// Writes text with its top-left corner at (x, y).
  virtual void Text(int x, int y, std::string_view text, const TextStyle& style) = 0;
};

}  // namespace balloon
