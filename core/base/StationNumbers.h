#pragma once
// The program's own numbers and words in one place: the caption of its message boxes, the
// main window's title, the numbers of the main window's controls that the program answers
// by name, and every timer. The widgets find a control by its number; a timer's number is
// how its tick comes back.

namespace balloon {

/// The caption of every message box the station shows.
constexpr const char* kStationCaption = "Zarn Motor Controller";
/// The main window's title; a loaded or saved balloon adds " - " and its path.
constexpr const char* kMainWindowTitle = "Balloon Test";

// Main-window commands the program refers to by name.
namespace cmd {
constexpr int kConnectTt1 = 1004, kConnectTt2 = 1012;
constexpr int kAbortTt1 = 1021, kAbortTt2 = 1022;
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

// The turntables' port lists.
constexpr int kTt1PortList = 3000;
constexpr int kTt2PortList = 3001;

// The main window's scroll bars.
namespace bar {
constexpr int kSlice = 1060, kPointVertical = 1045, kPointHorizontal = 1046, kBin = 1048,
              kColourMap = 1049, kSourceVertical = 1055, kSourceHorizontal = 1056,
              kTargetVertical = 1057, kTargetHorizontal = 1058, kViewHorizontal = 1141,
              kViewVertical = 1140, kViewSide = 1142;
}  // namespace bar

// Every timer of the program.
namespace timer {
constexpr int kTt1Move = 4000, kTt2Move = 4001;  // a turntable's move has ended
constexpr int kSequenceWait = 7000;              // the sequence's dwell at a stop
constexpr int kPreview = 7029;                   // "Test Balloon": one marker per 50 ms
constexpr int kEngineWatchdog = 7100;            // a measurement's recording is overdue
}  // namespace timer

}  // namespace balloon
