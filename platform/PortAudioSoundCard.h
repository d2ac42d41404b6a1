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
//
// A device that breaks off is reported too: while a device runs, the watcher asks the UI
// thread a few times a second to look at its stream (and PortAudio's stream-finished
// callback and, on JACK, the server's shutdown notice wake it at once). A stream that is no
// longer active before its buffer is complete, or whose JACK server went away, is halted
// and reported to the listener's OnDeviceError instead of a completion.
//
// On JACK the card keeps a stream open after Close and takes it up again at the next Open
// of the same device and rate, so its ports keep their names (in_0/in_1, out_0/out_1) and
// the connections made to them from run to run.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <semaphore>
#include <span>
#include <string>
#include <thread>
#include <utility>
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
    /// On JACK, connect the card's ports to the chosen device's ports at each start. When
    /// off, the ports are left as the operator patched them (PortAudio's own connections
    /// are undone, and the operator's survive a stop).
    bool jackConnect = true;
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
  /// The full names of the card's JACK ports that exist now ("client:in_0", …), sorted;
  /// empty without JACK. UI thread.
  std::vector<std::string> JackPortNames() const;

  // What the audio callback shares with the card; public only for the callback's sake.
  struct Transfer {
    std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;           // audio thread only while running
    std::uint64_t run = 0;              // which start this transfer belongs to
    std::atomic<std::uint64_t> done{0}; // the run whose buffer is complete
    std::atomic<std::uint64_t> armed{0};// the run the watcher looks after (0: none)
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
    bool jack = false;         // the stream is on JACK
    int device = -1;           // PortAudio's index of the open device
    void* parked = nullptr;    // a closed JACK stream kept for the next Open
    int parkedDevice = -1;
    int parkedRate = 0;
  };

  Direction& Of(AudioDirection d) { return directions_[d == AudioDirection::kInput ? 0 : 1]; }
  const Direction& Of(AudioDirection d) const {
    return directions_[d == AudioDirection::kInput ? 0 : 1];
  }
  AudioResult Fail(Direction& direction, int paError);
  AudioResult Halt(Direction& direction, bool abort);
  void Watch();
  void Deliver(AudioDirection direction, std::uint64_t run);
  void Check(AudioDirection direction, std::uint64_t run);
  void OpenJackMonitor();
  using Patch = std::vector<std::pair<std::string, std::string>>;
  Patch JackConnections() const;
  void Reconnect(const Patch& keep) const;

  UiPoster postToUi_;
  Options options_;
  bool ready_ = false;
  int initError_ = 0;
  std::array<std::vector<int>, 2> devices_;  // PortAudio device indexes, input then output
  std::array<Direction, 2> directions_;
  SoundCardListener* listener_ = nullptr;

  void* jack_ = nullptr;             // the card's own JACK client, for notices and patching
  std::string jackClient_;          // PortAudio's JACK client name
  std::atomic<bool> jackDown_{false};
  std::counting_semaphore<> wake_{0};
  std::atomic<bool> quit_{false};
  std::shared_ptr<PortAudioSoundCard*> alive_;
  std::thread watcher_;
};

}  // namespace balloon
