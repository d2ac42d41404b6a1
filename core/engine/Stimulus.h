#pragma once
// The test signal of a measurement and the way back from its recording to impulse
// responses. The engine measures with one stimulus at a time; the maximum-length sequence
// is the built-in one, and another signal (a sweep) plugs in by implementing this.

#include <string>

#include "dsp/ImpulseRecovery.h"
#include "model/Settings.h"
#include "model/Stores.h"

namespace balloon {

class Stimulus {
 public:
  virtual ~Stimulus() = default;
  /// Writes the play signal for the settings into PlayBuffer (and whatever tables the
  /// recovery needs); returns the text for the measurement window's caption. UI thread.
  virtual std::string Generate(MeasurementStores& stores, const MlsSettings& settings) = 0;
  /// Turns the converted RefRecord and InRecord into aligned impulse responses in place
  /// (and InResponseCopy); returns where both peaks were found (0: none). UI thread.
  virtual ImpulsePeaks Recover(MeasurementStores& stores, const MlsSettings& settings) = 0;
};

/// The maximum-length sequence of the settings' length (order = index + 13).
class MlsStimulus : public Stimulus {
 public:
  std::string Generate(MeasurementStores& stores, const MlsSettings& settings) override;
  ImpulsePeaks Recover(MeasurementStores& stores, const MlsSettings& settings) override;
};

}  // namespace balloon
