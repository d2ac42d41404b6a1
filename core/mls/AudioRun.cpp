#include "mls/AudioRun.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace balloon {

constexpr const char* kRunStillInProgress =
    "A measurement is still running. Wait until it has finished.";

AudioRun::AudioRun(SoundCard& card, OperatorMessages& messages, AudioBuffers buffers,
                   const MlsSettings& settings)
    : card_(card), messages_(messages), buffers_(buffers), settings_(settings) {}

bool AudioRun::Step(AudioDirection direction, AudioResult result, const char* suffix) {
  if (result == kAudioOk) return true;
  messages_.Show(card_.ErrorText(direction, result) + suffix, kMlsCaption, MessageIcon::kWarning);
  return false;
}

std::size_t OrderRecordFrames(int order, int rate) {
  const std::size_t period = (std::size_t{1} << std::clamp(order, 2, 18)) - 1;
  const std::size_t lead =
      std::min(period, static_cast<std::size_t>(std::max(rate, 0)) * kOrderLeadInMs / 1000);
  return std::min(kRecordFrames, period + lead);
}

bool AudioRun::StartPlayAndRecord(int rate, std::size_t recordFrames) {
  // A second start would reopen devices that are still playing from PlayBuffer.
  if (RunInProgress()) {
    messages_.Show(kRunStillInProgress, kMlsCaption, MessageIcon::kInformation);
    return false;
  }
  const AudioFormat format{.sampleRate = rate};
  const auto out = AudioDirection::kOutput;
  const auto in = AudioDirection::kInput;
  const std::size_t frames = std::clamp<std::size_t>(recordFrames, 1, kRecordFrames);
  const std::size_t playBytes = frames < kRecordFrames ? frames * kAudioFrameBytes : kPlayBytes;
  const std::span<std::uint8_t> play(reinterpret_cast<std::uint8_t*>(buffers_.play.data()), playBytes);
  const std::span<std::uint8_t> record(buffers_.capture.data(), frames * kAudioFrameBytes);

  // The recording starts before playback, so it holds the play buffer's silent lead-in and
  // the system's delay; the recovery finds the response after both.
  bool ok = Step(out, card_.Open(out, settings_.outputDeviceId, format));
  if (ok) output_ = Stage::kOpen;
  ok = ok && Step(out, card_.Prepare(out, play));
  if (ok) output_ = Stage::kPrepared;
  ok = ok && Step(in, card_.Open(in, settings_.inputDeviceId, format));
  if (ok) input_ = Stage::kOpen;
  ok = ok && Step(in, card_.Prepare(in, record));
  if (ok) input_ = Stage::kPrepared;
  ok = ok && Step(in, card_.AddBuffer(in), " 7");
  ok = ok && Step(in, card_.Start(in));
  if (ok) input_ = Stage::kRunning;
  ok = ok && Step(out, card_.Start(out));
  if (ok) {
    output_ = Stage::kRunning;
    return true;
  }
  // Leave nothing open behind a failed start, or the next run could not open the devices.
  Release(in, false);
  Release(out, false);
  return false;
}

void AudioRun::OnPlaybackDone() {
  if (output_ != Stage::kRunning) return;
  Release(AudioDirection::kOutput, true);
}

bool AudioRun::OnRecordingDone(std::size_t bytesRecorded, std::span<std::uint8_t> captureCopy) {
  if (input_ != Stage::kRunning) return false;
  const std::size_t count = std::min({bytesRecorded, kRecordBytes, captureCopy.size()});
  std::memcpy(captureCopy.data(), buffers_.capture.data(), count);
  return Release(AudioDirection::kInput, true);
}

void AudioRun::ReleaseAll() {
  Release(AudioDirection::kInput, false);
  Release(AudioDirection::kOutput, false);
}

bool AudioRun::Release(AudioDirection direction, bool report) {
  Stage& stage = StageOf(direction);
  if (stage == Stage::kClosed) return true;
  // The first failing step is reported; the remaining ones still run, quietly, so the
  // device is given back whatever happened.
  bool ok = true;
  auto step = [&](AudioResult result) {
    if (result == kAudioOk || !ok) return;
    ok = false;
    if (report) Step(direction, result);
  };
  if (direction == AudioDirection::kInput && stage == Stage::kRunning) step(card_.Stop(direction));
  step(card_.Reset(direction));
  if (stage != Stage::kOpen) step(card_.Unprepare(direction));
  step(card_.Close(direction));
  stage = Stage::kClosed;
  return ok;
}

}  // namespace balloon
