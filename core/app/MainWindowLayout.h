#pragma once
// The main window's controls: each one's number, kind, text, place, size and range. The
// window is 1210 × 790 and nothing scales with it. The Qt window builds its widgets from
// this table, naming each by its number, so tests and tools find controls by number.

#include <array>
#include <span>
#include <string_view>

#include "base/StationNumbers.h"

namespace balloon {

constexpr int kMainWindowWidth = 1210;
constexpr int kMainWindowHeight = 790;

enum class ControlKind { kPush, kRadio, kList, kScroll, kScrollVertical };

/// Where one child control of the main window sits: its number, kind, text, rectangle and,
/// for a scroll bar, its range and start.
struct ControlPlacement {
  int id;
  ControlKind kind;
  std::string_view text;
  int x, y, width, height;
  int minimum = 0, maximum = 0, start = 0;  // scroll bars
  bool bordered = false;
};

/// Every child control of the main window, in creation order.
std::span<const ControlPlacement> MainWindowControls();

/// The twelve port names of both port lists, in list order.
extern const std::array<std::string_view, 12> kPortNames;
constexpr int kTt1InitialPort = 4;  // "COM5"
constexpr int kTt2InitialPort = 3;  // "COM4"

}  // namespace balloon
