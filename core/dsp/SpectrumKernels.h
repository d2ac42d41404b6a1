#pragma once
// The per-bin loops of the SPL curve: filling a transform's input from real samples and
// reading a spectrum back, and the matched filter's division and product. Each has a
// baseline copy and an AVX2 copy chosen at run time; both round exactly as the plain loops
// written out below do (double arithmetic without fused multiply-adds, each result rounded
// once to float), so the curve does not depend on the processor. Arrays are interleaved
// complex points (re, im) where named `points`. None of them allocates.

namespace balloon {

/// points[2k] = a[k] * b[k], points[2k + 1] = 0 for k < n.
void InterleaveProducts(const float* a, const float* b, float* points, int n);

/// points[2k] = a[k], points[2k + 1] = 0 for k < n.
void InterleaveReal(const float* a, float* points, int n);

/// points[2k] = float((x[2k] - offset) * 2 * window[k]), points[2k + 1] = 0 for k < n: the
/// real parts of `x`, less the offset, doubled and windowed.
void InterleaveOffsetWindowed(const float* x, double offset, const float* window, float* points,
                              int n);

/// x[k] = x[k] conj(h[k]) / (|h[k]|^2 + 1e-9) for k < n, in double, h = hRe + j hIm.
void DivideByFilter(float* x, const float* hRe, const float* hIm, int n);

/// re[k] + j im[k] = h[k] w[k] for k < n, in double, h = hRe + j hIm.
void MultiplyByFilter(const float* w, const float* hRe, const float* hIm, float* re, float* im,
                      int n);

/// re[k] = points[2k], im[k] = points[2k + 1] for k < n.
void SplitComplex(const float* points, float* re, float* im, int n);

}  // namespace balloon
