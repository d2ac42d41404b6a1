#pragma once
// The one discrete Fourier transform of the station: in place on interleaved complex
// floats (point k: real at 2k, imaginary at 2k + 1), power-of-two sizes up to 262,144
// points. The callers own the two work tables and pass them to every call.

#include <cstdint>
#include <span>

namespace balloon {

/// Largest transform the work tables of the stores can serve, in complex points.
constexpr int kMaxFftPoints = 262'144;

/// Transforms the first `floatCount` floats of `data` (M = floatCount / 2 complex points,
/// M a power of two) in place. `sign` < 0: forward, unscaled, X[k] = sum x[j] e^(-2 pi i jk/M).
/// `sign` >= 0: inverse, scaled by 1/M, so forward then inverse returns the input.
/// `fftIndexWork` and `fftTrigTable` are the caller's work tables (zero-filled at first
/// use): entry 0 of `fftIndexWork` is the size (M / 2) the twiddle table was last built for,
/// entry 1 is 1 once it is built. The table is built for the largest size requested so far
/// and serves every smaller one; the transform itself allocates nothing.
/// Returns false, touching nothing, when M is not a power of two, `data` is shorter than
/// `floatCount` or the tables are too small for M. Any thread; one caller per table at a time.
bool ComplexFft(int floatCount, int sign, std::span<float> data,
                std::span<std::int32_t> fftIndexWork, std::span<float> fftTrigTable);

/// The same transform of an input whose upper half (points M/2 .. M-1, floats floatCount/2
/// on) is zero: that half is not read, and the result is bit for bit the one ComplexFft
/// gives with it cleared to +0 (the first pass does a quarter less work and reads half the
/// data). Every point of `data` is written. The same refusals as ComplexFft.
bool ComplexFftUpperHalfZero(int floatCount, int sign, std::span<float> data,
                             std::span<std::int32_t> fftIndexWork, std::span<float> fftTrigTable);

}  // namespace balloon
