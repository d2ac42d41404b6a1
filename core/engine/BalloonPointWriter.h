#pragma once
// Writes each published point into the balloon matrix at the place its run captured, and
// keeps count of points not yet saved. The row straight below the loudspeaker (V = -90) is
// one physical point: its measurement fills that row at every column of the grid step.

#include <functional>

#include "engine/MeasurementEvents.h"
#include "model/BalloonMatrix.h"
#include "model/Grid.h"

namespace balloon {

class BalloonPointWriter : public MeasurementListener {
 public:
  explicit BalloonPointWriter(BalloonMatrix& matrix) : matrix_(matrix) {}

  void OnPointMeasured(const MeasuredPoint& point) override;

  /// Points written since the balloon was last saved, loaded or started afresh.
  int UnsavedPoints() const { return unsaved_; }
  /// The matrix was changed another way (a repair, a run into it) or made clean (saved, loaded).
  void MarkModified() { Set(unsaved_ + 1); }
  void MarkSaved() { Set(0); }

  /// Called after a point was written: its grid place (v, h) and whether it was written.
  std::function<void(const MeasuredPoint&, GridIndex grid, bool written)> onWritten;
  /// Called when the unsaved state changes (clean <-> modified).
  std::function<void(bool modified)> onModifiedChanged;

 private:
  void Set(int unsaved);

  BalloonMatrix& matrix_;
  int unsaved_ = 0;
};

}  // namespace balloon
