#pragma once
// Where an impulse response arrives, to a fraction of a sample: the largest sample of the
// response, refined on the band-limited signal the samples stand for (a windowed-sinc
// reconstruction around it), so that a response arriving between two samples is placed
// between them. The timing reference of a measurement is the In response's arrival less
// the Ref response's.

#include <span>

namespace balloon {

/// The position (in samples, from the start of `response`) of the largest magnitude of the
/// band-limited response the samples `response[first, last)` stand for: the largest
/// sample's position refined to about 1/100 sample by a windowed-sinc
/// reconstruction over 32 samples each side. The earliest of equal largest samples wins.
/// -1 when the range is empty or all zero. Any thread; allocates nothing.
double ResponseArrival(std::span<const float> response, std::size_t first, std::size_t last);

/// Where the response begins: the earliest sample within `lookback` samples before
/// position `arrival` (and not before `first`) whose magnitude reaches `fraction` of the
/// largest magnitude near `arrival`. A loudspeaker whose drivers are heard at different
/// times from some directions has its largest peak on the later driver; a window placed
/// from the onset keeps the earlier one. -1 when `arrival` lies outside the response.
/// Any thread; allocates nothing.
long ResponseOnset(std::span<const float> response, std::size_t first, double arrival, long lookback,
                   float fraction);

}  // namespace balloon
