#pragma once
// What the automated sequence tells whoever shows its progress to the operator: a run
// begun, a stop reached and its measurement started, the move on to the next stop, the end
// of the run, Stop, and the stops of the order preview. The sequence draws nothing itself;
// every event has an empty default.

#include <optional>

namespace balloon {

class SequenceEvents {
 public:
  virtual ~SequenceEvents() = default;
  /// A run began at H = 0, V = 90: nothing of it is measured yet.
  virtual void RunBegun() {}
  /// The loudspeaker stands at the stop (H, V) in degrees, about to be measured.
  virtual void StopReached(int /*horizontal*/, int /*vertical*/) {}
  /// The measurement at (H, V) was asked of the engine.
  virtual void Measuring(int /*horizontal*/, int /*vertical*/) {}
  /// The stop is left for (H, V) (after the last stop: H = 0, V = 0).
  virtual void MovedOn(int /*horizontal*/, int /*vertical*/) {}
  /// The last stop is done.
  virtual void RunFinished() {}
  /// A running sequence was stopped; where the turntables stand, in whole degrees, each
  /// nullopt when a cut-short move left it unknown.
  virtual void RunStopped(std::optional<int> /*horizontal*/, std::optional<int> /*vertical*/) {}
  /// "Test Balloon" began.
  virtual void PreviewBegun() {}
  /// The preview reached grid row `n` (n/2 at the top) and column `h`.
  virtual void PreviewStopShown(int /*n*/, int /*h*/) {}
};

}  // namespace balloon
