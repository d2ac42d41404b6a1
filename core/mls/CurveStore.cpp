/*
 * Stores a computed SPL curve and its phase in rotating display slots, and as complex values in
 * the balloon matrix. The settings' nextSplSlot and nextPhaseSlot cursors are the shared state:
 * StoreCurveSlots writes at the cursors and advances them, ClearSplCurves resets them to 0.
 * StoreResponseCurve finds the grid point of the sequence's angles, writes the matrix only when
 * GridIndexInMatrix accepts it, and then always fills the slots. StoreDistortionSlots fills the
 * separate H2, H3 and THD slots in level and percent form.
 */
#include "mls/CurveStore.h"

#include <cmath>

#include "mls/SplCurve.h"

namespace balloon {

namespace {

constexpr int kLevelSlots = 10;
// The distortion curves' pens: the level curves solid, the percent curves dotted.
constexpr CurveColour kSolidPen{0, 0, 0, 1, 1};
constexpr CurveColour kDottedPen{0, 0, 0, 1, 2};
constexpr int kPhaseSlotBase = 10;

// A cursor of -1 or 12 is taken as 0, so a corrupted setting can never index past the ten slots.
int Cursor(int value) { return value >= 0 && value < kLevelSlots ? value : 0; }

}  // namespace

void StoreCurveSlots(MeasurementStores& stores, MlsSettings& settings) {
  const int levelIndex = Cursor(settings.nextSplSlot);
  const int phaseIndex = Cursor(settings.nextPhaseSlot);
  CurveSlot& level = stores.curves.Slot(levelIndex);
  CurveSlot& phase = stores.curves.Slot(kPhaseSlotBase + phaseIndex);
  const auto& curve = stores.spectrum.responseCurve;
  for (int k = 0; k < kFrequencyPoints; ++k) {
    // Slots hold level minus 90: a 96 dB point is stored as 6.
    level.values[k] = curve[k].level - 90.0f;
    phase.values[k] = curve[k].phase;
  }
  // The phase curve takes the next colour, so a level curve and its phase differ.
  level.Show(kCurveColourTable[levelIndex], kCurveColourTable[0]);
  // A phase cursor of 9 takes colour (9 + 1) % 10 = 0.
  phase.Show(kCurveColourTable[(phaseIndex + 1) % kLevelSlots], kCurveColourTable[1]);
  // Cursor 9 wraps to 0, so the eleventh curve overwrites slot 0.
  settings.nextSplSlot = (levelIndex + 1) % kLevelSlots;
  settings.nextPhaseSlot = (phaseIndex + 1) % kLevelSlots;
}

bool GridIndexInMatrix(GridIndex grid) {
  // The last row and the last column are excluded.
  return grid.v >= 0 && grid.v < kGridRows - 1 && grid.h >= 0 && grid.h < kGridColumns - 1;
}

void StoreMatrixPoint(BalloonMatrix& matrix, GridIndex grid, std::span<const LevelPhase> curve) {
  for (int k = 0; k < kFrequencyPoints; ++k) {
    // 110 dB gives 10^((110 - 90) * 0.05) = 10; 90 dB gives 1. A phase of 90 degrees puts all of
    // it in the imaginary part.
    const double amplitude = std::pow(10.0, (double{curve[k].level} - 90.0) * 0.05);
    const double angle = curve[k].phase / kDegreesPerRadian;
    matrix.SetValue(grid.v, grid.h, k,
                    {static_cast<float>(amplitude * std::cos(angle)),
                     static_cast<float>(amplitude * std::sin(angle))});
  }
}

StoredPlace StoreResponseCurve(MeasurementStores& stores, MlsSettings& settings,
                               const MeasurementSequenceState& sequence, GridStep angleStep) {
  StoredPlace place;
  place.grid = Grid(angleStep).IndexOf(sequence.vertical, sequence.horizontal);
  place.inMatrix = GridIndexInMatrix(place.grid);
  if (place.inMatrix)
    StoreMatrixPoint(stores.matrix, place.grid,
                     std::span<const LevelPhase>(stores.spectrum.responseCurve.data(), kFrequencyPoints));
  // The slots are filled even for a point outside the matrix.
  StoreCurveSlots(stores, settings);
  return place;
}

void ClearSplCurves(MeasurementStores& stores, MlsSettings& settings) {
  settings.nextSplSlot = 0;
  settings.nextPhaseSlot = 0;
  for (int i = 0; i < 2 * kLevelSlots; ++i) stores.curves.Slot(i).Clear();
  for (int i = 0; i < kDistortionSlotCount; ++i) stores.curves.DistortionSlot(i).Clear();
}

const std::array<CurveColour, 3> kDistortionColours = {{
    {228, 128, 0, 1, 1},  // H2: orange
    {128, 0, 196, 1, 1},  // H3: violet
    {0, 0, 0, 1, 1},      // THD: black
}};

void StoreDistortionSlots(MeasurementStores& stores, std::span<const LevelPhase> response,
                          const SweepCurves& curves) {
  // q 0, 1 and 2 are H2, H3 and THD. THD comes from curves.thd, the harmonics from
  // curves.harmonic[q].
  for (int q = 0; q < 3; ++q) {
    CurveSlot& db = stores.curves.DistortionSlot(kH2DbSlot + q);
    CurveSlot& percent = stores.curves.DistortionSlot(kH2PercentSlot + q);
    for (int k = 0; k < kFrequencyPoints; ++k) {
      const auto j = static_cast<std::size_t>(k);
      const float ratio = q == 2 ? curves.thd[j] : curves.harmonic[static_cast<std::size_t>(q)][j];
      // The harmonic's level is the response level minus 90, offset by the ratio in dB.
      db.values[j] = response[j].level - 90.0f + RatioDb(ratio);
      percent.values[j] = RatioPercent(ratio);
    }
    const CurveColour& colour = kDistortionColours[static_cast<std::size_t>(q)];
    db.Show(colour, kSolidPen);
    percent.Show(colour, kDottedPen);
  }
}

}  // namespace balloon
