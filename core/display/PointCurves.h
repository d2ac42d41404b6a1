#pragma once
// Copies the frequency response of one grid point into the measurement dialog's curve
// slots, so that the operator can compare up to ten points (or measurements) on its plot.

#include <functional>

#include "model/Settings.h"
#include "model/Stores.h"

namespace balloon {

/// Turns the matrix curve of `point` into a level curve (slot NextSplSlot) and a phase
/// curve (slot 10 + NextPhaseSlot), colours them, advances both cursors (9 wraps to 0),
/// then calls `redrawDialog` when it is set (the dialog is open). A cursor outside 0..9
/// counts as 0. UI thread; no allocation.
void SendPointCurvesToDialog(MeasurementStores& stores, GridPoint point, MlsSettings& mls,
                             const std::function<void()>& redrawDialog = {});

}  // namespace balloon
