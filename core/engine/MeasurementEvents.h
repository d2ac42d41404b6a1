#pragma once
// What the engine tells whoever listens: a run started, its responses are recovered, a
// point was measured (with the place and the settings captured when the run started), a
// run ended. Listeners are called on the UI thread, in the order they were added.

#include <span>
#include <string>

#include "dsp/SweepDeconvolution.h"
#include "engine/MeasurementPlace.h"
#include "mls/AudioRecording.h"
#include "model/Settings.h"
#include "model/Stores.h"

namespace balloon {

/// One measured point as it is published.
struct MeasuredPoint {
  MeasurementPlace place;             // where the run was started
  const MlsSettings& settings;        // what it measured with
  std::span<const LevelPhase> curve;  // 750 records {SPL dB, phase degrees}
  /// A sweep's harmonics at the same 750 frequencies; null for any other stimulus.
  const SweepCurves* distortion = nullptr;
};

/// How a run ended.
enum class RunEnd {
  kStored,     // a point was measured and published
  kRecovered,  // the responses are ready; no curve was asked for
  kFailed,     // a device step, the stored recording or the curve failed (told)
  kStalled,    // the sound card did not finish in time (told; devices released)
  kAbandoned,  // the run was given up by its caller; no completion follows
};

class MeasurementListener {
 public:
  virtual ~MeasurementListener() = default;
  /// Playback and recording started; `caption` describes the stimulus.
  virtual void OnRunStarted(const std::string& caption) { (void)caption; }
  /// The stored recording of a "Saved IR" run was read: its rate and length are the settings'.
  virtual void OnRecordingImported() {}
  /// Both impulse responses are recovered (the level peaks of the conversion).
  virtual void OnResponsesRecovered(const LevelPeaks& levels) { (void)levels; }
  /// The curve of a point was computed and put into the curve slots.
  virtual void OnPointMeasured(const MeasuredPoint& point) { (void)point; }
  /// The run is over.
  virtual void OnRunEnded(RunEnd end) { (void)end; }
  /// The frequency response is being computed (wait cursor).
  virtual void OnBusy(bool busy) { (void)busy; }
};

/// The narrow side of the engine that the automated sequence and the command-line tool use.
class MeasurementRunner {
 public:
  virtual ~MeasurementRunner() = default;
  enum class Start { kStarted, kRefused, kFailed };
  /// Starts a run whose point is computed and published at `place`. kRefused: not
  /// started for a setting (told); kFailed: a device step failed (told, released).
  virtual Start StartMeasurement(const MeasurementPlace& place) = 0;
  /// Gives up the run in progress: devices released, no completion follows.
  virtual void AbandonMeasurement() = 0;
  /// How long the recording of the current settings lasts, in milliseconds.
  virtual int RecordingMs() const = 0;
  /// How much the next runs record: the whole capture buffer (the default, 263,500 frames
  /// at every order), or only what the MLS order needs (a lead-in, then one period); the
  /// fast sequence asks for the second.
  enum class Recording { kWholeBuffer, kOrderOnly };
  virtual void SetRecording(Recording recording) { (void)recording; }
  virtual void AddListener(MeasurementListener* listener) = 0;
  virtual void RemoveListener(MeasurementListener* listener) = 0;
};

}  // namespace balloon
