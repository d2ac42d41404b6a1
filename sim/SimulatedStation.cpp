/*
 * Wires the virtual clock, both turntable motors, their serial ports, the acoustics and the sound
 * card together. The sound card reads the box's angles through callbacks, so it always hears the
 * angles the motors have reached at that moment of virtual time.
 */
#include "sim/SimulatedStation.h"

namespace balloon {

// Members are built in declaration order, so the loop and both motors exist before the ports and
// card that take references to them.
SimulatedStation::SimulatedStation(SimulatedStationSettings settings)
    : settings_(settings),
      tt1_(loop_),
      tt2_(loop_),
      ports_(tt1_, tt2_),
      acoustics_(LoudspeakerModel(settings.loudspeaker), settings.acoustics),
      card_(loop_, acoustics_, [this] { return HorizontalDegrees(); },
            [this] { return VerticalDegrees(); }) {
  loop_.SetTimeScale(settings.timeScale);
  card_.SetDriveNonlinearity(settings.nonlinearity);
}

void SimulatedStation::TurnByHand(double horizontalDegrees, double verticalDegrees) {
  // The motors count from zero at the rest angles, so each motor gets the requested angle minus
  // its rest angle.
  tt1_.TurnByHand(horizontalDegrees - settings_.horizontalAtRestDegrees);
  tt2_.TurnByHand(verticalDegrees - settings_.verticalAtRestDegrees);
}

double SimulatedStation::HorizontalDegrees() const {
  return settings_.horizontalAtRestDegrees + tt1_.AngleDegrees();
}

double SimulatedStation::VerticalDegrees() const {
  return settings_.verticalAtRestDegrees + tt2_.AngleDegrees();
}

}  // namespace balloon
