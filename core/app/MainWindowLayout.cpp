/*
 * Holds the main window's fixed control table and its port names. Each row gives a control's
 * number, kind, text and rectangle in window pixels, and for a scroll bar also its minimum,
 * maximum and start. MainWindowLogic::Start copies those ranges and starts into the controls,
 * while its OnScroll keeps its own maxima for the same bars.
 */
#include "app/MainWindowLayout.h"

namespace balloon {

// Order matters here, because kTt1InitialPort and kTt2InitialPort index this array.
const std::array<std::string_view, 12> kPortNames = {"COM1",  "COM2",  "COM3",  "COM4",
                                                     "COM5",  "COM6",  "COM21", "COM22",
                                                     "COM23", "COM24", "COM25", "COM26"};

namespace {

using K = ControlKind;

// Rows are in creation order. The rows with bare numbers are the step buttons labelled in degrees:
// TT1's sit at y 100 .. 190 and TT2's at y 520 .. 610, and their numbers must stay as they are,
// since controls are found by number. The scroll maxima (36, 72, 749, 100, 720, 180) must agree
// with the maxima OnScroll clamps to. The Slice bar starts at its maximum.
constexpr ControlPlacement kControls[] = {
    {cmd::kConnectTt1, K::kPush, "Connect TT1", 10, 10, 110, 30},
    {1000, K::kPush, "+90 Deg", 10, 100, 70, 20},
    {1001, K::kPush, "-90 Deg", 10, 130, 70, 20},
    {1040, K::kPush, "+10 Deg", 90, 100, 70, 20},
    {1041, K::kPush, "-10 Deg", 90, 130, 70, 20},
    {1002, K::kPush, "+5 Deg", 10, 160, 70, 20},
    {1003, K::kPush, "-5 Deg", 10, 190, 70, 20},
    {1008, K::kPush, "+1 Deg", 170, 100, 70, 20},
    {1009, K::kPush, "-1 Deg", 170, 130, 70, 20},
    {1010, K::kPush, "+0.1 Deg", 170, 160, 70, 20},
    {1011, K::kPush, "-0.1 Deg", 170, 190, 70, 20},
    {cmd::kAbortTt1, K::kPush, "Abort TT1", 10, 220, 110, 20},
    {kTt1PortList, K::kList, "", 130, 10, 80, 60},
    {cmd::kRunTest, K::kPush, "RUN Test", 260, 100, 120, 20},
    {cmd::kAbortTest, K::kPush, "ABORT Test", 260, 130, 120, 20},
    {cmd::kSaveData, K::kPush, "Save Data", 260, 160, 120, 20},
    {cmd::kLoadData, K::kPush, "Load Data", 260, 190, 120, 20},
    {cmd::kMeasurements, K::kPush, "Measurements", 260, 220, 120, 20},
    {cmd::kTestBalloon, K::kPush, "Test Balloon", 165, 250, 100, 20},
    {cmd::kClearBalloon, K::kPush, "Clear Balloon", 165, 280, 100, 20},
    {bar::kSlice, K::kScroll, "", 265, 336, 120, 15, 0, 36, 36},
    {bar::kPointVertical, K::kScroll, "", 265, 371, 120, 15, 0, 36, 0},
    {bar::kPointHorizontal, K::kScroll, "", 265, 406, 120, 15, 0, 72, 0},
    {bar::kBin, K::kScroll, "", 10, 407, 160, 15, 0, 749, 460},
    {cmd::kMeasurementMode, K::kRadio, "Measurement Mode", 10, 260, 150, 20},
    {cmd::kRawMode, K::kRadio, "Raw Mode", 10, 280, 150, 20},
    {cmd::kCoarseMode, K::kRadio, "Coarse Mode", 10, 300, 150, 20},
    {cmd::kFineMode, K::kRadio, "Fine Mode", 10, 320, 150, 20},
    {cmd::kTestModeRadio, K::kRadio, "Test Mode", 165, 320, 90, 20},
    {cmd::kLeft, K::kRadio, "Left", 205, 350, 55, 20},
    {cmd::kRight, K::kRadio, "Right", 205, 370, 55, 20},
    {cmd::kFull, K::kRadio, "Full", 205, 390, 55, 20},
    {bar::kColourMap, K::kScroll, "", 10, 365, 160, 15, 0, 100, 60},
    {cmd::kConnectTt2, K::kPush, "Connect TT2", 10, 430, 110, 30},
    {1013, K::kPush, "+90 Deg", 10, 520, 70, 20},
    {1014, K::kPush, "-90 Deg", 10, 550, 70, 20},
    {1042, K::kPush, "+10 Deg", 90, 520, 70, 20},
    {1043, K::kPush, "-10 Deg", 90, 550, 70, 20},
    {1015, K::kPush, "+5 Deg", 10, 580, 70, 20},
    {1016, K::kPush, "-5 Deg", 10, 610, 70, 20},
    {1017, K::kPush, "+1 Deg", 170, 520, 70, 20},
    {1018, K::kPush, "-1 Deg", 170, 550, 70, 20},
    {1019, K::kPush, "+0.1 Deg", 170, 580, 70, 20},
    {1020, K::kPush, "-0.1 Deg", 170, 610, 70, 20},
    {cmd::kAbortTt2, K::kPush, "Abort TT2", 10, 640, 110, 20},
    {kTt2PortList, K::kList, "", 130, 430, 80, 60},
    {cmd::kStep5, K::kRadio, "5deg Step", 270, 250, 100, 20},
    {cmd::kStep10, K::kRadio, "10deg Step", 270, 270, 100, 20},
    {bar::kSourceVertical, K::kScroll, "", 260, 609, 120, 15, 0, 36, 0},
    {bar::kSourceHorizontal, K::kScroll, "", 260, 644, 120, 15, 0, 72, 0},
    {bar::kTargetVertical, K::kScroll, "", 260, 693, 120, 15, 0, 36, 0},
    {bar::kTargetHorizontal, K::kScroll, "", 260, 728, 120, 15, 0, 72, 0},
    {cmd::kRepair, K::kPush, "Repair", 170, 700, 70, 40},
    {bar::kViewHorizontal, K::kScroll, "", 420, 715, 683, 20, 0, 720, 359, true},
    {bar::kViewVertical, K::kScrollVertical, "", 1105, 5, 20, 710, 0, 720, 361, true},
    {bar::kViewSide, K::kScrollVertical, "", 395, 5, 20, 710, 0, 180, 90, true},
};

}  // namespace

// The span covers the whole static array, so its size always follows the rows above.
std::span<const ControlPlacement> MainWindowControls() { return kControls; }

}  // namespace balloon
