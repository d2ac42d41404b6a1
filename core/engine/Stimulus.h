#pragma once
// The test signal of a measurement and the way back from its recording to impulse
// responses. The engine measures with one stimulus at a time: the maximum-length sequence
// is the built-in one; the exponential sweep is the other, chosen in the dialog's settings.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "dsp/ExpSweep.h"
#include "dsp/ImpulseRecovery.h"
#include "dsp/MlsGenerator.h"
#include "dsp/SweepDeconvolution.h"
#include "model/Settings.h"
#include "model/Workspaces.h"

namespace balloon {

/// The arrays a stimulus writes its play signal into and recovers the responses in.
struct StimulusWork {
  MlsTables& tables;             // the sequence tables the MLS recovery needs
  PreEmphasisWork& preEmphasis;  // the MLS generator's pre-emphasis
  FftTables& fft;
  RecoveryWork& recovery;        // the MLS recovery's work, and the In response's copy
  std::span<std::int32_t> play;  // PlayBuffer: interleaved stereo frames
  std::span<float> refRecord;    // the converted records, the aligned responses after
  std::span<float> inRecord;
};

class Stimulus {
 public:
  virtual ~Stimulus() = default;
  /// Writes the play signal for the settings into PlayBuffer (and whatever tables the
  /// recovery needs); returns the text for the measurement window's caption. UI thread.
  virtual std::string Generate(const StimulusWork& work, const MlsSettings& settings) = 0;
  /// Turns the converted RefRecord and InRecord into aligned impulse responses in place
  /// (and InResponseCopy); returns where both peaks were found (0: none). UI thread.
  virtual ImpulsePeaks Recover(const StimulusWork& work, const MlsSettings& settings) = 0;
};

/// The maximum-length sequence of the settings' length (order = index + 13).
class MlsStimulus : public Stimulus {
 public:
  std::string Generate(const StimulusWork& work, const MlsSettings& settings) override;
  ImpulsePeaks Recover(const StimulusWork& work, const MlsSettings& settings) override;
};

/// Frames of the station's converted recording (263,499 of the 263,500 recorded).
constexpr int kStationRecordFrames = 263'499;
/// The longest sweep the recording holds after the play buffer's lead-in, with the room
/// the deconvolution needs behind it.
constexpr int kStationMaxSweepSamples =
    kStationRecordFrames - kPlayLeadInSamples / 2 - kSweepMinTailSamples;

/// The dialog's sweep at the settings' sampling rate: start and stop in Hz, length and
/// fades in samples, each read by its leading number.
ExpSweepSettings SweepSettingsOf(const MlsSettings& settings);
/// Why the settings' sweep cannot be measured on the station, for the operator; empty
/// when it can. A stop above half the rate is refused with the rate in the text.
std::string StationSweepProblem(const MlsSettings& settings);
/// The settings the stages after a sweep's recovery work with: its responses are laid out
/// like those of an MLS of order 18, so the length index is kSweepPlacedLengthIndex.
MlsSettings WithSweepLayout(const MlsSettings& settings);

/// The exponential sweep: played from the play buffer's lead-in on both channels at the
/// volume, deconvolved from the recording into the linear responses (laid out in the
/// records as the MLS recovery leaves them) and the harmonics' responses.
class SweepStimulus : public Stimulus {
 public:
  /// Builds the sweep and its deconvolution (about 10 MB) for the settings, unless the
  /// ones built last are for the same sweep. Returns why it cannot (the settings' problem,
  /// or memory); empty when ready. UI thread.
  std::string Prepare(const MlsSettings& settings);
  /// Needs Prepare first.
  std::string Generate(const StimulusWork& work, const MlsSettings& settings) override;
  ImpulsePeaks Recover(const StimulusWork& work, const MlsSettings& settings) override;

  /// Whether the last recovery left responses to compute distortion curves from.
  bool Recovered() const { return recovered_; }
  /// The level and distortion curves of the last recovery on `axis`. Allocates nothing.
  void ComputeCurves(std::span<const float, kFrequencyPoints> axis, SweepCurves& curves);
  /// Forgets the last recovery (a measurement of another stimulus came after it).
  void Forget() { recovered_ = false; }

 private:
  std::unique_ptr<ExpSweep> sweep_;
  std::unique_ptr<SweepDeconvolution> deconvolution_;
  bool recovered_ = false;
};

}  // namespace balloon
