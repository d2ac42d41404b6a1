#pragma once
// Where a computed SPL curve goes: the next pair of level and phase curve slots, in the
// colours of the curve colour table, and the balloon matrix at the grid point of the
// sequence's current angles. Ten curves rotate through the slots; the eleventh replaces the
// first.

#include <span>

#include "dsp/SweepDeconvolution.h"
#include "model/BalloonMatrix.h"
#include "model/Grid.h"
#include "model/Settings.h"
#include "model/Stores.h"

namespace balloon {

struct StoredPlace {
  GridIndex grid;       // the grid point of the angles
  bool inMatrix = false;  // false: outside the rows and columns a measurement may write
};

/// Stores the first 750 records of ResponseCurve ({SPL dB, phase degrees}): level slot
/// NextSplSlot gets SPL - 90, phase slot 10 + NextPhaseSlot the phase, both shown and
/// coloured; the matrix at the grid point of (V, H) for the step gets 10^((SPL - 90)/20) at
/// phase / 57.288 radians, when 0 <= v < 36 and 0 <= h < 73. Both cursors advance (9 wraps
/// to 0; a cursor outside 0..9 counts as 0). UI thread; no allocation.
StoredPlace StoreResponseCurve(MeasurementStores& stores, MlsSettings& settings,
                               const MeasurementSequenceState& sequence, GridStep angleStep);

/// The level and phase slots only: the first 750 records of ResponseCurve into slots
/// NextSplSlot and 10 + NextPhaseSlot, shown and coloured; both cursors advance.
void StoreCurveSlots(MeasurementStores& stores, MlsSettings& settings);

/// Whether a grid point lies in the rows and columns a measurement writes (v < 36, h < 73).
bool GridIndexInMatrix(GridIndex grid);

/// Writes a curve ({SPL dB, phase degrees}) at a grid point as 10^((SPL - 90)/20) at
/// phase / 57.288 radians. No allocation.
void StoreMatrixPoint(BalloonMatrix& matrix, GridIndex grid, std::span<const LevelPhase> curve);

/// Resets both cursors to 0 and clears the values and shown flags of slots 0..19 and of
/// the distortion slots.
void ClearSplCurves(MeasurementStores& stores, MlsSettings& settings);

/// The colours of the distortion curves: H2, H3, THD (the percent curves dotted).
extern const std::array<CurveColour, 3> kDistortionColours;

/// Fills the six distortion slots from a sweep's curves and its SPL curve ({SPL dB, phase},
/// 750 records): the harmonics and the THD as SPL - 90 + their ratio in dB, and in percent
/// of the fundamental; NaN where not measured. All six shown. No allocation.
void StoreDistortionSlots(MeasurementStores& stores, std::span<const LevelPhase> response,
                          const SweepCurves& curves);

}  // namespace balloon
