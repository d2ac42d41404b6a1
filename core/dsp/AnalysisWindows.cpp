#include "dsp/AnalysisWindows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "base/TextNumber.h"
#include "dsp/MlsSequence.h"

// The shapes carry the half turn inside every cosine, also in the harmonics:
// cos(x + pi) = -cos x, cos(2x + pi) = -cos 2x, cos(3x + pi) = -cos 3x. With c = cos x the
// harmonics follow exactly as 2c^2 - 1 and 4c^3 - 3c, so one cosine per entry is enough,
// and the cosines of a run of phases step * i come from one table of 64 rotations.

namespace balloon {

namespace {

using std::size_t;

constexpr size_t kClearedEntries = 804'000;
constexpr int kMaxFrontLength = 128;
constexpr double kPi = 3.14159265358979323846;

double BlackmanHarris(double c) {
  return 0.64125 + 0.48829 * c - 0.14128 * (2 * c * c - 1) + 0.01168 * (4 * c * c * c - 3 * c);
}
double Hann(double c) { return 0.5 * (1 + c); }
double KaiserBessel(double c) { return 0.5 * (1 + 1.24 * c + 0.244 * (2 * c * c - 1)); }
double FrontRise(double c) { return 1 - (0.42323 + 0.49755 * c + 0.07922 * (2 * c * c - 1)); }
double HalfCosine(double c) { return 0.5 * (1 - c); }

// The shapes as types of their own, so that each window loop is compiled with its shape inline.
template <double (*F)(double)>
struct ShapeOf {
  double operator()(double c) const { return F(c); }
};

// Calls visit(i, cos(step * i)) for i in [begin, end). A step that is not finite (a width
// of exactly 0.5 makes 2E - 1 zero) counts as 0, so the single entry it covers is the
// shape's value at phase 0 instead of an undefined one.
template <typename Visit>
void ForEachCosine(float step, size_t begin, size_t end, Visit&& visit) {
  const double s = std::isfinite(step) ? static_cast<double>(step) : 0.0;
  constexpr size_t kRun = 64;
  double cosRun[kRun], sinRun[kRun];
  for (size_t j = 0; j < kRun; ++j) {
    cosRun[j] = std::cos(s * static_cast<double>(j));
    sinRun[j] = std::sin(s * static_cast<double>(j));
  }
  for (size_t start = begin; start < end; start += kRun) {
    const double angle = s * static_cast<double>(start);
    const double c0 = std::cos(angle), s0 = std::sin(angle);
    const size_t count = std::min(kRun, end - start);
    for (size_t j = 0; j < count; ++j) visit(start + j, c0 * cosRun[j] - s0 * sinRun[j]);
  }
}

// Entries i = 0, 1, ... with i < limit (a float length), at most `size`.
size_t CountBelow(double limit, size_t size) {
  if (!(limit > 0)) return 0;
  return std::min(size, static_cast<size_t>(std::ceil(std::min(limit, static_cast<double>(size)))));
}

struct WindowParameters {
  size_t size = 0;       // N
  float oneSided = 0;    // E
  long long half = 0;    // b
  int front = 0;         // e
  bool frontOn = false;
};

// The falling one-sided shape (types 0, 1, 3), optionally behind a rising front part.
template <typename Shape>
void FallingWindow(float* w, const WindowParameters& p, Shape shape, double frontScale, bool front) {
  const float m = static_cast<float>(2 * kPi / (2.0 * p.oneSided - 1));
  if (!front) {
    const size_t end = CountBelow(p.oneSided, p.size);
    ForEachCosine(m, 0, end, [&](size_t i, double c) { w[i] = static_cast<float>(shape(c)); });
    return;
  }
  const float t = static_cast<float>(2 * kPi / (2.0 * p.front - 1));
  const size_t end = CountBelow(static_cast<double>(p.front) + p.oneSided, p.size);
  const size_t frontEnd = std::min(end, static_cast<size_t>(std::max(p.front, 0)));
  ForEachCosine(t, 0, frontEnd,
                [&](size_t i, double c) { w[i] = static_cast<float>(frontScale * FrontRise(c)); });
  // The falling part is shifted right by e: entry i takes phase m (i - e).
  const long long shift = p.front;
  const size_t first = static_cast<size_t>(static_cast<long long>(frontEnd) - shift);
  const size_t last = static_cast<size_t>(static_cast<long long>(end) - shift);
  if (end > frontEnd)
    ForEachCosine(m, first, last, [&](size_t k, double c) {
      w[static_cast<size_t>(static_cast<long long>(k) + shift)] = static_cast<float>(shape(c));
    });
}

void RectangularWindow(float* w, const WindowParameters& p) {
  std::fill_n(w, CountBelow(p.oneSided, p.size), 1.0f);
}

// Flat, then a half-cosine taper over the last eighth (phase g i runs from about 7 pi to 8 pi).
void SemiRectangularWindow(float* w, const WindowParameters& p) {
  const double flat = 0.875 * p.oneSided;
  std::fill_n(w, CountBelow(flat, p.size), 1.0f);
  const float g = static_cast<float>(16 * kPi / (2.0 * p.oneSided - 1));
  const size_t end = CountBelow(p.oneSided, p.size);
  const size_t begin = flat > 0 ? static_cast<size_t>(flat) : 0;
  if (begin < end)
    ForEachCosine(g, begin, end, [&](size_t i, double c) { w[i] = static_cast<float>(HalfCosine(c)); });
}

// Symmetric window of 2b entries: S(l i) for i < b goes to b + i, for i >= b to i - b, so it
// rises from 0 at 0 to its top at b - 1 and b and falls to 0 at 2b - 1.
template <typename Shape>
void SymmetricWindow(float* w, const WindowParameters& p, Shape shape) {
  if (p.half <= 0) return;
  const size_t b = static_cast<size_t>(p.half);
  const float l = static_cast<float>(4 * kPi / (4.0 * static_cast<double>(p.half) - 1));
  ForEachCosine(l, 0, 2 * b, [&](size_t i, double c) {
    w[i < b ? b + i : i - b] = static_cast<float>(shape(c));
  });
}

void SymmetricSemiRectangularWindow(float* w, const WindowParameters& p) {
  if (p.half <= 0) return;
  const size_t b = static_cast<size_t>(p.half);
  std::fill_n(w, 2 * b - b / 8, 1.0f);
  const float g2 = static_cast<float>(16 * kPi / (2.0 * static_cast<double>(p.half) - 1));
  const auto taper = [&](size_t i, double c) { w[i] = static_cast<float>(HalfCosine(c)); };
  ForEachCosine(g2, 0, b / 8, taper);
  ForEachCosine(g2, 15 * b / 8, 2 * b, taper);
}

AnalysisWindows::Key KeyOf(const MlsSettings& settings) {
  AnalysisWindows::Key key;
  key.windowType = settings.windowType;
  key.mlsLengthIndex = settings.mlsLengthIndex;
  key.frontWindowOn = settings.frontWindowOn;
  key.widthText = settings.windowWidthText;
  key.frontText = settings.frontWindowText;
  return key;
}

bool SameKey(const AnalysisWindows::Key& key, const MlsSettings& settings) {
  return key.windowType == settings.windowType && key.mlsLengthIndex == settings.mlsLengthIndex &&
         key.frontWindowOn == settings.frontWindowOn && key.widthText == settings.windowWidthText &&
         key.frontText == settings.frontWindowText;
}

void FillWindows(const MlsSettings& settings, AnalysisWindows& windows) {
  float* ref = windows.ref.data();
  float* in = windows.in.data();
  std::fill_n(ref, std::min(windows.ref.size(), kClearedEntries), 0.0f);
  std::fill_n(in, std::min(windows.in.size(), kClearedEntries), 0.0f);

  WindowParameters p;
  p.size = std::size_t{1} << MlsOrderOfLengthIndex(settings.mlsLengthIndex);
  if (windows.ref.size() < p.size || windows.in.size() < p.size) return;
  const double width = LeadingNumber(settings.windowWidthText);
  p.oneSided = static_cast<float>(std::min(width, static_cast<double>(p.size - 1)));
  p.half = std::min<long long>(LeadingInt(settings.windowWidthText),
                               static_cast<long long>(p.size / 4) - 1);
  p.front = std::min(LeadingInt(settings.frontWindowText), kMaxFrontLength);
  const bool front = settings.frontWindowOn;

  switch (settings.windowType) {
    case kBlackmanHarrisWindow: FallingWindow(ref, p, ShapeOf<BlackmanHarris>(), 1.0, front); break;
    case kHannWindow: FallingWindow(ref, p, ShapeOf<Hann>(), 1.0, front); break;
    case kRectangularWindow: RectangularWindow(ref, p); break;
    case kKaiserBesselWindow: FallingWindow(ref, p, ShapeOf<KaiserBessel>(), 1.242, front); break;
    case kSemiRectangularWindow: SemiRectangularWindow(ref, p); break;
    case kBlackmanHarrisSymmetricWindow:
      FallingWindow(ref, p, ShapeOf<BlackmanHarris>(), 1.0, false);
      SymmetricWindow(in, p, ShapeOf<BlackmanHarris>());
      return;
    case kHannSymmetricWindow:
      FallingWindow(ref, p, ShapeOf<Hann>(), 1.0, false);
      SymmetricWindow(in, p, ShapeOf<Hann>());
      return;
    case kKaiserBesselSymmetricWindow:
      FallingWindow(ref, p, ShapeOf<KaiserBessel>(), 1.0, false);
      SymmetricWindow(in, p, ShapeOf<KaiserBessel>());
      return;
    case kSemiRectangularSymmetricWindow:
      SemiRectangularWindow(ref, p);
      SymmetricSemiRectangularWindow(in, p);
      return;
    case kRectangularSymmetricWindow:
      RectangularWindow(ref, p);
      if (p.half > 0) std::fill_n(in, 2 * static_cast<size_t>(p.half), 1.0f);
      return;
    default: return;
  }
  // The plain types: both windows alike.
  std::copy_n(ref, p.size, in);
}

}  // namespace

void ComputeAnalysisWindows(const MlsSettings& settings, AnalysisWindows& windows) {
  FillWindows(settings, windows);
  windows.key = KeyOf(settings);
  windows.computed = true;
}

bool UpdateAnalysisWindows(const MlsSettings& settings, AnalysisWindows& windows) {
  if (windows.computed && SameKey(windows.key, settings)) return false;
  ComputeAnalysisWindows(settings, windows);
  return true;
}

}  // namespace balloon
