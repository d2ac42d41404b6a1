#pragma once
// The measurement engine: one object that owns a measurement from its start to its stored
// result - the stimulus, playback and recording through the sound card, conversion,
// recovery, windows and the SPL curve. When a run starts it captures the settings it
// measures with and the place it measures at; when it finishes it publishes the point
// (place, settings, curve) to its listeners, and the balloon matrix is written from that
// event. The measurement dialog is its view and controller; the automated sequence and
// balloon-cli use it directly. It lives as long as the station, not as long as a dialog.
//
// A run the sound card never finishes is noticed: a watchdog (the recording's length plus
// a margin) tells the operator, releases the devices and ends the run; a card that reports
// a broken device does the same at once. UI thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/FileChooser.h"
#include "base/OperatorMessages.h"
#include "base/SoundCard.h"
#include "base/StationNumbers.h"
#include "base/Timers.h"
#include "engine/MeasurementEvents.h"
#include "engine/Stimulus.h"
#include "mls/AudioRun.h"
#include "mls/MeasurementResults.h"
#include "model/FrequencyAxis.h"
#include "model/Settings.h"
#include "model/Stores.h"

namespace balloon {

constexpr int kEngineWatchdogTimer = timer::kEngineWatchdog;
/// Time the sound card may take beyond the recording's own length.
constexpr int kEngineWatchdogMarginMs = 5000;
constexpr const char* kStalledRecordingMessage =
    "The sound card did not finish the recording in time.\n\n"
    "The audio devices were released; check the sound card (is it still connected, is its "
    "sound server running?) and measure again.";
/// The first line of the message when the card reports that a device broke off a run; the
/// card's own reason follows, then kDeviceLostAdvice.
constexpr const char* kDeviceLostMessage = "The sound card stopped during the measurement:";
constexpr const char* kDeviceLostAdvice =
    "The audio devices were released; check the sound card (is it still connected, is its "
    "sound server running?) and measure again.";
constexpr const char* kEngineRateRefusedMessage = "Allowed Sampling Rates Are 48kHz and 96kHz";
constexpr const char* kEngineRunInProgressMessage =
    "A measurement is still running. Wait until it has finished.";

/// A recording whose peak stays below this (converted units: sample / 42000; 80 dB below
/// full scale) holds nothing but the noise floor.
constexpr float kSilentPeak = 5.0f;
constexpr const char* kSilentRefMessage =
    "The Ref input (left) heard nothing but noise: nothing was stored.\n\n"
    "Check the loop-back from the amplifier output to the left input, and the volume.";
constexpr const char* kSilentInMessage =
    "The In input (right) heard nothing but noise: nothing was stored.\n\n"
    "Check the microphone, its supply and cable, and the right input.";

/// Everything the engine reads and writes. Every reference must outlive the engine.
struct EngineParts {
  OperatorMessages& messages;
  FileChooser& files;
  Timers& timers;
  MeasurementStores& stores;
  FrequencyAxis& axis;
  MlsSettings& settings;
  MeasurementResults& results;
};

class MeasurementEngine : public MeasurementRunner, public SoundCardListener {
 public:
  /// `card` may be null (set later); the engine becomes its listener.
  explicit MeasurementEngine(EngineParts parts, SoundCard* card = nullptr);
  /// Releases any device a run still holds; stops listening.
  ~MeasurementEngine() override;
  MeasurementEngine(const MeasurementEngine&) = delete;
  MeasurementEngine& operator=(const MeasurementEngine&) = delete;

  /// The sound card runs use (null: none); the engine becomes its listener.
  void SetSoundCard(SoundCard* card);
  SoundCard* Card() const { return card_; }
  /// A stimulus every run uses in place of the settings' choice; nullptr: the settings
  /// choose (MlsSettings::stimulus: the maximum-length sequence or the sweep). Must
  /// outlive its use.
  void SetStimulus(Stimulus* stimulus);
  /// Whether the last recovered responses came from a sweep (their distortion curves are
  /// computed with every curve of them).
  bool LastRunWasSweep() const { return sweepRun_; }
  /// The distortion curves of the last sweep point published.
  const SweepCurves& LastSweepCurves() const { return curves_; }

  /// Starts a run at `place`. With `publish` the curve is computed, stored in the curve
  /// slots and published at completion; without, the run ends with its responses.
  Start Begin(const MeasurementPlace& place, bool publish);
  /// "IR -> SPL": the curve of the last responses with the current settings, published at
  /// `place`. False when the computation refused (told).
  bool ComputeAndPublish(const MeasurementPlace& place);

  /// Whether a run holds the devices or waits for its stored recording.
  bool RunInProgress() const { return audio_ && audio_->RunInProgress(); }
  /// The engine's own timer (the watchdog); false for any other timer.
  bool OnTimer(int timerId);

  // MeasurementRunner
  Start StartMeasurement(const MeasurementPlace& place) override { return Begin(place, true); }
  void AbandonMeasurement() override;
  int RecordingMs() const override;
  void SetRecording(Recording recording) override { recording_ = recording; }
  void AddListener(MeasurementListener* listener) override;
  void RemoveListener(MeasurementListener* listener) override;

  /// The sound card's completions (the engine is the card's listener). UI thread.
  void OnPlaybackDone() override;
  void OnRecordingDone(std::size_t bytesRecorded) override;
  void OnDeviceError(AudioDirection direction, const std::string& reason) override;

 private:
  void CompleteRun();
  /// The frames the next run records with `settings`.
  std::size_t RecordFrames(const MlsSettings& settings) const;
  bool ComputeWith(const MlsSettings& settings, const MeasurementPlace& place);
  void EndRun(RunEnd end);
  void Busy(bool on);
  template <typename F>
  void Tell(F&& call);

  EngineParts parts_;
  SoundCard* card_ = nullptr;
  std::unique_ptr<AudioRun> audio_;
  MlsStimulus mls_;
  SweepStimulus sweep_;
  Stimulus* override_ = nullptr;
  Stimulus* stimulus_ = &mls_;  // the stimulus of the run in progress or the last one
  bool sweepRun_ = false;       // that stimulus is the sweep
  SweepCurves curves_;
  std::vector<std::uint8_t> captureCopy_;
  std::size_t recordedBytes_ = 0;  // of the last recording, in captureCopy_
  Recording recording_ = Recording::kWholeBuffer;
  std::vector<MeasurementListener*> listeners_;
  MlsSettings snapshot_;     // the settings of the run in progress
  MeasurementPlace place_;   // where it measures
  bool publish_ = false;
  bool running_ = false;     // between Begin and the run's end
  bool busy_ = false;
};

}  // namespace balloon
