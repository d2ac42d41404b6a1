#pragma once
// A measured balloon as a sound field: per frequency, the outgoing spherical waves that best
// give the measured complex pressures at the grid's points (docs/directivity.md). The points
// lie on the sphere the microphone swept about the turntables' axis; the expansion's origin
// is chosen near the loudspeaker's acoustic centre, where the field needs the lowest order.
// From the expansion the balloon can be read at any distance and in any direction: as if
// measured farther away, or on a finer grid.
//
// The matrix holds complex values, so no phase factor enters here: a value's angle is its
// true phase whatever factor its curve was stored with.

#include <optional>
#include <string>
#include <vector>

#include "analysis/MeasuredBalloon.h"
#include "field/SphericalWaves.h"
#include "model/BalloonMatrix.h"

namespace balloon {

struct FieldSettings {
  double measuredDistanceM = 2.0;  // from the turntables' axis to the microphone
  double speedOfSoundMps = 343.0;
  /// The expansion's origin; none: the acoustic centre found from the data, refined so the
  /// fit needs the lowest order.
  std::optional<Vec3> origin;
  /// The radius about the origin that holds the sources: the order at wave number k starts
  /// at ceil(k·r) + 3, and rises to what the grid holds when that does not fit.
  double sourceRadiusM = 0.12;
  /// The highest order; 0: what the grid holds (17 on a 10° grid, 35 on a 5° grid).
  int maxOrder = 0;
  /// A fit whose relative residual lies above this is outside the band the grid holds.
  double heldResidual = 0.1;
};

/// The order a grid's points can hold: 17 for 10°, 35 for 5°.
int GridOrder(int stepDeg);

struct FrequencyField {
  double hz = 0;
  WaveCoefficients coefficients;
  double residual = 0;
  bool held = true;  // the residual lies within the settings' limit
};

struct BalloonFieldExpansion {
  Vec3 origin;                   // m, station coordinates
  double measuredDistanceM = 2;
  double speedOfSoundMps = 343;
  int stepDeg = 10;              // the grid it was fitted on
  int gridOrder = 17;
  int bandBegin = 0;             // axis index of fields[0]
  std::vector<FrequencyField> fields;  // axis points bandBegin, bandBegin + 1, ...

  /// The frequency of the first field not held after which none is held again, or 0 when
  /// every field is held: the top band the grid cannot hold.
  double UnheldAboveHz() const;
  /// "held everywhere" or "not held: 7.9 kHz .. 20 kHz (12 of 380 frequencies; residual up
  /// to 0.43)", for the operator.
  std::string UnheldBandText() const;
};

/// The balloon's grid points as field points: every measured direction once, `distanceM`
/// from the turntables' axis, with the solid angle it stands for.
struct GridPoints {
  std::vector<Vec3> points;
  std::vector<double> weights;
  std::vector<GridDirection> directions;
};
GridPoints MeasuredGridPoints(const MeasuredBalloon& balloon, double distanceM);

/// Where the sound comes from, from how the group delay changes with direction over
/// 300 Hz .. 5 kHz (m, station coordinates). The common delay, and so the timing
/// reference, drops out. Empty when the balloon holds too few directions or too narrow a
/// band there, or when the fit lands outside the inner half of the measurement sphere.
std::optional<Vec3> EstimateAcousticCentre(const MeasuredBalloon& balloon, const FieldSettings& settings);

/// Refers every phase of `out` (the matrix `balloon` reads, not mirrored) to `origin`
/// instead of the turntables' axis: each value of the band is turned by the path from
/// `origin` to the microphone minus the settings' measuring distance, so a point source
/// at `origin` reads the same phase in every direction. Levels are left as they are.
void ReferPhaseToOrigin(const MeasuredBalloon& balloon, Vec3 origin, const FieldSettings& settings,
                        BalloonMatrix& out);

/// Fits every frequency of the balloon's band. Throws std::invalid_argument when the
/// balloon holds too few measured directions for any fit.
BalloonFieldExpansion ExpandBalloon(const MeasuredBalloon& balloon, const FieldSettings& settings);

/// Writes the field as a balloon measured `distanceM` from the turntables' axis on the grid
/// of `stepDeg` (5 or 10) into `out` (its values; the trailer is the caller's). Frequencies
/// the grid does not hold are left unmeasured (zero), never extrapolated. The phase keeps
/// the measurement's timing reference moved on by the air between the two distances,
/// (distanceM − measured) / c, so it stays as readable as the measured one.
void WriteFieldBalloon(const BalloonFieldExpansion& field, double distanceM, int stepDeg,
                       BalloonMatrix& out);

/// Writes the field far away, referred back to the measurement distance: the pressure at
/// 1 km times 1 km / measured, its phase on the measurement's timing reference (what
/// CTA-2034 means by far-field data). Frequencies not held are left unmeasured.
void WriteFarFieldBalloon(const BalloonFieldExpansion& field, int stepDeg, BalloonMatrix& out);

}  // namespace balloon
