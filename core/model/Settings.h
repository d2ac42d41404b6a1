#pragma once
// Process-wide settings: the main window's display settings, the automated sequence's
// state record and the measurement dialog's settings. They outlive the dialog; the
// dialog shows them when it opens.

#include <string>

#include "model/BalloonMatrix.h"

namespace balloon {

/// The main window's display mode; its number is the one the settings file keeps.
enum class DisplayMode : int {
  kMeasurementMode = 0,
  kRawMode = 1,
  kCoarseMode = 2,
  kFineMode = 3,
  kTestMode = 4,
};
using enum DisplayMode;

/// Which half of the balloon is shown; its number is the one the settings file keeps.
enum class BalloonHalf : int { kLeftHalf = 0, kRightHalf = 1, kFullBalloon = 2 };
using enum BalloonHalf;

struct GridPoint {
  int vertical = 0;    // 0..36
  int horizontal = 0;  // 0..72
};

struct ViewAngleSettings {
  int horizontal = 359;  // 0..720; views receive value - 360
  int vertical = 361;    // 0..720; views receive value - 360
  int side = 90;         // 0..180; views receive value - 90
};

struct DisplaySettings {
  DisplayMode displayMode = kMeasurementMode;
  BalloonHalf balloonHalf = kFullBalloon;
  GridStep angleStep = kStep5;
  int bin = 460;      // 0..749
  int colourMap = 60; // 0..100, used × 0.02
  int slice = 36;     // 0..36
  GridPoint selectedPoint;
  GridPoint repairSource;
  GridPoint repairTarget;
  ViewAngleSettings viewAngles;
  // Beyond the panel: 0 colours levels by the Colour Map factor alone; 10..120 spreads the
  // 38 colours over that many dB below the shown balloon's own maximum.
  int colourRangeDb = 0;
  bool legendInDb = true;  // the legend's bars labelled with their levels
};

struct MeasurementSequenceState {
  int running = 0;
  int horizontal = 0;       // H, degrees 0..360
  int vertical = 0;         // V, degrees +90..-90
  int stateNumber = 0;      // the row being swept ("Cycle_Count")
  int horizontalLimit = 0;  // 355 (10°) or 360 (5°), set at start
};

// The measurement dialog's settings with their built-in values. Texts are kept as the
// operator typed them (at most 9 characters) and read by their leading number.
struct MlsSettings {
  int mlsLengthIndex = 5;  // order = index + 13
  int rateIndex = 5;       // "48000"
  int windowType = 0;      // "Blackmann-Harris"
  int volume = 10;         // 0..100 %
  std::string addDbText = "0.0";
  int smoothingIndex = 3;  // "1/24 oct"
  std::string windowWidthText = "30000";
  std::string frontWindowText = "6";
  bool frontWindowOn = false;
  std::string windowTimeText;  // derived from the width
  bool showWindowCurve = true;
  int fftWindowStart = 0;  // 0..400, counted from the In response's arrival
  // The timing reference taken out of the In spectrum: "auto" (the In response's own
  // arrival), "none", or milliseconds (mls/TimingReference.h reads it).
  std::string timingText = "auto";
  std::string preEmphasisText = "0.0";
  bool twoChannels = true;
  int fromIndex = 3;  // 10 Hz
  int toIndex = 6;    // 50 kHz
  int inputDeviceId = 0;
  int outputDeviceId = 0;
  bool showPhase = true;
  bool savedIrOn = true;
  std::string f3dbText = "80.0";
  std::string qText = "0.70";
  std::string slopeText = "4.0";
  bool matchedFilterOn = false;
  bool useCalibration = false;
  int inSign = 1;   // -1 when "Invert IN" is checked
  int refSign = 1;  // -1 when "Invert REF" is checked

  int nextSplSlot = 0;    // 0..9
  int nextPhaseSlot = 0;  // 0..9

  std::string impulseFileName;  // the stored recording chosen last, offered again

  // Beyond the dialog's controls: the SPL plot's dB axis follows the shown level curves
  // (false: 110 dB at the top, 40 dB at the bottom).
  bool splAxisFollows = false;

  // Beyond the dialog's MLS controls: the test signal (kMlsStimulus, the built-in one, or
  // kSweepStimulus) and the exponential sweep's settings, texts read by their leading
  // number like the dialog's other edits: start and stop in Hz, length and fades in samples.
  int stimulus = 0;
  std::string sweepStartText = "20";
  std::string sweepStopText = "20000";
  std::string sweepLengthText = "240000";
  std::string sweepFadeInText = "2400";
  std::string sweepFadeOutText = "480";
};

/// The test signals of MlsSettings::stimulus.
constexpr int kMlsStimulus = 0;
constexpr int kSweepStimulus = 1;

}  // namespace balloon
