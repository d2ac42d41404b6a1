#pragma once
// A sound card that plays nothing: it logs every call as one readable line ("Open out 1
// 48000"), answers from a device table, fails the step a test names, and delivers
// completions only when the test says so.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/SoundCard.h"

namespace balloon::test {

class ScriptedSoundCard : public SoundCard {
 public:
  struct Device {
    std::string name;
    int channels = 2;
    bool capsFail = false;
  };

  void SetListener(SoundCardListener* l) override { listener = l; }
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

  /// Makes the step named like its log line's first two words ("AddBuffer in") return `code`.
  void Fail(const std::string& step, AudioResult code) { failures[step] = code; }

  std::vector<Device> inputs, outputs;
  std::vector<std::string> log;
  std::map<std::string, AudioResult> failures;
  std::span<std::uint8_t> preparedIn, preparedOut;
  std::optional<AudioFormat> lastFormat;
  SoundCardListener* listener = nullptr;

 private:
  AudioResult Logged(const std::string& step, const std::string& details = "");
};

}  // namespace balloon::test
