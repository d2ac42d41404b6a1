#include "engine/Stimulus.h"

#include <new>

#include "base/SoundCard.h"
#include "base/TextNumber.h"
#include "dsp/MlsGenerator.h"
#include "mls/MlsDialogControls.h"

namespace balloon {

std::string MlsStimulus::Generate(MeasurementStores& stores, const MlsSettings& settings) {
  return GenerateMls({stores.mls, stores.recording.play.span(), stores.preEmphasis, stores.fft},
                     settings, MlsOrder(settings.mlsLengthIndex));
}

ImpulsePeaks MlsStimulus::Recover(MeasurementStores& stores, const MlsSettings& settings) {
  return RecoverImpulseResponses(stores.mls, stores.recovery, stores.recording.ref.span(),
                                 stores.recording.in.span(), MlsOrder(settings.mlsLengthIndex),
                                 settings.frontWindowText);
}

namespace {

bool SameSweep(const ExpSweepSettings& a, const ExpSweepSettings& b) {
  return a.startHz == b.startHz && a.stopHz == b.stopHz && a.sampleRate == b.sampleRate &&
         a.lengthSamples == b.lengthSamples && a.fadeInSamples == b.fadeInSamples &&
         a.fadeOutSamples == b.fadeOutSamples;
}

}  // namespace

ExpSweepSettings SweepSettingsOf(const MlsSettings& settings) {
  ExpSweepSettings s;
  s.startHz = LeadingNumber(settings.sweepStartText);
  s.stopHz = LeadingNumber(settings.sweepStopText);
  s.sampleRate = SampleRate(settings.rateIndex);
  s.lengthSamples = LeadingInt(settings.sweepLengthText);
  s.fadeInSamples = LeadingInt(settings.sweepFadeInText);
  s.fadeOutSamples = LeadingInt(settings.sweepFadeOutText);
  return s;
}

std::string StationSweepProblem(const MlsSettings& settings) {
  const ExpSweepSettings s = SweepSettingsOf(settings);
  if (std::string problem = SweepSettingsProblem(s); !problem.empty()) return problem;
  if (s.lengthSamples > kStationMaxSweepSamples)
    return "The sweep of " + std::to_string(s.lengthSamples) +
           " samples does not fit the recording: at most " +
           std::to_string(kStationMaxSweepSamples) + " samples.";
  return {};
}

MlsSettings WithSweepLayout(const MlsSettings& settings) {
  MlsSettings s = settings;
  s.mlsLengthIndex = kSweepPlacedLengthIndex;
  return s;
}

std::string SweepStimulus::Prepare(const MlsSettings& settings) {
  if (std::string problem = StationSweepProblem(settings); !problem.empty()) return problem;
  const ExpSweepSettings s = SweepSettingsOf(settings);
  if (sweep_ && deconvolution_ && SameSweep(sweep_->Settings(), s)) return {};
  deconvolution_.reset();
  recovered_ = false;
  try {
    sweep_ = std::make_unique<ExpSweep>(s);
    deconvolution_ = std::make_unique<SweepDeconvolution>(*sweep_);
  } catch (const std::bad_alloc&) {
    sweep_.reset();
    return "Not enough memory for the sweep's deconvolution.";
  }
  return {};
}

std::string SweepStimulus::Generate(MeasurementStores& stores, const MlsSettings& settings) {
  if (!sweep_) return {};
  sweep_->WritePlayFrames(std::span(stores.recording.play.data(), kPlayBytes / 4), settings.volume,
                          kPlayLeadInSamples / 2);
  return sweep_->Describe();
}

ImpulsePeaks SweepStimulus::Recover(MeasurementStores& stores, const MlsSettings& settings) {
  if (!deconvolution_) return {};
  deconvolution_->Deconvolve(std::span<const float>(stores.recording.ref.data(), kStationRecordFrames),
                             std::span<const float>(stores.recording.in.data(), kStationRecordFrames));
  recovered_ = true;
  return deconvolution_->PlaceInStores(stores.recording.ref.span(), stores.recording.in.span(),
                                       stores.recovery.inResponseCopy.span(),
                                       settings.frontWindowText);
}

void SweepStimulus::ComputeCurves(std::span<const float, kFrequencyPoints> axis, SweepCurves& curves) {
  if (deconvolution_ && recovered_) deconvolution_->ComputeCurves(axis, curves);
}

}  // namespace balloon
