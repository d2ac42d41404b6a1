/*
 * Sound card whose operations, apart from the device queries and ErrorText, go through Logged.
 * Logged appends one log line and returns the code a test scripted for that step, or kAudioOk. The
 * step key is the operation and direction, such as "Open out". Details such as the device and
 * sample rate go only into the log line, so a single Fail covers every call of that step whatever
 * its arguments.
 */
#include "support/ScriptedSoundCard.h"

namespace balloon::test {
namespace {
const char* Name(AudioDirection direction) {
  return direction == AudioDirection::kInput ? "in" : "out";
}
}  // namespace

AudioResult ScriptedSoundCard::Logged(const std::string& step, const std::string& details) {
  // Details follow the step after one space, so the first two words of each line are the key that
  // failures is searched with.
  log.push_back(details.empty() ? step : step + " " + details);
  const auto failure = failures.find(step);
  return failure == failures.end() ? kAudioOk : failure->second;
}

int ScriptedSoundCard::DeviceCount(AudioDirection direction) const {
  return static_cast<int>((direction == AudioDirection::kInput ? inputs : outputs).size());
}

AudioResult ScriptedSoundCard::GetCaps(AudioDirection direction, int device,
                                       AudioDeviceCaps& caps) {
  const auto& devices = direction == AudioDirection::kInput ? inputs : outputs;
  // GetCaps is neither logged nor subject to Fail. An out-of-range device returns 2 and a device
  // marked capsFail returns 6, and caps is left untouched in both cases.
  if (device < 0 || device >= static_cast<int>(devices.size())) return 2;
  const Device& d = devices[static_cast<std::size_t>(device)];
  if (d.capsFail) return 6;
  caps = {d.name, d.channels};
  return kAudioOk;
}

AudioResult ScriptedSoundCard::Open(AudioDirection direction, int device,
                                    const AudioFormat& format) {
  // The format is kept even when Open is scripted to fail.
  lastFormat = format;
  return Logged(std::string("Open ") + Name(direction),
                std::to_string(device) + " " + std::to_string(format.sampleRate));
}

AudioResult ScriptedSoundCard::Prepare(AudioDirection direction, std::span<std::uint8_t> buffer) {
  (direction == AudioDirection::kInput ? preparedIn : preparedOut) = buffer;
  return Logged(std::string("Prepare ") + Name(direction), std::to_string(buffer.size()));
}

AudioResult ScriptedSoundCard::AddBuffer(AudioDirection direction) {
  return Logged(std::string("AddBuffer ") + Name(direction));
}
AudioResult ScriptedSoundCard::Start(AudioDirection direction) {
  return Logged(std::string("Start ") + Name(direction));
}
AudioResult ScriptedSoundCard::Stop(AudioDirection direction) {
  return Logged(std::string("Stop ") + Name(direction));
}
AudioResult ScriptedSoundCard::Reset(AudioDirection direction) {
  return Logged(std::string("Reset ") + Name(direction));
}
AudioResult ScriptedSoundCard::Unprepare(AudioDirection direction) {
  return Logged(std::string("Unprepare ") + Name(direction));
}
AudioResult ScriptedSoundCard::Close(AudioDirection direction) {
  return Logged(std::string("Close ") + Name(direction));
}

std::string ScriptedSoundCard::ErrorText(AudioDirection direction, AudioResult error) const {
  // Example: direction output with error 5 gives "out error 5".
  return std::string(Name(direction)) + " error " + std::to_string(error);
}

}  // namespace balloon::test
