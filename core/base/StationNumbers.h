#pragma once
// The program's own numbers and words in one place: the caption of its message boxes, the
// windows' titles, the numbers of the controls of the main window and of both dialogs that
// the program answers by name, and every timer. The widgets find a control by its number; a timer's number is
// how its tick comes back.

#include <array>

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

// The measurement dialog ("MLS Measurement").
constexpr const char* kMlsDialogTitle = "MLS Measurement";

namespace mls {

// Plot areas, drawn by the dialog itself.
constexpr int kLevelMeter = 10000;
constexpr int kImpulsePlot = 10017;
constexpr int kTimeScale = 10018;
constexpr int kSplPlot = 10019;
constexpr int kDbScale = 10020;
constexpr int kFrequencyScale = 20028;

// Lists.
constexpr int kMlsLengthList = 10003;
constexpr int kRateList = 10004;
constexpr int kWindowTypeList = 10005;
constexpr int kSmoothingList = 10011;
constexpr int kFromList = 20024;
constexpr int kToList = 20025;

// Scroll bars and the labels the dialog writes.
constexpr int kVolumeBar = 10006;
constexpr int kFftWindowBar = 10021;
constexpr int kRefMeterLabel = 20001;
constexpr int kInMeterLabel = 20002;
constexpr int kVolumeLabel = 20005;
constexpr int kFftWindowLabel = 20011;
constexpr int kPreEmphasisLabel = 20013;

// Buttons.
constexpr int kRunMlsButton = 10007;
constexpr int kClearSplButton = 10008;
constexpr int kIrToSplButton = 10009;
constexpr int kCreateCalibrationButton = 20036;

// Edits.
constexpr int kAddDbEdit = 10010;
constexpr int kWindowWidthEdit = 10012;
constexpr int kFrontWindowEdit = 10013;
constexpr int kWindowTimeEdit = 10015;
constexpr int kPreEmphasisEdit = 10022;
constexpr int kF3dbEdit = 20031;
constexpr int kQEdit = 20032;
constexpr int kSlopeEdit = 20033;

// Check boxes.
constexpr int kFrontWindowCheck = 10014;
constexpr int kShowWindowCheck = 10016;
constexpr int kTwoChannelsCheck = 20023;
constexpr int kShowPhaseCheck = 20029;
constexpr int kSavedIrCheck = 20030;
constexpr int kMatchedFilterCheck = 20034;
constexpr int kUseCalibrationCheck = 20035;
constexpr int kInvertInCheck = 20038;
constexpr int kInvertRefCheck = 20039;

// The main window's timer that paces the automated sequence: a refused run stops it.
constexpr int kSequenceTimer = timer::kSequenceWait;

// Group boxes.
constexpr int kSignalGeneratorGroup = 21001;
constexpr int kFrequencyScaleGroup = 21002;
constexpr int kAudioDevicesGroup = 21003;
constexpr int kMatchedFilterGroup = 21004;
constexpr int kCalibrationGroup = 21005;

// Beyond the dialog's MLS controls, in a group of their own below "Calibration File": the
// test signal and the sweep's settings.
constexpr int kStimulusGroup = 21010;
constexpr int kStimulusList = 21011;
constexpr int kSweepStartEdit = 21012;
constexpr int kSweepStopEdit = 21013;
constexpr int kSweepLengthEdit = 21014;
constexpr int kSweepFadeInEdit = 21015;
constexpr int kSweepFadeOutEdit = 21016;

// The timing reference taken out of the In response ("auto", "none" or milliseconds), and
// the read-out of what the last curve took out and what the balloon uses.
constexpr int kTimingGroup = 21017;
constexpr int kTimingEdit = 21018;
constexpr int kTimingLabel = 21019;

}  // namespace mls

// The measurement dialog's device lists and their labels.
constexpr int kInputDeviceLabel = 20016;
constexpr int kOutputDeviceLabel = 20017;
constexpr int kInputDeviceList = 20026;
constexpr int kOutputDeviceList = 20027;

// The calibration dialog ("Calibration File Data") and the caption of its messages.
constexpr const char* kCalibrationDialogCaption = "Calibration File Data";
constexpr const char* kCalibrationMessageCaption = "UE Message";
// The control numbers of one filter row.
struct FilterRowControls {
  int configurationList, typeList, cutOffEdit, qEdit, gainSlopeEdit;
};
constexpr std::array<FilterRowControls, 5> kFilterRowControls = {{
    {10603, 10604, 10605, 10606, 10607},
    {10608, 10609, 10610, 10611, 10612},
    {10614, 10613, 10615, 10616, 10617},
    {10619, 10618, 10620, 10621, 10622},
    {10624, 10623, 10625, 10626, 10627},
}};
constexpr int kInvertResponseCheck = 10628;
constexpr int kSaveTargetButton = 10629;
constexpr int kLoadTargetButton = 10630;
constexpr int kDoneButton = 2;
constexpr int kShowButton = 1;
constexpr int kClearCalibrationButton = 10631;

}  // namespace balloon
