/*
 * Implements the two stimuli. The MLS one hands generation and recovery to the sequence generator
 * and recovery, at the order of the settings' length index. The sweep one checks the settings,
 * builds and caches the sweep with its deconvolution, writes the play signal, deconvolves the
 * records and places the responses where the MLS recovery would leave them. Prepare must succeed
 * before Generate and Recover do anything, and only Recover sets the flag that lets ComputeCurves
 * run.
 */
#include "engine/Stimulus.h"

#include <algorithm>
#include <new>

#include "base/SoundCard.h"
#include "base/TextNumber.h"
#include "dsp/MlsGenerator.h"
#include "mls/MlsDialogControls.h"

namespace balloon {

std::string MlsStimulus::Generate(const StimulusWork& work, const MlsSettings& settings) {
  return GenerateMls({work.tables, work.play, work.preEmphasis, work.fft}, settings,
                     MlsOrder(settings.mlsLengthIndex));
}

ImpulsePeaks MlsStimulus::Recover(const StimulusWork& work, const MlsSettings& settings) {
  return RecoverImpulseResponses(work.tables, work.recovery, work.refRecord, work.inRecord,
                                 MlsOrder(settings.mlsLengthIndex), settings.frontWindowText);
}

namespace {

// All six fields must match for the built sweep and deconvolution to be reused; any other change
// rebuilds both.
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
  // The general sweep checks come first, so the station's length limit is only reported for an
  // otherwise valid sweep.
  if (std::string problem = SweepSettingsProblem(s); !problem.empty()) return problem;
  if (s.lengthSamples > kStationMaxSweepSamples)
    return "The sweep of " + std::to_string(s.lengthSamples) +
           " samples does not fit the recording: at most " +
           std::to_string(kStationMaxSweepSamples) + " samples.";
  return {};
}

MlsSettings WithSweepLayout(const MlsSettings& settings) {
  MlsSettings s = settings;
  // Later stages read the sweep's responses as an MLS layout, so only the length index changes.
  s.mlsLengthIndex = kSweepPlacedLengthIndex;
  return s;
}

std::string SweepStimulus::Prepare(const MlsSettings& settings) {
  if (std::string problem = StationSweepProblem(settings); !problem.empty()) return problem;
  const ExpSweepSettings s = SweepSettingsOf(settings);
  if (sweep_ && deconvolution_ && SameSweep(sweep_->Settings(), s)) return {};
  // The old deconvolution is freed before the new one is built, and its recovery is dropped since
  // its curves belong to the old sweep.
  deconvolution_.reset();
  recovered_ = false;
  try {
    sweep_ = std::make_unique<ExpSweep>(s);
    deconvolution_ = std::make_unique<SweepDeconvolution>(*sweep_);
  } catch (const std::bad_alloc&) {
    // Both pointers end empty here, so Generate and Recover do nothing until a later Prepare
    // succeeds.
    sweep_.reset();
    return "Not enough memory for the sweep's deconvolution.";
  }
  return {};
}

std::string SweepStimulus::Generate(const StimulusWork& work, const MlsSettings& settings) {
  if (!sweep_) return {};
  // The span is capped at kPlayBytes / 4 elements, and the sweep starts half of kPlayLeadInSamples
  // in, the same offset kStationMaxSweepSamples allows for.
  sweep_->WritePlayFrames(work.play.first(std::min(work.play.size(), kPlayBytes / 4)), settings.volume,
                          kPlayLeadInSamples / 2);
  return sweep_->Describe();
}

ImpulsePeaks SweepStimulus::Recover(const StimulusWork& work, const MlsSettings& settings) {
  if (!deconvolution_) return {};
  const std::size_t frames = kStationRecordFrames;
  deconvolution_->Deconvolve(work.refRecord.first(std::min(work.refRecord.size(), frames)),
                             work.inRecord.first(std::min(work.inRecord.size(), frames)));
  // Set before the responses are placed, so ComputeCurves works from this recovery.
  recovered_ = true;
  return deconvolution_->PlaceInStores(work.refRecord, work.inRecord, work.recovery.inResponseCopy.span(),
                                       settings.frontWindowText);
}

void SweepStimulus::ComputeCurves(std::span<const float, kFrequencyPoints> axis, SweepCurves& curves) {
  if (deconvolution_ && recovered_) deconvolution_->ComputeCurves(axis, curves);
}

}  // namespace balloon
