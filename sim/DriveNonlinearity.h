#pragma once
// A loudspeaker that is not quite linear: a memoryless polynomial on its drive signal ahead
// of the model's linear response, d -> d + a2·d² + a3·d³, with d the right output as a
// fraction of full scale. For a drive A·cos(wt) the cone then moves with a fundamental of
// A + 3/4·a3·A³, a 2nd harmonic of a2·A²/2 and a 3rd of a3·A³/4 (and a constant a2·A²/2,
// which the closed box's high-pass removes); each reaches the microphone through the
// linear response at its own frequency. So the harmonic at the microphone, relative to the
// fundamental there, is known exactly:
//   H2(f) = a2·A/2 · |R(2f)| / ((1 + 3/4·a3·A²) · |R(f)|),
//   H3(f) = a3·A²/4 · |R(3f)| / ((1 + 3/4·a3·A²) · |R(f)|).
// The polynomial works on the sampled drive, so harmonics above half the rate fold back
// below it; the curves that check it stay below a third of the rate.
//
// It is off (both coefficients 0) unless asked for, so MLS recordings stay as they were.

#include <cstdint>
#include <span>

namespace balloon {

struct DriveNonlinearity {
  double a2 = 0.0;
  double a3 = 0.0;

  bool Active() const { return a2 != 0.0 || a3 != 0.0; }
  double operator()(double drive) const { return drive + drive * drive * (a2 + a3 * drive); }

  /// The polynomial whose 2nd and 3rd harmonics, at drive amplitude `amplitude` (fraction
  /// of full scale), are `h2Percent` and `h3Percent` of its fundamental (h3 below 33 %).
  static DriveNonlinearity ForHarmonics(double h2Percent, double h3Percent, double amplitude);

  /// The 2nd and 3rd harmonic of the cone's motion relative to its fundamental for a drive
  /// of `amplitude`: the closed forms above without the response's factor.
  double SecondHarmonicRatio(double amplitude) const;
  double ThirdHarmonicRatio(double amplitude) const;

  /// Bends the right channel (the loudspeaker's) of interleaved 32-bit play frames;
  /// results beyond the 32-bit range are clipped. Any thread; allocates nothing.
  void ApplyToSpeakerChannel(std::span<std::int32_t> frames) const;
};

/// The peak drive, as a fraction of full scale, of a play signal at `volumePercent` (the
/// MLS and the sweep alike: 21,346,816 per percent of 2^31).
inline double DriveAmplitude(int volumePercent) { return volumePercent * 21'346'816.0 / 2147483648.0; }

}  // namespace balloon
