/*
 * Implements the sound card on PortAudio, with one stream per direction, each moving one
 * caller-prepared buffer of two-channel 32-bit frames. The audio callbacks copy between the stream
 * and that direction's Transfer and mark the end of the buffer with its run number. A watcher
 * thread, woken by the callbacks, the stream-finished callback, JACK shutdown, or else every 250
 * ms, posts Deliver or Check to the UI thread through postToUi_. Those posts reach the card only
 * while alive_ lives. A caller goes Open, Prepare, AddBuffer (input only), Start, and later Stop
 * or Reset, Unprepare and Close. For JACK devices, closed streams are parked for reuse, and the
 * operator's port connections are saved and restored around each start and stop unless jackConnect
 * is set.
 */
#include "platform/PortAudioSoundCard.h"

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#if __has_include(<pa_jack.h>)
#include <pa_jack.h>
// Defined only when PortAudio's JACK extension header is available.
#define BALLOON_PA_JACK 1
#endif
#if defined(BALLOON_HAVE_ALSA)
#include <alsa/asoundlib.h>
#endif
#if defined(BALLOON_HAVE_JACK)
#include <jack/jack.h>
#endif
#if defined(BALLOON_PA_JACK) && defined(BALLOON_HAVE_JACK)
// The monitor needs both PortAudio's JACK client name and libjack itself.
#define BALLOON_JACK_MONITOR 1
#endif

namespace balloon {
namespace {

#if defined(BALLOON_HAVE_ALSA)
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
#endif
#if defined(BALLOON_HAVE_JACK)
void QuietJack(const char*) {}
#endif

using Transfer = PortAudioSoundCard::Transfer;

// At the end of the buffer: tell the watcher, once, and let the stream finish.
int Finish(Transfer& t) {
  // Comparing with run makes the notice go out once per run, even if the callback is entered again
  // after returning paComplete. The release store lets the watcher's acquire load see the bytes
  // the callback copied.
  if (t.done.load(std::memory_order_relaxed) != t.run) {
    t.done.store(t.run, std::memory_order_release);
    t.wake->release();
  }
  return paComplete;
}

int RecordCallback(const void* input, void*, unsigned long frames,
                   const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  // Never copies past the end of the buffer; frames beyond it are dropped.
  const std::size_t bytes = std::min<std::size_t>(frames * kAudioFrameBytes, t.size - t.position);
  // Without input data, silence is recorded so the position still advances and the run ends on
  // time.
  if (input) {
    std::memcpy(t.data + t.position, input, bytes);
  } else {
    std::memset(t.data + t.position, 0, bytes);
  }
  t.position += bytes;
  return t.position < t.size ? paContinue : Finish(t);
}

int PlayCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                 PaStreamCallbackFlags, void* user) {
  Transfer& t = *static_cast<Transfer*>(user);
  auto* out = static_cast<std::uint8_t*>(output);
  const std::size_t wanted = frames * kAudioFrameBytes;
  // In the last callback, the part of the output past the buffer's end is filled with silence.
  const std::size_t bytes = std::min(wanted, t.size - t.position);
  std::memcpy(out, t.data + t.position, bytes);
  std::memset(out + bytes, 0, wanted - bytes);
  t.position += bytes;
  return t.position < t.size ? paContinue : Finish(t);
}

// A stream became inactive (completed, stopped, or broken off by its host): let the
// watcher look now rather than at its next round.
void StreamFinished(void* user) { static_cast<Transfer*>(user)->wake->release(); }

bool IsInput(AudioDirection d) { return d == AudioDirection::kInput; }

// How often a running device is looked at when nothing wakes the watcher earlier.
constexpr auto kCheckInterval = std::chrono::milliseconds(250);

constexpr const char* kJackGoneText = "The JACK server has stopped.";

}  // namespace

PortAudioSoundCard::PortAudioSoundCard(UiPoster postToUi)
    : PortAudioSoundCard(std::move(postToUi), Options{}) {}

PortAudioSoundCard::PortAudioSoundCard(UiPoster postToUi, Options options)
    : postToUi_(std::move(postToUi)),
      options_(std::move(options)),
      alive_(std::make_shared<PortAudioSoundCard*>(this)) {
  if (!options_.backendMessages) {
    // ALSA lists every plug-in it cannot open, and JACK every server it cannot reach.
#if defined(BALLOON_HAVE_ALSA)
    snd_lib_error_set_handler(&QuietAlsa);
#endif
#if defined(BALLOON_HAVE_JACK)
    jack_set_error_function(&QuietJack);
    jack_set_info_function(&QuietJack);
#endif
  }
#if !defined(_WIN32)
  // Looking for a JACK server must never start one.
  ::setenv("JACK_NO_START_SERVER", "1", 0);
#endif
#if defined(BALLOON_PA_JACK)
  // The client name is set before Pa_Initialize, which is where PortAudio opens its JACK client.
  PaJack_SetClientName(options_.jackClientName.c_str());
#endif
  initError_ = Pa_Initialize();
  // If initialisation fails, the device lists stay empty and Open and GetCaps return initError_.
  ready_ = initError_ == paNoError;
#if defined(BALLOON_PA_JACK)
  if (ready_) {
    const char* name = nullptr;
    // PortAudio's JACK client lives as long as PortAudio; the name is its, not ours to free.
    if (PaJack_GetClientName(&name) == paNoError && name) jackClient_ = name;
  }
#endif
  if (ready_) {
    // devices_[0] lists inputs and devices_[1] outputs. The card's device numbers are positions in
    // these lists, not PortAudio indices, and a duplex device appears in both.
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      if (!info) continue;
      if (info->maxInputChannels > 0) devices_[0].push_back(i);
      if (info->maxOutputChannels > 0) devices_[1].push_back(i);
    }
  }
  // Both directions' transfers share the one wake semaphore.
  for (Direction& d : directions_) d.transfer.wake = &wake_;
  // The thread is started last, so it sees every member already set.
  watcher_ = std::thread([this] { Watch(); });
}

PortAudioSoundCard::~PortAudioSoundCard() {
  // quit_ is set before the wake, so the woken thread returns at once. It is joined before alive_
  // is reset, so no new posts can follow.
  quit_.store(true);
  wake_.release();
  watcher_.join();
  alive_.reset();  // completions still queued for the UI now find nobody
  const bool jackGone = jackDown_.load();
  for (Direction& d : directions_) {
    Halt(d, true);
    if (jackGone && d.jack) continue;  // closing would wait for the dead server for good
    if (d.stream) Pa_CloseStream(d.stream);
    if (d.parked) Pa_CloseStream(d.parked);
  }
  // Terminating closes what is still open, which waits the same way.
  if (ready_ && !jackGone) Pa_Terminate();
#if defined(BALLOON_JACK_MONITOR)
  if (jack_) jack_client_close(static_cast<jack_client_t*>(jack_));
#endif
}

void PortAudioSoundCard::Watch() {
  // Run numbers start at 1 (Start pre-increments), so 0 means nothing completed.
  std::array<std::uint64_t, 2> posted{};  // the last completion handed on, per direction
  for (;;) {
    (void)wake_.try_acquire_for(kCheckInterval);
    if (quit_.load()) return;
    for (AudioDirection direction : {AudioDirection::kInput, AudioDirection::kOutput}) {
      const Transfer& t = Of(direction).transfer;
      std::uint64_t& last = posted[IsInput(direction) ? 0 : 1];
      const std::uint64_t run = t.done.load(std::memory_order_acquire);
      // Each new completion is posted once. The check for that direction is skipped in the same
      // round.
      if (run != 0 && run != last) {
        last = run;
        postToUi_([alive = std::weak_ptr<PortAudioSoundCard*>(alive_), direction, run] {
          if (const auto card = alive.lock()) (*card)->Deliver(direction, run);
        });
        continue;
      }
      // armed is nonzero from Start until Halt clears it. While a run is armed and not done, a
      // Check is posted every round, so a stream that dies without finishing its buffer is still
      // noticed.
      const std::uint64_t armed = t.armed.load(std::memory_order_acquire);
      if (armed == 0 || armed == run) continue;
      postToUi_([alive = std::weak_ptr<PortAudioSoundCard*>(alive_), direction, armed] {
        if (const auto card = alive.lock()) (*card)->Check(direction, armed);
      });
    }
  }
}

void PortAudioSoundCard::Check(AudioDirection direction, std::uint64_t run) {
  Direction& d = Of(direction);
  // A stale Check, for a run that was stopped or restarted since, does nothing.
  if (!d.running || d.run != run || !d.stream) return;
  std::string reason;
  if (jackDown_.load() && d.jack) {
    reason = kJackGoneText;
  } else {
    // Inactive first, then done: the callback marks the buffer done before it ends the stream.
    const PaError active = Pa_IsStreamActive(d.stream);
    // Pa_IsStreamActive gives 1 while active, 0 when inactive, and a negative PortAudio error
    // otherwise.
    if (active == 1) return;
    if (d.transfer.done.load(std::memory_order_acquire) == run) return;  // completion on its way
    reason = active < 0 ? std::string(Pa_GetErrorText(active))
                        : "The " + std::string(IsInput(direction) ? "input" : "output") +
                              " stream stopped before its buffer was complete.";
  }
  // The device is halted before the listener hears of it, so the listener may start it again.
  Halt(d, true);
  if (listener_) listener_->OnDeviceError(direction, reason);
}

void PortAudioSoundCard::Deliver(AudioDirection direction, std::uint64_t run) {
  Direction& d = Of(direction);
  if (!d.running || d.run != run) return;  // stopped, reset or restarted meanwhile
  d.running = false;
  if (!listener_) return;
  if (IsInput(direction)) {
    // A finished recording always fills the whole prepared buffer.
    listener_->OnRecordingDone(d.transfer.size);
  } else {
    listener_->OnPlaybackDone();
  }
}

int PortAudioSoundCard::DeviceCount(AudioDirection direction) const {
  return static_cast<int>(devices_[IsInput(direction) ? 0 : 1].size());
}

AudioResult PortAudioSoundCard::GetCaps(AudioDirection direction, int device,
                                        AudioDeviceCaps& caps) {
  if (!ready_) return initError_;
  const auto& list = devices_[IsInput(direction) ? 0 : 1];
  if (device < 0 || device >= static_cast<int>(list.size())) return kAudioNoSuchDevice;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(list[static_cast<std::size_t>(device)]);
  if (!info) return kAudioNoSuchDevice;
  const PaHostApiInfo* host = Pa_GetHostApiInfo(info->hostApi);
  // The host is part of the name: ALSA's "default" and JACK's "system" may both be there.
  caps.productName = std::string(info->name) + (host ? " (" + std::string(host->name) + ")" : "");
  caps.channels = IsInput(direction) ? info->maxInputChannels : info->maxOutputChannels;
  return kAudioOk;
}

// Negative results are PortAudio errors and the card's own codes are not, which ErrorText relies
// on. Only an unanticipated host error records the host's own text.
AudioResult PortAudioSoundCard::Fail(Direction& d, int paError) {
  if (paError == paUnanticipatedHostError) {
    const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo();
    d.hostError = info && info->errorText ? info->errorText : "";
  }
  return paError;
}

AudioResult PortAudioSoundCard::Open(AudioDirection direction, int device,
                                     const AudioFormat& format) {
  if (!ready_) return initError_;
  Direction& d = Of(direction);
  if (d.stream) return kAudioAlreadyOpen;
  const auto& list = devices_[IsInput(direction) ? 0 : 1];
  if (device < 0 || device >= static_cast<int>(list.size())) return kAudioNoSuchDevice;
  // validBits of 32 or less is accepted, but the stream is always paInt32, so fewer valid bits
  // travel in the same 32-bit container.
  if (format.channels != 2 || format.containerBits != 32 || format.validBits > 32 ||
      format.sampleRate <= 0) {
    return kAudioUnsupportedFormat;
  }
  const PaDeviceIndex index = list[static_cast<std::size_t>(device)];
  const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
  const PaHostApiInfo* host = info ? Pa_GetHostApiInfo(info->hostApi) : nullptr;
  const bool jack = host && host->type == paJACK;
  if (d.parked) {
    // A parked stream is reused only for the same JACK device at the same rate while the server is
    // alive; otherwise it is closed and a new stream is opened.
    if (jack && !jackDown_.load() && d.parkedDevice == index && d.parkedRate == format.sampleRate) {
      d.stream = std::exchange(d.parked, nullptr);
      d.buffer = {};
      d.queued = d.active = d.running = false;
      return kAudioOk;
    }
    Pa_CloseStream(std::exchange(d.parked, nullptr));
  }
  PaStreamParameters parameters{};
  parameters.device = index;
  parameters.channelCount = 2;
  parameters.sampleFormat = paInt32;
  // A measurement wants no dropouts, not a short delay: take the safe latency.
  parameters.suggestedLatency = info ? (IsInput(direction) ? info->defaultHighInputLatency
                                                           : info->defaultHighOutputLatency)
                                     : 0.1;
  PaStream* stream = nullptr;
  // Exactly one of the two parameter sets is given. The callback's user data is this direction's
  // Transfer, a member whose address stays fixed.
  const PaError error = Pa_OpenStream(
      &stream, IsInput(direction) ? &parameters : nullptr,
      IsInput(direction) ? nullptr : &parameters, format.sampleRate, paFramesPerBufferUnspecified,
      paClipOff | paDitherOff, IsInput(direction) ? &RecordCallback : &PlayCallback, &d.transfer);
  if (error != paNoError) return Fail(d, error);
  Pa_SetStreamFinishedCallback(stream, &StreamFinished);
  d.stream = stream;
  d.jack = jack;
  d.device = index;
  // OpenJackMonitor returns at once if a monitor is already open.
  if (jack) OpenJackMonitor();
  d.sampleRate = format.sampleRate;
  d.buffer = {};
  d.queued = d.active = d.running = false;
  return kAudioOk;
}

AudioResult PortAudioSoundCard::Prepare(AudioDirection direction, std::span<std::uint8_t> buffer) {
  Direction& d = Of(direction);
  if (!d.stream) return kAudioNotOpen;
  if (d.active) return kAudioStillRunning;
  if (buffer.size() < kAudioFrameBytes) return kAudioNoBuffer;
  // Cut down to whole frames: a buffer of two and a half frames keeps two.
  d.buffer = buffer.first(buffer.size() - buffer.size() % kAudioFrameBytes);
  return kAudioOk;
}

AudioResult PortAudioSoundCard::AddBuffer(AudioDirection direction) {
  // Only input needs queuing, and Start refuses an input whose buffer is not queued.
  if (!IsInput(direction)) return kAudioNotSupported;
  Direction& d = Of(direction);
  if (!d.stream) return kAudioNotOpen;
  if (d.buffer.empty()) return kAudioNoBuffer;
  d.queued = true;
  return kAudioOk;
}

AudioResult PortAudioSoundCard::Start(AudioDirection direction) {
  Direction& d = Of(direction);
  if (!d.stream) return kAudioNotOpen;
  if (d.buffer.empty()) return kAudioNoBuffer;
  if (IsInput(direction) && !d.queued) return kAudioNotQueued;
  if (d.active) return kAudioStillRunning;
  // Written before the stream starts; the audio thread reads them only while it runs.
  d.transfer.data = d.buffer.data();
  d.transfer.size = d.buffer.size();
  d.transfer.position = 0;
  // A new run number, with done cleared, so a completion left over from an earlier run cannot pass
  // for this one.
  d.transfer.run = ++d.run;
  d.transfer.done.store(0);
  // A JACK stream on a dead server is refused before PortAudio is asked to start it.
  if (d.jack && jackDown_.load()) return Fail(d, paDeviceUnavailable);
  // The connections are saved before starting and put back afterwards. Reconnect removes any
  // connection of PortAudio's ports not in the saved set, including any made while starting.
  const Patch kept = d.jack && !options_.jackConnect ? JackConnections() : Patch{};
  const PaError error = Pa_StartStream(d.stream);
  if (error != paNoError) return Fail(d, error);
  if (d.jack && !options_.jackConnect) Reconnect(kept);
  d.active = d.running = true;
  // armed is published last, with release, so the watcher checks only a run that has really
  // started; the wake lets it see the run at once.
  d.transfer.armed.store(d.run, std::memory_order_release);
  wake_.release();
  return kAudioOk;
}

AudioResult PortAudioSoundCard::Halt(Direction& d, bool abort) {
  // running and armed are cleared first, so a Deliver or Check already queued for this run finds
  // nothing to do.
  d.running = false;
  d.transfer.armed.store(0, std::memory_order_release);
  if (!d.stream || !d.active) return kAudioOk;
  d.active = false;
  // PortAudio waits for a dead JACK server to acknowledge the stop: leave the stream be.
  if (d.jack && jackDown_.load()) return kAudioOk;
  // PortAudio cuts every connection of a JACK stream it stops; the operator's come back.
  const Patch kept = d.jack && !options_.jackConnect ? JackConnections() : Patch{};
  // Aborting drops audio still queued; stopping lets it play out, as PortAudio defines these
  // calls.
  const PaError error = abort ? Pa_AbortStream(d.stream) : Pa_StopStream(d.stream);
  if (d.jack && !options_.jackConnect) Reconnect(kept);
  return error == paNoError ? kAudioOk : Fail(d, error);
}

AudioResult PortAudioSoundCard::Stop(AudioDirection direction) {
  // Stop is available for input only; output is ended with Reset.
  if (!IsInput(direction)) return kAudioNotSupported;
  Direction& d = Of(direction);
  if (!d.stream) return kAudioNotOpen;
  return Halt(d, false);
}

AudioResult PortAudioSoundCard::Reset(AudioDirection direction) {
  Direction& d = Of(direction);
  if (!d.stream) return kAudioNotOpen;
  d.queued = false;
  return Halt(d, true);
}

AudioResult PortAudioSoundCard::Unprepare(AudioDirection direction) {
  Direction& d = Of(direction);
  if (!d.stream) return kAudioNotOpen;
  if (d.active) return kAudioStillRunning;
  d.buffer = {};
  d.queued = false;
  return kAudioOk;
}

AudioResult PortAudioSoundCard::Close(AudioDirection direction) {
  Direction& d = Of(direction);
  if (!d.stream) return kAudioNotOpen;
  // The stream is halted with an abort before it is parked or closed. After Close, d.stream is
  // null, so the direction counts as not open.
  Halt(d, true);
  d.buffer = {};
  d.queued = false;
  if (d.jack && !jackDown_.load()) {
    // Kept for the next Open: a new stream would get new port numbers.
    d.parked = std::exchange(d.stream, nullptr);
    d.parkedDevice = d.device;
    d.parkedRate = d.sampleRate;
    return kAudioOk;
  }
  if (d.jack && jackDown_.load()) {
    // A stream of a dead JACK server cannot be closed without waiting for it for good; it
    // is given up (the station needs a restart to reach a new server anyway).
    d.stream = nullptr;
    return kAudioOk;
  }
  const PaError error = Pa_CloseStream(d.stream);
  d.stream = nullptr;
  return error == paNoError ? kAudioOk : Fail(d, error);
}

#if defined(BALLOON_JACK_MONITOR)
void PortAudioSoundCard::OpenJackMonitor() {
  if (jack_) return;
  jack_status_t status;
  const std::string name = options_.jackClientName + "-monitor";
  // JackNoStartServer keeps this client from starting a server too.
  jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
  if (!client) return;  // the streams still work; only the quick notice and patching are lost
  jack_on_shutdown(
      client,
      [](void* self) {
        auto* card = static_cast<PortAudioSoundCard*>(self);
        card->jackDown_.store(true);
        card->wake_.release();
      },
      this);
  if (jack_activate(client) != 0) {
    jack_client_close(client);
    return;
  }
  jack_ = client;
}

std::vector<std::string> PortAudioSoundCard::JackPortNames() const {
  std::vector<std::string> names;
  // Only ports whose names begin with PortAudio's JACK client name and a colon are listed, sorted
  // by name.
  if (!jack_ || jackClient_.empty() || jackDown_.load()) return names;
  auto* client = static_cast<jack_client_t*>(jack_);
  const std::string prefix = jackClient_ + ":";
  if (const char** ports = jack_get_ports(client, nullptr, nullptr, 0)) {
    for (int i = 0; ports[i]; ++i) {
      if (std::strncmp(ports[i], prefix.c_str(), prefix.size()) == 0) names.emplace_back(ports[i]);
    }
    jack_free(ports);
  }
  std::sort(names.begin(), names.end());
  return names;
}

PortAudioSoundCard::Patch PortAudioSoundCard::JackConnections() const {
  Patch patch;
  if (!jack_ || jackDown_.load()) return patch;
  auto* client = static_cast<jack_client_t*>(jack_);
  for (const std::string& name : JackPortNames()) {
    jack_port_t* port = jack_port_by_name(client, name.c_str());
    if (!port) continue;
    const bool input = (jack_port_flags(port) & JackPortIsInput) != 0;
    if (const char** others = jack_port_get_all_connections(client, port)) {
      for (int i = 0; others[i]; ++i) {
        // Stored as (source, destination): for an input port the other end is the source.
        patch.emplace_back(input ? others[i] : name, input ? name : others[i]);
      }
      jack_free(others);
    }
  }
  return patch;
}

void PortAudioSoundCard::Reconnect(const Patch& keep) const {
  if (!jack_ || jackDown_.load()) return;
  auto* client = static_cast<jack_client_t*>(jack_);
  // Connections that are not in keep are removed first, then every kept one is connected again;
  // the results of jack_connect are not checked.
  for (const auto& [from, to] : JackConnections()) {
    if (std::find(keep.begin(), keep.end(), std::pair(from, to)) == keep.end())
      jack_disconnect(client, from.c_str(), to.c_str());
  }
  for (const auto& [from, to] : keep) jack_connect(client, from.c_str(), to.c_str());
}
#else
void PortAudioSoundCard::OpenJackMonitor() {}
std::vector<std::string> PortAudioSoundCard::JackPortNames() const { return {}; }
PortAudioSoundCard::Patch PortAudioSoundCard::JackConnections() const { return {}; }
void PortAudioSoundCard::Reconnect(const Patch&) const {}
#endif

std::string PortAudioSoundCard::ErrorText(AudioDirection direction, AudioResult error) const {
  const std::string device = IsInput(direction) ? "input" : "output";
  // Negative codes are PortAudio errors, shown with the host's own text when there is one. The
  // others are the card's own codes.
  if (error < 0) {
    std::string text = Pa_GetErrorText(error);
    const std::string& host = Of(direction).hostError;
    if (error == paUnanticipatedHostError && !host.empty()) text += ": " + host;
    return text;
  }
  switch (error) {
    case kAudioNoSuchDevice: return "There is no " + device + " device with this number.";
    case kAudioAlreadyOpen: return "The " + device + " device is already open.";
    case kAudioNotOpen: return "The " + device + " device is not open.";
    case kAudioUnsupportedFormat:
      return "The " + device + " device was asked for a format other than 2 channels of 32 bits.";
    case kAudioNoBuffer: return "No buffer has been prepared for the " + device + " device.";
    case kAudioStillRunning: return "The " + device + " device is still running.";
    case kAudioNotSupported: return "The " + device + " device cannot do this.";
    case kAudioNotQueued: return "No buffer has been queued on the " + device + " device.";
    default: return "Unknown sound card error " + std::to_string(error) + ".";
  }
}

}  // namespace balloon
