/*
 * Runs one measurement at a time. Begin checks the rate and the stimulus, clears the work stores,
 * captures the settings and place, fills the play buffer and starts the card under a watchdog. The
 * card's recording completion leads to CompleteRun, which converts or imports the recording and
 * recovers the responses. When the run publishes, ComputeWith then computes the SPL curve and
 * tells every listener of the point. Each end after the run is captured clears running_ before
 * EndRun, and the watchdog, a device error and AbandonMeasurement release the devices first.
 */
#include "engine/MeasurementEngine.h"

#include <algorithm>

#include "base/Canvas.h"
#include "dsp/AnalysisWindows.h"
#include "engine/StageParts.h"
#include "mls/CurveStore.h"
#include "mls/ImpulseImport.h"
#include "mls/MlsDialogControls.h"
#include "mls/SplCurve.h"

namespace balloon {

namespace {

constexpr std::size_t kSpectrumCleared = 268'000;
constexpr std::size_t kWorkCleared = 536'000;
constexpr std::size_t kPlaySamplesCleared = 536'000;  // 2,144,000 bytes
// A converted sample of 200 shows as 1.0 in the time slots.
constexpr float kResponseScale = 0.005f;
constexpr const char* kNoSoundCardMessage = "No sound card is available";

// Copies as many leading samples as the slot holds, so the record must be at least that long.
void FillTimeSlot(CurveSlot& slot, const StoreArray<float>& record, const CurveColour& look) {
  for (std::size_t i = 0; i < slot.values.size(); ++i) slot.values[i] = record[i] * kResponseScale;
  slot.Show(look);
}

}  // namespace

// card_ starts null, so a non-null card always gets past SetSoundCard's equality check.
MeasurementEngine::MeasurementEngine(EngineParts parts, SoundCard* card) : parts_(parts) {
  SetSoundCard(card);
}

MeasurementEngine::~MeasurementEngine() {
  parts_.timers.Stop(kEngineWatchdogTimer);
  if (audio_) audio_->ReleaseAll();
  if (card_) card_->SetListener(nullptr);
}

// Setting the same card again does nothing. Otherwise the old card's devices and listener are let
// go first, then the AudioRun is rebuilt over the new card. A null card leaves it empty, which
// Begin reports as no sound card.
void MeasurementEngine::SetSoundCard(SoundCard* card) {
  if (card == card_) return;
  if (audio_) audio_->ReleaseAll();
  if (card_) card_->SetListener(nullptr);
  card_ = card;
  audio_.reset();
  if (card_) {
    audio_ = std::make_unique<AudioRun>(*card_, parts_.messages, AudioBuffersOf(parts_.stores),
                                        parts_.settings);
    card_->SetListener(this);
  }
}

void MeasurementEngine::SetStimulus(Stimulus* stimulus) { override_ = stimulus; }

// Null and duplicate listeners are ignored, so each is told once per event.
void MeasurementEngine::AddListener(MeasurementListener* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void MeasurementEngine::RemoveListener(MeasurementListener* listener) {
  std::erase(listeners_, listener);
}

template <typename F>
void MeasurementEngine::Tell(F&& call) {
  // A listener may remove itself (a dialog closing) while it is told.
  const std::vector<MeasurementListener*> listeners = listeners_;
  // The check against the live list skips a listener removed by an earlier call in the same round;
  // one added during the round hears from the next event on.
  for (MeasurementListener* l : listeners)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) call(*l);
}

int MeasurementEngine::RecordingMs() const {
  const int rate = SampleRate(parts_.settings.rateIndex);
  // The whole record buffer's length at the current rate, truncated to whole ms; at 96 kHz it is
  // half the 48 kHz figure, since the buffer size is fixed.
  return static_cast<int>((kRecordBytes / kAudioFrameBytes) * 1000 / static_cast<std::size_t>(rate));
}

MeasurementRunner::Start MeasurementEngine::Begin(const MeasurementPlace& place, bool publish) {
  if (running_ || RunInProgress()) {
    // A second start would rewrite the play buffer while the devices still use it.
    parts_.messages.Show(kEngineRunInProgressMessage, kMlsCaption, MessageIcon::kInformation);
    return Start::kRefused;
  }
  const MlsSettings& settings = parts_.settings;
  const int rate = SampleRate(settings.rateIndex);
  if (rate != 48'000 && rate != 96'000) {
    parts_.messages.Show(kEngineRateRefusedMessage, kMlsCaption, MessageIcon::kInformation);
    return Start::kRefused;
  }
  // A stored recording ("Saved IR") is always an MLS recording, whatever the stimulus.
  const bool sweep = !override_ && settings.stimulus == kSweepStimulus && !settings.savedIrOn;
  if (sweep) {
    // Prepare returns a message when the sweep can't be set up with these settings; the run is
    // then refused before any store is touched.
    if (const std::string problem = sweep_.Prepare(settings); !problem.empty()) {
      parts_.messages.Show(problem, kMlsCaption, MessageIcon::kWarning);
      return Start::kRefused;
    }
  }
  MeasurementStores& stores = parts_.stores;
  // Only the leading parts of these stores are cleared; the play buffer's count is in samples, not
  // bytes.
  std::fill_n(stores.spectrum.re.begin(), kSpectrumCleared, 0.0f);
  std::fill_n(stores.spectrum.im.begin(), kSpectrumCleared, 0.0f);
  for (StoreArray<float>* work : {&stores.recovery.hadamard, &stores.recovery.response})
    std::fill_n(work->begin(), kWorkCleared, 0.0f);
  std::fill_n(stores.recording.play.begin(), kPlaySamplesCleared, 0);
  std::fill_n(stores.spectrum.refLevelCurve.begin(), kFrequencyPoints, LevelPhase{});
  std::fill_n(stores.spectrum.inLevelCurve.begin(), kFrequencyPoints, LevelPhase{});
  parts_.results.refCorrection.fill(0.0f);
  // The windows are computed again only when their settings changed since the last run.
  UpdateAnalysisWindows(sweep ? WithSweepLayout(settings) : settings, stores.windows);
  // A sweep run comes first, then the override, then the built-in MLS; an override already keeps
  // sweep false.
  stimulus_ = sweep ? &sweep_ : override_ ? override_ : &mls_;
  sweepRun_ = sweep;
  if (!sweep) sweep_.Forget();

  // What this run measures with and where: a result that arrives late is still stored
  // at its own point, computed with its own settings.
  snapshot_ = settings;
  place_ = place;
  publish_ = publish;
  running_ = true;
  // The capture copy is allocated at the first run and reused by every later one.
  if (captureCopy_.empty()) captureCopy_.assign(kCaptureCopyBytes, 0);

  // With a stored recording nothing is played and no watchdog starts; the run completes here at
  // once.
  if (settings.savedIrOn) {
    CompleteRun();
    return Start::kStarted;
  }
  if (!audio_) {
    // running_ is cleared before EndRun, so a listener that starts another run from OnRunEnded is
    // not refused.
    running_ = false;
    parts_.messages.Show(kNoSoundCardMessage, kMlsCaption, MessageIcon::kWarning);
    EndRun(RunEnd::kFailed);
    return Start::kFailed;
  }
  // The stimulus is generated with the snapshot, and listeners get its caption before playback
  // begins.
  const std::string caption = stimulus_->Generate(StimulusWorkOf(stores), snapshot_);
  Tell([&](MeasurementListener& l) { l.OnRunStarted(caption); });
  if (!audio_->StartPlayAndRecord(rate)) {
    running_ = false;
    EndRun(RunEnd::kFailed);
    return Start::kFailed;
  }
  // With a 10,000 ms buffer the watchdog fires after 15,000 ms unless the recording completes
  // first.
  parts_.timers.Start(kEngineWatchdogTimer, RecordingMs() + kEngineWatchdogMarginMs);
  return Start::kStarted;
}

void MeasurementEngine::AbandonMeasurement() {
  // Without an active run this does nothing; after it, a late recording completion finds running_
  // false and is dropped.
  if (!running_ && !RunInProgress()) return;
  parts_.timers.Stop(kEngineWatchdogTimer);
  if (audio_) audio_->ReleaseAll();
  running_ = false;
  EndRun(RunEnd::kAbandoned);
}

// Returns true for its own timer even when the run had already ended, so the caller knows the
// timer was handled.
bool MeasurementEngine::OnTimer(int timerId) {
  if (timerId != kEngineWatchdogTimer) return false;
  parts_.timers.Stop(kEngineWatchdogTimer);
  if (!running_) return true;
  // The card never reported the end of the recording: give its devices back so the next
  // run can open them, and say so.
  if (audio_) audio_->ReleaseAll();
  running_ = false;
  parts_.messages.Show(kStalledRecordingMessage, kMlsCaption, MessageIcon::kWarning);
  EndRun(RunEnd::kStalled);
  return true;
}

void MeasurementEngine::OnDeviceError(AudioDirection direction, const std::string& reason) {
  (void)direction;
  if (!running_) return;  // a run given up or finished meanwhile: nothing to tell
  parts_.timers.Stop(kEngineWatchdogTimer);
  if (audio_) audio_->ReleaseAll();
  running_ = false;
  parts_.messages.Show(std::string(kDeviceLostMessage) + "\n" + reason + "\n\n" + kDeviceLostAdvice,
                       kMlsCaption, MessageIcon::kWarning);
  EndRun(RunEnd::kStalled);
}

void MeasurementEngine::OnPlaybackDone() {
  if (audio_) audio_->OnPlaybackDone();
}

void MeasurementEngine::OnRecordingDone(std::size_t bytesRecorded) {
  if (!audio_) return;
  // The copy goes through AudioRun before the running_ check, so a completion of a run given up
  // meanwhile is still taken in, just not used.
  if (captureCopy_.empty()) captureCopy_.assign(kCaptureCopyBytes, 0);
  const bool ok = audio_->OnRecordingDone(bytesRecorded, captureCopy_);
  if (!running_) return;  // a completion of a run given up meanwhile
  parts_.timers.Stop(kEngineWatchdogTimer);
  if (ok) {
    CompleteRun();
  } else {
    running_ = false;
    EndRun(RunEnd::kFailed);
  }
}

void MeasurementEngine::CompleteRun() {
  MeasurementStores& stores = parts_.stores;
  MeasurementResults& results = parts_.results;
  // The current setting, not the snapshot, decides between import and conversion.
  if (parts_.settings.savedIrOn) {  // as it is set at this moment
    // The import rebuilds the play buffer: a playback still running must let go of it.
    if (audio_ && audio_->RunInProgress()) audio_->ReleaseAll();
    const ImportResult imported = ImportImpulseFile(parts_.files, parts_.messages, ImportTargetOf(stores),
                                                    parts_.settings, captureCopy_);
    if (imported.status != ImportStatus::kImported) {
      // Some import failures also make the last run's peaks void.
      if (ImportClearsPeaks(imported.status)) results.peaks = {};
      running_ = false;
      EndRun(RunEnd::kFailed);
      return;
    }
    // The recording brings its own rate and length.
    snapshot_.rateIndex = parts_.settings.rateIndex;
    snapshot_.mlsLengthIndex = parts_.settings.mlsLengthIndex;
    // An imported recording is always recovered as MLS, so the sweep state is reset even if Begin
    // chose the sweep.
    stimulus_ = override_ ? override_ : &mls_;
    sweepRun_ = false;
    sweep_.Forget();
    Tell([](MeasurementListener& l) { l.OnRecordingImported(); });
    results.levels = imported.levels;
  } else {
    results.levels =
        ConvertRecording(captureCopy_, stores.recording.ref.span(), stores.recording.in.span(), snapshot_);
    // A point made from a silent input would be stored as a balloon of noise.
    const char* silent = results.levels.ref < kSilentPeak  ? kSilentRefMessage
                         : results.levels.in < kSilentPeak ? kSilentInMessage
                                                           : nullptr;
    // Only a publishing run stops at silence; listeners still get the levels before the warning,
    // and nothing is recovered.
    if (publish_ && silent) {
      running_ = false;
      Tell([&](MeasurementListener& l) { l.OnResponsesRecovered(results.levels); });
      parts_.messages.Show(silent, kMlsCaption, MessageIcon::kWarning);
      EndRun(RunEnd::kFailed);
      return;
    }
  }

  // Recovery uses the snapshot, so settings changed during the run don't affect it.
  results.peaks = stimulus_->Recover(StimulusWorkOf(stores), snapshot_);
  // The time slots show the converted recordings; the window slot shows the first 750 values of
  // the In window.
  FillTimeSlot(stores.curves.Slot(kRefSlot), stores.recording.ref, {0, 0, 164, 1, 1});
  FillTimeSlot(stores.curves.Slot(kInSlot), stores.recording.in, {164, 0, 0, 1, 1});
  stores.curves.Slot(kWindowSlot).ShowValues(stores.windows.in.span().first(kFrequencyPoints));
  running_ = false;
  Tell([&](MeasurementListener& l) { l.OnResponsesRecovered(results.levels); });
  if (!publish_) {
    EndRun(RunEnd::kRecovered);
    return;
  }
  // A curve that refuses to compute ends the run as kFailed after its message.
  EndRun(ComputeWith(snapshot_, place_) ? RunEnd::kStored : RunEnd::kFailed);
}

bool MeasurementEngine::ComputeAndPublish(const MeasurementPlace& place) {
  // Uses the settings as they are now, so "IR -> SPL" reflects anything the operator changed since
  // the run.
  return ComputeWith(parts_.settings, place);
}

bool MeasurementEngine::ComputeWith(const MlsSettings& settings, const MeasurementPlace& place) {
  MeasurementResults& results = parts_.results;
  MeasurementStores& stores = parts_.stores;
  // A refusal's message box appears with the arrow cursor.
  class ArrowForMessages : public OperatorMessages {
   public:
    ArrowForMessages(OperatorMessages& inner, MeasurementEngine& engine)
        : inner_(inner), engine_(engine) {}
    MessageAnswer Show(std::string_view text, std::string_view caption, MessageIcon icon,
                       MessageButtons buttons) override {
      // Clearing busy before the box shows the arrow while the operator reads; the later
      // Busy(false) then does nothing.
      engine_.Busy(false);
      return inner_.Show(text, caption, icon, buttons);
    }
    void Beep(BeepKind kind) override { inner_.Beep(kind); }

   private:
    OperatorMessages& inner_;
    MeasurementEngine& engine_;
  } messages(parts_.messages, *this);
  Busy(true);
  // The sweep layout applies only when the last run was a sweep and its responses were recovered.
  const bool sweep = sweepRun_ && sweep_.Recovered();
  const MlsSettings stageSettings = sweep ? WithSweepLayout(settings) : settings;
  // A point that goes into the balloon takes the balloon's one timing reference, so the
  // phase differences between its directions stay; its first point sets it.
  const bool balloonPoint = place.BottomPole() || (place.known && GridIndexInMatrix(place.Grid()));
  // Points outside the balloon get no timing; balloon points get the stored reference, which is
  // empty until the first balloon point.
  std::optional<double> timing;
  if (balloonPoint) timing = stores.balloonTiming.ms;
  const SplOutcome outcome = ComputeSplCurve(
      {SplWorkOf(stores), parts_.axis, stageSettings, messages, results.refCorrection, results.peaks, timing});
  if (outcome.windowWritten) stores.curves.Slot(kWindowSlot).look.shown = true;
  if (!outcome.computed) {
    Busy(false);
    return false;
  }
  results.timingMs = outcome.timingMs;
  results.arrivalMs = outcome.arrivalMs;
  // Only the first balloon point sets the reference; later ones keep it.
  if (balloonPoint && !stores.balloonTiming.ms) stores.balloonTiming.ms = outcome.timingMs;
  StoreCurveSlots(stores, parts_.settings);
  std::fill_n(stores.spectrum.re.begin(), kWorkCleared, 0.0f);
  std::fill_n(stores.spectrum.im.begin(), kWorkCleared, 0.0f);
  const std::span<const LevelPhase> curve(stores.spectrum.responseCurve.data(), kFrequencyPoints);
  if (sweep) {
    // The distortion curves land in curves_, on the same axis as the SPL curve, and stay until the
    // next sweep point overwrites them.
    sweep_.ComputeCurves(parts_.axis.Values(), curves_);
    StoreDistortionSlots(stores, curve, curves_);
  }
  Busy(false);
  // The point refers to the stores and curves_ rather than holding copies, so a listener must take
  // what it keeps during the call.
  const MeasuredPoint point{place, settings, curve, sweep ? &curves_ : nullptr};
  Tell([&](MeasurementListener& l) { l.OnPointMeasured(point); });
  return true;
}

void MeasurementEngine::EndRun(RunEnd end) {
  Tell([&](MeasurementListener& l) { l.OnRunEnded(end); });
}

void MeasurementEngine::Busy(bool on) {
  // Listeners are told only when the busy state actually changes.
  if (on == busy_) return;
  busy_ = on;
  Tell([&](MeasurementListener& l) { l.OnBusy(on); });
}

}  // namespace balloon
