#pragma once
// The real sound card over PortAudio, which reaches ALSA and JACK on Linux (and WASAPI, ASIO
// and Core Audio elsewhere). Each direction is one stream on the device the operator chose:
// 2 channels of 32-bit integers, no clipping, no dithering.
//
// Threads: every SoundCard method runs on the UI thread. PortAudio's audio callbacks only
// copy frames between the device and the shared buffer and, at the buffer's end, raise a
// flag; they never allocate, lock or call the UI. A watcher thread of the card sees the
// flag and hands the completion to `postToUi`, which must run it on the UI thread (with Qt:
// QMetaObject::invokeMethod(qApp, work, Qt::QueuedConnection)). A completion that arrives
// after the device was stopped, reset or closed, or after the card is gone, is dropped.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <semaphore>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/SoundCard.h"

namespace balloon {

class PortAudioSoundCard : public SoundCard {
 public:
  using UiPoster = std::function<void(std::function<void()>)>;

  struct Options {
    /// The name the card asks for as a JACK client (JACK may add a suffix).
    std::string jackClientName = "balloon-station";
    /// Let ALSA and JACK print their start-up chatter on stderr (for debugging).
    bool backendMessages = false;
  };

  /// Starts PortAudio and takes the list of devices present now. UI thread.
  explicit PortAudioSoundCard(UiPoster postToUi);
  PortAudioSoundCard(UiPoster postToUi, Options options);
  ~PortAudioSoundCard() override;
  PortAudioSoundCard(const PortAudioSoundCard&) = delete;
  PortAudioSoundCard& operator=(const PortAudioSoundCard&) = delete;

  void SetListener(SoundCardListener* listener) override { listener_ = listener; }
  int DeviceCount(AudioDirection direction) const override;
  AudioResult GetCaps(AudioDirection direction, int device, AudioDeviceCaps& caps) override;
  AudioResult Open(AudioDirection direction, int device, const AudioFormat& format) override;
  AudioResult Prepare(AudioDirection direction, std::span<std::uint8_t> buffer) override;
  AudioResult AddBuffer(AudioDirection direction) override;
  AudioResult Start(AudioDirection direction) override;
  AudioResult Stop(AudioDirection direction) override;
  AudioResult Reset(AudioDirection direction) override;
  AudioResult Unprepare(AudioDirection direction) override;
  AudioResult Close(AudioDirection direction) override;
  std::string ErrorText(AudioDirection direction, AudioResult error) const override;

  /// Whether PortAudio started; when not, every device step fails with its reason.
  bool Ready() const { return ready_; }

  // What the audio callback shares with the card; public only for the callback's sake.
  struct Transfer {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;           // audio thread only while running
    std::uint64_t run = 0;              // which start this transfer belongs to
    std::atomic<std::uint64_t> done{0}; // the run whose buffer is complete
    std::counting_semaphore<>* wake = nullptr;
  };

 private:
  struct Direction {
    void* stream = nullptr;  // PaStream
    int sampleRate = 0;
    std::span<std::uint8_t> buffer;
    bool queued = false;
    bool active = false;       // started and not yet stopped or aborted
    bool running = false;      // started, and neither stopped, reset nor completed
    std::uint64_t run = 0;     // UI side: the current start
    Transfer transfer;
    std::string hostError;     // the host's words for the last unanticipated error
  };

  Direction& Of(AudioDirection d) { return directions_[d == AudioDirection::kInput ? 0 : 1]; }
  const Direction& Of(AudioDirection d) const {
    return directions_[d == AudioDirection::kInput ? 0 : 1];
  }
  AudioResult Fail(Direction& direction, int paError);
  AudioResult Halt(Direction& direction, bool abort);
  void Watch();
  void Deliver(AudioDirection direction, std::uint64_t run);

  UiPoster postToUi_;
  Options options_;
  bool ready_ = false;
  int initError_ = 0;
  std::array<std::vector<int>, 2> devices_;  // PortAudio device indexes, input then output
  std::array<Direction, 2> directions_;
  SoundCardListener* listener_ = nullptr;

  std::counting_semaphore<> wake_{0};
  std::atomic<bool> quit_{false};
  std::shared_ptr<PortAudioSoundCard*> alive_;
  std::thread watcher_;
};

}  // namespace balloon
