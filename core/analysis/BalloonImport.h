#pragma once
// A balloon from measurements made elsewhere: curves of level (and phase, when the source
// has it) at known directions, put onto the balloon grid and the station's 750-point
// frequency axis. Levels are interpolated linearly against log frequency, phases likewise
// after unwrapping; axis points outside a curve's own band, and grid points no curve
// reaches, stay zero, which the station reads as not measured.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/BalloonGrid.h"
#include "files/BalloonFile.h"
#include "model/BalloonMatrix.h"

namespace balloon {

struct ImportedCurve {
  int tiltDeg = 0;        // +90 (top) .. −90 (bottom)
  int horizontalDeg = 0;  // the turntable's angle, 0 .. 359
  std::vector<double> hz;        // rising
  std::vector<double> levelDb;   // dB SPL; not finite where the source has no value
  std::vector<double> phaseDeg;  // true degrees, as the exports write them; empty: none
  std::string source;            // where the curve came from, for messages
};

/// The turntable direction of an orbit angle (−180 .. 180): horizontal −30 is 330° at 0°
/// tilt; vertical +30 is 30° up at the front, +150 is 30° up at the back (180°).
void OrbitDirection(Plane plane, int angleDeg, int& tiltDeg, int& horizontalDeg);

struct ImportSummary {
  bool ok = false;
  std::string error;               // why nothing was made; empty when ok
  BalloonFileSettings settings;    // grid step and From/To of the balloon made
  int curvesUsed = 0;
  int pointsFilled = 0;            // distinct grid directions filled
  std::vector<std::string> notes;  // curves left out, two curves of one direction that disagree
  double highestHz = 0;            // the highest axis point that got a level
};

/// Two curves of one direction whose levels differ by more than this are told in a note.
constexpr double kConflictDb = 0.5;

/// The From/To pair whose axis covers hz: the highest lower limit at or below `lowHz`
/// and the lowest upper limit at or above `highHz` (the widest when none is).
void AxisCovering(double lowHz, double highHz, int& fromIndex, int& toIndex);

/// The highest frequency and the largest level (either sign) an imported curve may hold:
/// beyond them a value is not a measurement (and a level would not fit the balloon).
constexpr double kHighestImportedHz = 1e6;
constexpr double kLargestImportedDb = 500.0;

/// Why a curve cannot be imported (a frequency that is not a number, not above 0, above
/// 1 MHz or not rising; a level that is infinite or beyond +-500 dB; a phase that is not
/// a number where the level is one); empty when it can. A NaN level means "no value".
std::string ImportedCurveProblem(const ImportedCurve& curve);

/// Fills a zeroed `matrix` from `curves`; any curve ImportedCurveProblem refuses refuses
/// the whole import. The grid step is `angleStep` when given, else
/// 10° when every curve lies on the 10° grid and 5° otherwise; a curve off the grid is
/// left out with a note. The frequency axis is the one covering every curve's band.
/// Settings other than the step and the axis keep their defaults.
ImportSummary FillImportedBalloon(std::span<const ImportedCurve> curves, std::optional<GridStep> angleStep,
                                  BalloonMatrix& matrix);

}  // namespace balloon
