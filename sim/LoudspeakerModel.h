#pragma once
// The simulated loudspeaker: a closed two-way box whose far-field response has a closed
// form, so tests can evaluate it directly. A woofer and a tweeter, each a rigid piston in
// the baffle with its own radius and place on the baffle (both right of the turntable's
// axis, so left and right differ and a mirrored export shows), split by a fourth-order
// Linkwitz-Riley crossover; a second-order high-pass for the closed box; and a baffle
// factor that turns the box from omnidirectional at low frequencies to quieter behind the
// baffle at high ones. docs/simulation.md derives it.
//
// Angles are those of the turntables: horizontal 0..360 degrees (0 = on axis; a positive
// angle turns the box counter-clockwise seen from above, so the microphone moves to the
// box's right), vertical +90 (microphone straight above the box) to -90 (straight below).

#include <complex>

namespace balloon {

struct LoudspeakerParameters {
  double wooferRadiusM = 0.085;     // a 7-inch cone
  double wooferHeightM = -0.06;     // below the box's reference point
  double tweeterRadiusM = 0.013;    // a 1-inch dome
  double tweeterHeightM = 0.07;     // above it
  // Both drivers sit 1 cm right of the axis TT1 turns the box about (its own right, facing
  // forward): the box stands off-centre on the turntable, so left and right differ in
  // phase and a mirrored export shows. (A tweeter alone off the centre line would move the
  // drivers' notches onto grid points, where a measurement cannot follow them closely.)
  double wooferSideM = 0.01;
  double tweeterSideM = 0.01;
  double crossoverHz = 2'500.0;     // Linkwitz-Riley, fourth order
  double boxCutoffHz = 55.0;        // closed-box high-pass
  double boxQ = 0.707;
  double baffleStepHz = 400.0;      // where the box starts to shade its rear
  double rearAttenuationDb = 20.0;  // behind the baffle, at high frequencies
  double speedOfSoundMps = 343.0;
};

/// The microphone's direction in the box's frame, from the turntables' angles.
struct SpeakerDirection {
  double up = 0.0;          // sin v: the height above the axis, for the drivers' path lead
  double side = 0.0;        // cos v · sin h: towards the box's right, likewise
  double along = 1.0;       // cos of the angle off the axis
  double sinOffAxis = 0.0;  // sin of the angle off the axis
};

/// The two drivers' branches of the response that do not depend on the direction: the
/// closed box's high-pass times the crossover's low-pass (woofer) or high-pass (tweeter).
struct DriverBranches {
  std::complex<double> woofer;
  std::complex<double> tweeter;
};

class LoudspeakerModel {
 public:
  explicit LoudspeakerModel(LoudspeakerParameters parameters = {}) : p_(parameters) {}

  /// The complex far-field pressure response at frequency `hz` (>= 0) towards the
  /// microphone, relative to the response on axis in the pass band, phase referred to the
  /// box's reference point. Any thread; allocates nothing.
  std::complex<double> Response(double hz, double horizontalDegrees, double verticalDegrees) const;

  // The pieces of Response, for the simulated sound card, which evaluates the response
  // at every bin of a long transform and keeps what does not change between recordings.
  static SpeakerDirection Direction(double horizontalDegrees, double verticalDegrees);
  DriverBranches Branches(double hz) const;
  /// How far the box shades its rear at `hz`: 0 at low frequencies, towards 1 above the step.
  double RearShading(double hz) const;
  /// The baffle factor for a shading and a direction.
  double Baffle(double shading, const SpeakerDirection& d) const;
  /// How much nearer the microphone each driver is than the box's reference point, in
  /// metres: its place on the baffle along the microphone's direction.
  double WooferPath(const SpeakerDirection& d) const {
    return p_.wooferHeightM * d.up + p_.wooferSideM * d.side;
  }
  double TweeterPath(const SpeakerDirection& d) const {
    return p_.tweeterHeightM * d.up + p_.tweeterSideM * d.side;
  }
  /// k = 2·pi·f / c.
  double WaveNumber(double hz) const;

  const LoudspeakerParameters& Parameters() const { return p_; }

 private:
  LoudspeakerParameters p_;
};

/// 2·J1(x)/x, the far-field directivity of a rigid piston (1 at x = 0).
double PistonDirectivity(double x);

}  // namespace balloon
