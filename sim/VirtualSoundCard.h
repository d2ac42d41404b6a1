#pragma once
// The simulated station's sound card: one output device (the amplifier feeding the Ref loop
// and the loudspeaker) and one input device (the Ref loop and the microphone), running on
// the simulation loop's virtual time. A recording takes 263,500 frames / rate and playback
// 268,000 frames / rate of virtual time, like the real card; their completions are events
// of the loop. What the inputs hear is rendered when the recording completes, from the
// play buffer and the turntables' angles as they were when playback started.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/SoundCard.h"
#include "sim/DriveNonlinearity.h"
#include "sim/SimulatedAcoustics.h"
#include "sim/SimulationLoop.h"

namespace balloon {

constexpr const char* kSimulatedInputName = "Simulated Station Microphone + Ref";
constexpr const char* kSimulatedOutputName = "Simulated Station Amplifier";

class VirtualSoundCard : public SoundCard {
 public:
  /// The angle sources give the loudspeaker's horizontal and vertical angle in degrees, in
  /// the loudspeaker model's convention. All references must outlive the card.
  VirtualSoundCard(SimulationLoop& loop, SimulatedAcoustics& acoustics,
                   std::function<double()> horizontalDegrees,
                   std::function<double()> verticalDegrees);
  ~VirtualSoundCard() override;
  VirtualSoundCard(const VirtualSoundCard&) = delete;
  VirtualSoundCard& operator=(const VirtualSoundCard&) = delete;

  void SetListener(SoundCardListener* listener) override { listener_ = listener; }
  int DeviceCount(AudioDirection) const override { return 1; }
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

  /// The loudspeaker bends its drive (the right output) by this polynomial from the next
  /// playback on; off (linear) unless set.
  void SetDriveNonlinearity(const DriveNonlinearity& nonlinearity) { driveNonlinearity_ = nonlinearity; }

 private:
  struct Device {
    bool open = false;
    int sampleRate = 0;
    std::span<std::uint8_t> buffer;
    bool queued = false;
    bool running = false;
    std::int64_t startUs = 0;
    SimulationLoop::EventId completion = 0;
  };

  Device& Of(AudioDirection direction) {
    return direction == AudioDirection::kInput ? input_ : output_;
  }
  void CancelCompletion(Device& device);
  void CompleteRecording();
  void CompletePlayback();

  SimulationLoop& loop_;
  SimulatedAcoustics& acoustics_;
  std::function<double()> horizontal_, vertical_;
  SoundCardListener* listener_ = nullptr;
  Device input_, output_;

  // What playback sounds: a copy of the play buffer and the angles when it started, kept
  // until the recording that overlaps it has been rendered.
  std::vector<std::int32_t> played_;
  std::int64_t playedStartUs_ = 0;
  double playedHorizontal_ = 0, playedVertical_ = 0;
  std::uint64_t recordings_ = 0;
  DriveNonlinearity driveNonlinearity_;
};

}  // namespace balloon
