#pragma once
// The parts of the station's stores each measurement stage reads and writes. The engine,
// and the tools that measure with a whole set of stores, hand every stage only its parts.

#include "engine/Stimulus.h"
#include "mls/AudioRun.h"
#include "mls/ImpulseImport.h"
#include "mls/SplCurve.h"
#include "model/Stores.h"

namespace balloon {

inline AudioBuffers AudioBuffersOf(MeasurementStores& stores) {
  return {stores.recording.play.span(), stores.recording.capture.span()};
}

inline ImportTarget ImportTargetOf(MeasurementStores& stores) {
  return {stores.mls, stores.recording.play.span(), stores.recording.ref.span(),
          stores.recording.in.span()};
}

inline StimulusWork StimulusWorkOf(MeasurementStores& stores) {
  return {stores.mls,        stores.preEmphasis,          stores.fft,
          stores.recovery,   stores.recording.play.span(), stores.recording.ref.span(),
          stores.recording.in.span()};
}

inline SplWork SplWorkOf(MeasurementStores& stores) {
  return {stores.recording.ref.span(),
          stores.recording.in.span(),
          stores.recovery.inResponseCopy.span(),
          stores.windows,
          stores.fft,
          stores.spectrum,
          std::span<const LevelPhase, kFrequencyPoints>(stores.calibrationCurve.data(), kFrequencyPoints),
          stores.curves.Slot(kWindowSlot).values.first<kFrequencyPoints>()};
}

}  // namespace balloon
