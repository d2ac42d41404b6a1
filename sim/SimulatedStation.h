#pragma once
// Everything outside the simulated station's computer, built in one piece: the virtual
// clock (also the station's timers), the two turntable motors behind serial ports "COM5"
// (TT1, horizontal) and "COM4" (TT2, vertical), and the virtual sound card, whose
// microphone hears the loudspeaker model at the angles the motors have actually reached.
//
// The turntables hold the box at rest angles when their motors stand at their power-on
// position: horizontal 0 and vertical +90, where an automated sequence starts. A motor
// turning by a degrees changes the angle by a degrees, in the sequence's sense.

#include "base/SerialPort.h"
#include "base/SoundCard.h"
#include "sim/DriveNonlinearity.h"
#include "sim/LoudspeakerModel.h"
#include "sim/SimulatedAcoustics.h"
#include "sim/SimulationLoop.h"
#include "sim/VirtualMotor.h"
#include "sim/VirtualSerialPorts.h"
#include "sim/VirtualSoundCard.h"

namespace balloon {

struct SimulatedStationSettings {
  LoudspeakerParameters loudspeaker;
  AcousticSettings acoustics;
  double horizontalAtRestDegrees = 0.0;
  double verticalAtRestDegrees = 90.0;
  /// Virtual seconds per wall second when the GUI paces the clock.
  double timeScale = 1.0;
  /// The loudspeaker's bend of its drive; off (linear) by default.
  DriveNonlinearity nonlinearity;
};

class SimulatedStation {
 public:
  explicit SimulatedStation(SimulatedStationSettings settings = {});
  SimulatedStation(const SimulatedStation&) = delete;
  SimulatedStation& operator=(const SimulatedStation&) = delete;

  /// The virtual clock: the station's Clock and Timers, and the loop that runs it.
  SimulationLoop& Loop() { return loop_; }
  SerialPortOpener& SerialPorts() { return ports_; }
  SoundCard& Card() { return card_; }
  const SimulatedAcoustics& Acoustics() const { return acoustics_; }
  /// The motors behind "COM5" (TT1) and "COM4" (TT2).
  const VirtualMotor& Tt1Motor() const { return tt1_; }
  const VirtualMotor& Tt2Motor() const { return tt2_; }

  /// The simulated operator turns the box to H, V degrees by hand, as the station asked
  /// (the station's tracked angles and the motors agree again). UI thread.
  void TurnByHand(double horizontalDegrees, double verticalDegrees);
  /// The box's angles now, in the loudspeaker model's convention. Any thread.
  double HorizontalDegrees() const;
  double VerticalDegrees() const;

 private:
  SimulatedStationSettings settings_;
  SimulationLoop loop_;
  VirtualMotor tt1_;
  VirtualMotor tt2_;
  VirtualSerialPorts ports_;
  SimulatedAcoustics acoustics_;
  VirtualSoundCard card_;
};

}  // namespace balloon
