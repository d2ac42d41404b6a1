#include "engine/Stimulus.h"

#include "dsp/MlsGenerator.h"
#include "mls/MlsDialogControls.h"

namespace balloon {

std::string MlsStimulus::Generate(MeasurementStores& stores, const MlsSettings& settings) {
  return GenerateMls(stores, settings, MlsOrder(settings.mlsLengthIndex));
}

ImpulsePeaks MlsStimulus::Recover(MeasurementStores& stores, const MlsSettings& settings) {
  return RecoverImpulseResponses(stores, MlsOrder(settings.mlsLengthIndex),
                                 settings.frontWindowText);
}

}  // namespace balloon
