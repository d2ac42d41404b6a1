#pragma once
// One measurement's playback and recording: opens both devices in the order that makes the
// recording start before playback, and releases each device when it reports completion.
// Every failing step is shown to the operator ("MLS Control", warning icon) and ends the
// operation; whatever the run had already opened is released, so the next run can open the
// devices again. UI thread only.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/OperatorMessages.h"
#include "base/SoundCard.h"
#include "model/Settings.h"

namespace balloon {

constexpr const char* kMlsCaption = "MLS Control";
/// The measurement dialog's own copy of each finished recording.
constexpr std::size_t kCaptureCopyBytes = 3'162'000;
/// The frames of a whole recording (CaptureBuffer's 2,108,000 bytes).
constexpr std::size_t kRecordFrames = kRecordBytes / kAudioFrameBytes;
/// The lead-in recorded before the period an order needs: longer than the play buffer's
/// 25 silent frames, the devices' delay, the acoustic delay and the response's decay.
constexpr int kOrderLeadInMs = 350;

/// The frames a recording at `order` and `rate` needs for the recovery to see exactly what
/// it sees in a whole one: the recovery reads the first period after the In peak, so a
/// lead-in (kOrderLeadInMs, at most one period) and one period; never more than a whole
/// recording. Order 13 at 48 kHz: 16,382 frames; order 16: 82,335; order 18: 263,500.
std::size_t OrderRecordFrames(int order, int rate);

/// The buffers the sound card plays from and records into: PlayBuffer (interleaved stereo
/// frames, at least kPlayBytes) and CaptureBuffer (at least kRecordBytes).
struct AudioBuffers {
  std::span<std::int32_t> play;
  std::span<std::uint8_t> capture;
};

class AudioRun {
 public:
  /// Every reference, and the buffers, must outlive the run.
  AudioRun(SoundCard& card, OperatorMessages& messages, AudioBuffers buffers,
           const MlsSettings& settings);
  AudioRun(const AudioRun&) = delete;
  AudioRun& operator=(const AudioRun&) = delete;

  /// Opens, prepares and starts both devices over PlayBuffer and CaptureBuffer at `rate`,
  /// recording `recordFrames` frames (at most kRecordFrames). A shorter recording plays as
  /// many frames as it records (what it would play later, it could not hear); a whole one
  /// plays all of PlayBuffer's 268,000. False when a step failed (reported, and everything
  /// opened released) or a run is still in progress (reported, nothing touched).
  bool StartPlayAndRecord(int rate, std::size_t recordFrames = kRecordFrames);

  /// Playback has finished: resets, unprepares and closes the output device. A completion
  /// that arrives with no output device open is ignored.
  void OnPlaybackDone();

  /// Recording has finished: copies `bytesRecorded` bytes of CaptureBuffer into
  /// `captureCopy` (never more than either holds) and releases the input device. True when
  /// the recording may be processed; false when a step failed or no recording was running.
  bool OnRecordingDone(std::size_t bytesRecorded, std::span<std::uint8_t> captureCopy);

  /// Whether either device is still open from the last start.
  bool RunInProgress() const { return output_ != Stage::kClosed || input_ != Stage::kClosed; }

  /// Releases both devices without a word (the dialog is closing).
  void ReleaseAll();

 private:
  enum class Stage { kClosed, kOpen, kPrepared, kRunning };

  bool Step(AudioDirection direction, AudioResult result, const char* suffix = "");
  bool Release(AudioDirection direction, bool report);
  Stage& StageOf(AudioDirection direction) {
    return direction == AudioDirection::kInput ? input_ : output_;
  }

  SoundCard& card_;
  OperatorMessages& messages_;
  AudioBuffers buffers_;
  const MlsSettings& settings_;
  Stage output_ = Stage::kClosed;
  Stage input_ = Stage::kClosed;
};

}  // namespace balloon
