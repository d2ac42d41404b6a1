/*
 * Simulates a two-device sound card on the simulation loop's virtual time. Open fixes the sample
 * rate, Prepare attaches the caller's buffer, and Start schedules a completion event one buffer's
 * duration later. Starting playback takes a snapshot of the buffer, bent by the drive
 * nonlinearity, and of both turntable angles. When the recording's event fires, CompleteRecording
 * renders what the inputs hear from that snapshot into the input buffer and then tells the
 * listener. Stop, Reset and Close cancel a pending event, and the destructor cancels both devices'
 * events.
 */
#include "sim/VirtualSoundCard.h"

#include <cmath>

#include "base/LittleEndian.h"

namespace balloon {
namespace {

// Partial frames are dropped before scaling, and the multiply comes before the divide, so
// microseconds are truncated only once. For example, 48,000 frames at 48,000 Hz give 1,000,000 µs.
std::int64_t DurationUs(std::size_t bytes, int sampleRate) {
  return static_cast<std::int64_t>(bytes / kAudioFrameBytes) * 1'000'000 / sampleRate;
}

}  // namespace

VirtualSoundCard::VirtualSoundCard(SimulationLoop& loop, SimulatedAcoustics& acoustics,
                                   std::function<double()> horizontalDegrees,
                                   std::function<double()> verticalDegrees)
    : loop_(loop),
      acoustics_(acoustics),
      horizontal_(std::move(horizontalDegrees)),
      vertical_(std::move(verticalDegrees)) {}

VirtualSoundCard::~VirtualSoundCard() {
  CancelCompletion(input_);
  CancelCompletion(output_);
}

AudioResult VirtualSoundCard::GetCaps(AudioDirection direction, int device, AudioDeviceCaps& caps) {
  // Only device 0 exists in each direction, and it reports 2 channels either way.
  if (device != 0) return kAudioNoSuchDevice;
  caps.productName =
      direction == AudioDirection::kInput ? kSimulatedInputName : kSimulatedOutputName;
  caps.channels = 2;
  return kAudioOk;
}

AudioResult VirtualSoundCard::Open(AudioDirection direction, int device,
                                   const AudioFormat& format) {
  if (device != 0) return kAudioNoSuchDevice;
  Device& d = Of(direction);
  if (d.open) return kAudioAlreadyOpen;
  // The accepted range is 8,000 to 192,000 Hz, both ends included.
  if (format.channels != 2 || format.containerBits != 32 || format.validBits != 24 ||
      format.sampleRate < 8'000 || format.sampleRate > 192'000) {
    return kAudioUnsupportedFormat;
  }
  // Every field is reset before the device is marked open, so no buffer, queued flag or event id
  // from an earlier session survives a reopen.
  d = Device{};
  d.open = true;
  d.sampleRate = format.sampleRate;
  return kAudioOk;
}

AudioResult VirtualSoundCard::Prepare(AudioDirection direction, std::span<std::uint8_t> buffer) {
  Device& d = Of(direction);
  if (!d.open) return kAudioNotOpen;
  if (d.running) return kAudioStillRunning;
  if (buffer.size() < kAudioFrameBytes) return kAudioNoBuffer;
  // The buffer is trimmed to whole frames, and the tail of the caller's span is not used.
  d.buffer = buffer.first(buffer.size() - buffer.size() % kAudioFrameBytes);
  return kAudioOk;
}

AudioResult VirtualSoundCard::AddBuffer(AudioDirection direction) {
  // Only the input side queues a buffer; Start on the output needs no AddBuffer.
  if (direction == AudioDirection::kOutput) return kAudioNotSupported;
  Device& d = Of(direction);
  if (!d.open) return kAudioNotOpen;
  if (d.buffer.empty()) return kAudioNoBuffer;
  d.queued = true;
  return kAudioOk;
}

AudioResult VirtualSoundCard::Start(AudioDirection direction) {
  Device& d = Of(direction);
  if (!d.open) return kAudioNotOpen;
  if (d.buffer.empty()) return kAudioNoBuffer;
  if (d.running) return kAudioStillRunning;
  if (direction == AudioDirection::kInput) {
    if (!d.queued) return kAudioNotQueued;
    // The event id is kept so that Stop, Reset or Close can cancel the completion before it fires.
    d.completion = loop_.ScheduleAfterUs(DurationUs(d.buffer.size(), d.sampleRate),
                                         [this] { CompleteRecording(); });
  } else {
    // The sound is fixed when playback starts: the buffer as it is now, the angles as
    // the turntables stand now.
    played_.resize(d.buffer.size() / 4);
    // Each 4-byte little-endian sample becomes one entry of played_, with the channels interleaved
    // as in the buffer, so two entries make one frame. Later writes into the caller's buffer do
    // not change this playback.
    for (std::size_t i = 0; i < played_.size(); ++i) played_[i] = le::ReadI32(d.buffer, 4 * i);
    // Only the copy is bent; the caller's buffer stays as written.
    driveNonlinearity_.ApplyToSpeakerChannel(played_);
    playedStartUs_ = loop_.NowUs();
    // An angle source that is not set counts as 0 degrees.
    playedHorizontal_ = horizontal_ ? horizontal_() : 0.0;
    playedVertical_ = vertical_ ? vertical_() : 0.0;
    d.completion = loop_.ScheduleAfterUs(DurationUs(d.buffer.size(), d.sampleRate),
                                         [this] { CompletePlayback(); });
  }
  d.running = true;
  // CompleteRecording measures the playback offset against this start time.
  d.startUs = loop_.NowUs();
  return kAudioOk;
}

// With no pending event (id 0), this only clears running, so it can be called again without
// effect.
void VirtualSoundCard::CancelCompletion(Device& d) {
  if (d.completion != 0) loop_.Cancel(d.completion);
  d.completion = 0;
  d.running = false;
}

AudioResult VirtualSoundCard::Stop(AudioDirection direction) {
  // Playback cannot be stopped on its own; only Reset or Close cancel its completion.
  if (direction == AudioDirection::kOutput) return kAudioNotSupported;
  Device& d = Of(direction);
  if (!d.open) return kAudioNotOpen;
  CancelCompletion(d);
  return kAudioOk;
}

AudioResult VirtualSoundCard::Reset(AudioDirection direction) {
  Device& d = Of(direction);
  if (!d.open) return kAudioNotOpen;
  CancelCompletion(d);
  // Unlike Stop, Reset also unqueues, so the input needs AddBuffer again before its next Start.
  d.queued = false;
  return kAudioOk;
}

AudioResult VirtualSoundCard::Unprepare(AudioDirection direction) {
  Device& d = Of(direction);
  if (!d.open) return kAudioNotOpen;
  // Refused while running, so the buffer is never dropped under a pending completion.
  if (d.running) return kAudioStillRunning;
  d.buffer = {};
  d.queued = false;
  return kAudioOk;
}

AudioResult VirtualSoundCard::Close(AudioDirection direction) {
  Device& d = Of(direction);
  if (!d.open) return kAudioNotOpen;
  CancelCompletion(d);
  // Also forgets the buffer span, so the caller's memory is not touched after Close.
  d = Device{};
  return kAudioOk;
}

std::string VirtualSoundCard::ErrorText(AudioDirection direction, AudioResult error) const {
  const std::string device = direction == AudioDirection::kInput ? "input" : "output";
  switch (error) {
    case kAudioNoSuchDevice: return "The simulated sound card has one " + device + " device, number 0.";
    case kAudioAlreadyOpen: return "The simulated " + device + " device is already open.";
    case kAudioNotOpen: return "The simulated " + device + " device is not open.";
    case kAudioUnsupportedFormat:
      return "The simulated " + device +
             " device takes 2 channels of 24 bits in 32-bit containers at 8000 to 192000 Hz.";
    case kAudioNoBuffer: return "No buffer has been prepared for the simulated " + device + " device.";
    case kAudioStillRunning: return "The simulated " + device + " device is still running.";
    case kAudioNotSupported: return "The simulated " + device + " device cannot do this.";
    case kAudioNotQueued: return "No buffer has been queued on the simulated " + device + " device.";
    default: return "Unknown error " + std::to_string(error) + " of the simulated sound card.";
  }
}

void VirtualSoundCard::CompleteRecording() {
  // The loop has already fired this event, so its id is cleared; a later CancelCompletion then has
  // nothing to cancel.
  input_.completion = 0;
  input_.running = false;
  const int rate = input_.sampleRate;
  const std::int64_t offsetFrames =
      std::llround(static_cast<double>(playedStartUs_ - input_.startUs) * rate / 1e6);
  const auto playedFrames = static_cast<std::int64_t>(played_.size() / 2);
  // For example, with 268,000 played frames, an offset of −268,000 gives a sum of 0, so the
  // playback is not heard; with 263,500 recorded frames, an offset of 263,500 is also not heard.
  const auto recordFrames = static_cast<std::int64_t>(input_.buffer.size() / kAudioFrameBytes);
  // A playback that ended before this recording began, or began after it ended, is not heard.
  const bool heard = offsetFrames + playedFrames > 0 && offsetFrames < recordFrames;
  // When nothing is heard, the render gets an empty span at offset 0. recordings_ is passed before
  // it is incremented, so the first render gets 0.
  acoustics_.Render(heard ? std::span<const std::int32_t>(played_) : std::span<const std::int32_t>(),
                    heard ? offsetFrames : 0, rate, playedHorizontal_, playedVertical_, input_.buffer,
                    recordings_++);
  // The listener is told the byte size of the whole prepared buffer, and only after it has been
  // filled.
  if (listener_) listener_->OnRecordingDone(input_.buffer.size());
}

void VirtualSoundCard::CompletePlayback() {
  output_.completion = 0;
  output_.running = false;
  // Playback completion only clears the device's state; the sound was already fixed at Start.
  if (listener_) listener_->OnPlaybackDone();
}

}  // namespace balloon
