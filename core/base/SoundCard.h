#pragma once
// The sound card as a measurement sees it: one stereo output device that plays one buffer
// and one stereo input device that records into one, each chosen by its number among the
// devices of its direction. A run drives each device through the same steps: open, prepare
// its buffer, queue it (recording only), start; after completion stop (recording only),
// reset, unprepare, close.
//
// Threads: every method is called on the UI thread and returns without waiting for the
// audio. The card may move samples on threads of its own, but it reports completion to its
// listener on the UI thread only, never from inside one of its own methods. Stop and Reset
// cancel a completion that has not been reported yet.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace balloon {

enum class AudioDirection { kInput, kOutput };

/// The outcome of one step: kAudioOk, or a code that ErrorText turns into words.
using AudioResult = int;
constexpr AudioResult kAudioOk = 0;

/// Refusals a card makes itself, the same for every card (its ErrorText words them for
/// its own devices); a sound system's own error codes are negative.
enum : AudioResult {
  kAudioNoSuchDevice = 1,
  kAudioAlreadyOpen,
  kAudioNotOpen,
  kAudioUnsupportedFormat,
  kAudioNoBuffer,
  kAudioStillRunning,
  kAudioNotSupported,
  kAudioNotQueued,
};

// Both directions use the same format: interleaved stereo, each sample a signed 32-bit
// container whose upper 24 bits carry the value.
struct AudioFormat {
  int sampleRate = 48'000;
  int channels = 2;
  int containerBits = 32;
  int validBits = 24;
};

struct AudioDeviceCaps {
  std::string productName;
  int channels = 0;
};

constexpr std::size_t kAudioFrameBytes = 8;         // two 32-bit samples
constexpr std::size_t kPlayBytes = 2'144'000;       // 268,000 frames
constexpr std::size_t kRecordBytes = 2'108'000;     // 263,500 frames

class SoundCardListener {
 public:
  virtual ~SoundCardListener() = default;
  /// The whole play buffer has been played. UI thread.
  virtual void OnPlaybackDone() = 0;
  /// The record buffer is complete; its first `bytesRecorded` bytes hold the recording. UI thread.
  virtual void OnRecordingDone(std::size_t bytesRecorded) = 0;
  /// A started device stopped or failed before its buffer was complete (its stream broke,
  /// its sound server went away); `reason` says what happened in the card's words. No
  /// completion follows for that start. UI thread.
  virtual void OnDeviceError(AudioDirection direction, const std::string& reason) {
    (void)direction;
    (void)reason;
  }
};

class SoundCard {
 public:
  virtual ~SoundCard() = default;

  /// Where completions go (nullptr: nowhere). UI thread.
  virtual void SetListener(SoundCardListener* listener) = 0;
  /// How many devices the direction has; numbers run from 0 to count - 1. UI thread.
  virtual int DeviceCount(AudioDirection direction) const = 0;
  /// The product name and channel count of one device. UI thread; may allocate.
  virtual AudioResult GetCaps(AudioDirection direction, int device, AudioDeviceCaps& caps) = 0;
  /// Opens the device of that direction for the format. UI thread.
  virtual AudioResult Open(AudioDirection direction, int device, const AudioFormat& format) = 0;
  /// Hands the device its buffer: the samples to play, or the room to record into. The
  /// buffer must stay alive and untouched by the UI until Unprepare. UI thread.
  virtual AudioResult Prepare(AudioDirection direction, std::span<std::uint8_t> buffer) = 0;
  /// Queues the prepared buffer for recording (input only). UI thread.
  virtual AudioResult AddBuffer(AudioDirection direction) = 0;
  /// Starts recording into the queued buffer, or playing the prepared buffer. UI thread.
  virtual AudioResult Start(AudioDirection direction) = 0;
  /// Stops recording (input only). UI thread.
  virtual AudioResult Stop(AudioDirection direction) = 0;
  /// Abandons whatever the device is doing and returns it to the opened state. UI thread.
  virtual AudioResult Reset(AudioDirection direction) = 0;
  /// Takes the buffer back from the device. UI thread.
  virtual AudioResult Unprepare(AudioDirection direction) = 0;
  /// Closes the device. UI thread.
  virtual AudioResult Close(AudioDirection direction) = 0;
  /// The words for an error code of the direction. UI thread; may allocate.
  virtual std::string ErrorText(AudioDirection direction, AudioResult error) const = 0;
};

}  // namespace balloon
