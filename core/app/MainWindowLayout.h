#pragma once
// The main window's controls: each one's number, kind, text, place, size and range. The
// window is 1210 × 790 and nothing scales with it. The Qt window builds its widgets from
// this table, naming each by its number, so tests and tools find controls by number.

#include <array>
#include <span>
#include <string_view>

namespace balloon {

constexpr int kMainWindowWidth = 1210;
constexpr int kMainWindowHeight = 790;
constexpr const char* kMainWindowTitle = "Balloon Test";
constexpr const char* kMainCaption = "Zarn Motor Controller";

enum class ControlKind { kPush, kRadio, kList, kScroll, kScrollVertical };

struct ControlSpec {
  int id;
  ControlKind kind;
  std::string_view text;
  int x, y, width, height;
  int minimum = 0, maximum = 0, start = 0;  // scroll bars
  bool bordered = false;
};

/// Every child control of the main window, in creation order.
std::span<const ControlSpec> MainWindowControls();

/// The twelve port names of both port lists, in list order.
extern const std::array<std::string_view, 12> kPortNames;
constexpr int kTt1PortList = 3000;
constexpr int kTt2PortList = 3001;
constexpr int kTt1InitialPort = 4;  // "COM5"
constexpr int kTt2InitialPort = 3;  // "COM4"

// Command numbers the dispatcher refers to by name.
namespace cmd {
constexpr int kConnectTt1 = 1004, kConnectTt2 = 1012;
constexpr int kRunTest = 1024, kAbortTest = 1027, kTestBalloon = 1029;
constexpr int kStep5 = 1030, kStep10 = 1031;
constexpr int kSaveData = 1036, kLoadData = 1037, kMeasurements = 1038;
constexpr int kClearBalloon = 1044;
constexpr int kMeasurementMode = 1050, kRawMode = 1051, kCoarseMode = 1052, kFineMode = 1053,
              kTestModeRadio = 1054;
constexpr int kRepair = 1059;
constexpr int kLeft = 1061, kRight = 1062, kFull = 1063;
constexpr int kPrint = 103;
}  // namespace cmd

namespace bar {
constexpr int kSlice = 1060, kPointVertical = 1045, kPointHorizontal = 1046, kBin = 1048,
              kColourMap = 1049, kSourceVertical = 1055, kSourceHorizontal = 1056,
              kTargetVertical = 1057, kTargetHorizontal = 1058, kViewHorizontal = 1141,
              kViewVertical = 1140, kViewSide = 1142;
}  // namespace bar

namespace timer {
constexpr int kTt1Move = 4000, kTt2Move = 4001, kSequenceWait = 7000;
}  // namespace timer

}  // namespace balloon
