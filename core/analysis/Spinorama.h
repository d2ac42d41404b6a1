#pragma once
// The standard directivity figures of a loudspeaker (CTA-2034-A, the "spinorama"), taken
// from a balloon's two orbits at 10° steps: the horizontal orbit (0° tilt, all round) and
// the vertical orbit (the columns at 0° and 180°, over the top and under the bottom). A 5°
// balloon uses its 10° points. Every average is an energy average (of 10^(L/10)); a curve
// has no value (NaN) at a frequency where one of its directions was never measured (a
// value of exactly zero) or is not finite. Only the measured band counts: the axis points
// below half the sampling rate the balloon was measured at.

#include <array>
#include <optional>
#include <string>

#include "analysis/BalloonGrid.h"
#include "analysis/DirectivityIndex.h"
#include "analysis/ExportResult.h"
#include "analysis/MeasuredBalloon.h"
#include "model/Grid.h"

namespace balloon {

/// How the five reflection curves make Early Reflections.
enum class EarlyReflectionsAverage {
  // Every direction of the five groups pooled and energy-averaged once each (26
  // directions): the curve the published near-field measurements show. The default.
  kPooledDirections,
  // The energy average of the five reflection curves, each counting a fifth.
  kFiveCurves,
};

/// The five reflection curves, in this order everywhere.
enum ReflectionCurve { kFloorBounce, kCeilingBounce, kFrontWall, kSideWall, kRearWall };
constexpr int kReflectionCurves = 5;

/// One direction of an orbit: the horizontal orbit's angle (−170 .. 180, −30 is the
/// turntable's 330°) or the vertical orbit's (+30 is 30° up at the front, +150 30° up at
/// the back, ±90 a pole).
struct OrbitAngle {
  Plane plane = Plane::kHorizontal;
  int angleDeg = 0;
};

/// The grid point of an orbit direction; the angle is a multiple of 10 in −180 .. 180.
GridIndex OrbitPoint(const BalloonGrid& grid, OrbitAngle angle);

/// The standard's weight (its Appendix C) of an orbit direction `angleDeg` away from the
/// front, 0 .. 180 in 10° steps; the same in both orbits. Each is the share of the sphere
/// nearer to that direction than to any other of the 70, except on axis and straight
/// behind, which the table gives a quarter of theirs. The 70 weights add up to 0.99637.
double SoundPowerWeight(int angleFromFrontDeg);

struct Spinorama {
  std::array<float, FrequencyAxis::kPoints> frequencies{};
  int bandPoints = 0;  // axis points 0 .. bandPoints − 1 are the measured band
  // Levels in dB SPL, DIs in dB; NaN beyond the band and where a curve has no data.
  FrequencyCurve onAxis{}, listeningWindow{}, earlyReflections{}, soundPower{};
  FrequencyCurve soundPowerDi{}, earlyReflectionsDi{}, inRoom{};
  // The sound power over every grid point, each weighed by its solid angle.
  FrequencyCurve sphereSoundPower{};
  std::array<FrequencyCurve, kReflectionCurves> reflections{};
  EarlyReflectionsAverage average = EarlyReflectionsAverage::kPooledDirections;
  std::optional<double> timingMs;  // the balloon's timing reference, named in the table's head
};

/// The number of axis points below `sampleRateHz` / 2.
int MeasuredBandPoints(const std::array<float, FrequencyAxis::kPoints>& frequencies,
                       double sampleRateHz);

/// Computes every curve of the balloon measured at `sampleRateHz`.
Spinorama ComputeSpinorama(const MeasuredBalloon& balloon, double sampleRateHz,
                           EarlyReflectionsAverage average = EarlyReflectionsAverage::kPooledDirections);

/// "Floor Bounce", "Ceiling Bounce", "Front Wall Bounce", "Side Wall Bounce", "Rear Wall Bounce".
const char* ReflectionCurveName(int curve);

/// The curves as text: a '#' line naming the columns, then one row per frequency of the
/// band: Hz, On Axis, Listening Window, Early Reflections, Sound Power, Sound Power DI,
/// Early Reflections DI, Estimated In-Room Response, and the whole-sphere Sound Power;
/// "nan" where a curve has no data.
std::string SpinTable(const Spinorama& spin);

/// The five reflection curves as text, laid out like SpinTable.
std::string ReflectionsTable(const Spinorama& spin);

/// Writes "<prefix>spin.txt" and "<prefix>reflections.txt" into `folder` (which must exist).
ExportResult ExportSpinTables(const Spinorama& spin, const std::string& folder,
                              const std::string& prefix = "");

}  // namespace balloon
