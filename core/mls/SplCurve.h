#pragma once
// The frequency response of a measurement: the aligned Ref and In impulse responses turned
// into one SPL level (dB) and phase (degrees) per point of the 750-point frequency axis.
// The In spectrum is divided by the Ref spectrum and multiplied by the largest Ref level,
// which takes the drive path out of the result; optionally the In response is divided by
// the matched filter's high-pass before its window is applied and multiplied by it again
// afterwards; the Add value is added, and the calibration curve divided out.

#include <array>
#include <limits>
#include <optional>
#include <span>

#include "base/OperatorMessages.h"
#include "dsp/ImpulseRecovery.h"
#include "model/FrequencyAxis.h"
#include "model/Settings.h"
#include "model/Workspaces.h"

namespace balloon {

constexpr const char* kNoImpulseMessage = "Please Generate Impulse Response First";
constexpr const char* kWindowTooLongMessage = "Please reduce Timw Window Length";
constexpr const char* kSymmetricWindowMessage =
    "Please reduce Time Window Length\n OR Re-position the Time Window";
constexpr const char* kCutOffRangeMessage = "Filter Cut-Off Frequency Out Of Range (5-1000Hz)";
constexpr const char* kSlopeRangeMessage = "Filter Slope Out Of Range (1.0-6.0)";
constexpr const char* kQRangeMessage = "Filter Q-factor Out Of Range (0.25-2.0)";

/// Phases are turned from radians into degrees, and back, with this factor: stored
/// balloons and curves were written with it.
constexpr double kDegreesPerRadian = 57.288;

/// The arrays the SPL curve reads and writes. For a curve of order `order` (N = 2^order)
/// the Ref record needs N + 52 samples, the In record and the In response's copy N + 400,
/// the windows N entries each and the spectrum's transforms 2N floats (SpectrumWork(2N)).
struct SplWork {
  std::span<const float> refRecord;       // the aligned Ref response (RefRecord)
  std::span<const float> inRecord;        // the aligned In response (InRecord)
  std::span<const float> inResponseCopy;  // the In response the matched filter reads
  AnalysisWindows& windows;               // computed again when their settings changed
  FftTables& fft;
  SpectrumWork& spectrum;                 // the work on the way and the result
  std::span<const LevelPhase, kFrequencyPoints> calibration;  // divided out when it is used
  std::span<float, kFrequencyPoints> windowCurve;  // the window curve's values (slot 22's)
};

struct SplInputs {
  SplWork work;
  const FrequencyAxis& axis;
  const MlsSettings& settings;
  OperatorMessages& messages;
  std::span<float, 750> refCorrection;  // the level correction taken from the Ref curve
  ImpulsePeaks peaks;  // where the recovery found each response's peak; 0: no response
  /// A timing reference in milliseconds that overrides the settings' timing text: a
  /// balloon's one reference for all its points. Empty: the settings' text decides.
  std::optional<double> timingMs{};
};

/// What ComputeSplCurve did.
struct SplOutcome {
  bool computed = false;       // the curve is in the spectrum's ResponseCurve
  bool windowWritten = false;  // the window curve holds the In window: its slot is shown
  double timingMs = 0;         // the timing reference taken out of the In spectrum
  /// The In response's arrival after the Ref's, in milliseconds (to a fraction of a
  /// sample), whatever reference was taken out; NaN when the In response is all zero.
  double arrivalMs = std::numeric_limits<double>::quiet_NaN();
};

/// Computes the curve into the first 750 records of ResponseCurve ({level dB, phase
/// degrees}), using RefRecord, InRecord, InResponseCopy and the settings' order, rate,
/// window, smoothing, Add, matched filter, calibration and timing reference. The phase is
/// referred to the Ref's peak plus the timing reference (the inputs' timingMs, or the
/// settings' timing text, whose "auto" is the In response's own arrival). The bins of each
/// response are turned to its own arrival before they are averaged, and the In window
/// starts as many samples before the In's arrival as the Ref's does before its peak, plus
/// the FFT window start (a "Symm" window is centred on the arrival, plus the start); it
/// reads the recovered period circularly. A timing text that cannot be read is "auto". Computes the analysis windows
/// again when their settings changed since they were last computed, and copies the In
/// window's first 750 entries into the window curve (the caller shows its slot when the
/// outcome says so). On a refusal it shows the message ("MLS Control", warning icon) and
/// returns `computed` false; nothing but the window curve and the work arrays has changed
/// then. Arrays too short for the settings' order compute nothing and show nothing. UI
/// thread; allocates nothing.
SplOutcome ComputeSplCurve(SplInputs inputs);

/// Level in dB and phase in degrees of a complex value: 10·log10(re² + im² + 1e-13) and
/// atan2(im, re) × 57.288, with re = 0 read as 1e-9.
LevelPhase LevelAndPhase(double re, double im);

/// Removes the jumps of more than 180 degrees between neighbours by whole turns of 360
/// (the shorter way round), then repeats point 1 at point 0.
void UnwrapPhase(std::span<LevelPhase> curve);

/// Running mean of level and phase over 2·span + 1 points; the first and last `span`
/// points repeat their nearest mean. `span` 0 copies.
void SmoothCurve(std::span<const LevelPhase> curve, std::span<LevelPhase> smoothed, int span);

}  // namespace balloon
