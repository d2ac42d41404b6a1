#include "mls/SplCurve.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "base/TextNumber.h"
#include "dsp/AnalysisWindows.h"
#include "dsp/ComplexFft.h"
#include "dsp/ImpulseRecovery.h"
#include "dsp/MatchedFilter.h"
#include "dsp/ResponseArrival.h"
#include "dsp/SpectrumKernels.h"
#include "mls/AudioRun.h"
#include "mls/MlsDialogControls.h"
#include "mls/TimingReference.h"

namespace balloon {

namespace {

constexpr int kPoints = kFrequencyPoints;
constexpr std::size_t kSpectrumCleared = 268'000;
constexpr std::size_t kFftCleared = 536'000;
// The Ref response is read from here on: two samples before the recovery's 50-sample lead.
constexpr int kRefReadStart = 52;
// The In response is read from the window start on, which is at most 400.
constexpr int kLatestStart = 400;
// The In window starts from the response's onset: the earliest sample within 10 ms before
// its largest peak that reaches 80 dB below it (the sequence's own floor, 1/L of the
// response's sum, stays below that). A band-limited arrival rings before its peak; the
// window keeps that too, as it keeps a driver heard earlier.
constexpr double kOnsetLookbackSeconds = 0.010;
constexpr float kOnsetFraction = 1e-4f;

using Complex = std::complex<double>;

struct Setup {
  const SplWork& work;
  const FrequencyAxis& axis;
  int n;             // transform size in complex points
  double rate;       // R
  double binWidth;   // R / N
  double halfRate;   // R / 2
  double halfBins;   // R / (2 Δ)
};

double Pow10Db(double db) { return std::pow(10.0, db * 0.05); }

void Forward(FftTables& fft, StoreArray<float>& data, int n) {
  ComplexFft(2 * n, -1, data.span(), fft.index.span(), fft.trig.span());
}

// Clears `work` from its first n points on to `cleared` floats; the points themselves are
// written (real parts, zero imaginary parts) by one of the Interleave kernels: one pass
// instead of a clear and a fill.
void ClearAfterPoints(StoreArray<float>& work, int n, std::size_t cleared) {
  const std::size_t end = std::min(cleared, work.size());
  if (2 * static_cast<std::size_t>(n) < end) std::fill(work.data() + 2 * n, work.data() + end, 0.0f);
}

// Clears the spectrum arrays from n on: the first n bins are written before they are read.
void ClearSpectrumTail(SpectrumWork& spectrum, int n) {
  for (StoreArray<float>* part : {&spectrum.re, &spectrum.im}) {
    const std::size_t end = std::min(kSpectrumCleared, part->size());
    if (static_cast<std::size_t>(n) < end) std::fill(part->begin() + n, part->begin() + end, 0.0f);
  }
}

// Whether the arrays hold what a curve of n points reads and writes.
bool Fits(const SplWork& w, int n) {
  const auto size = static_cast<std::size_t>(n);
  return w.refRecord.size() >= size + kRefReadStart && w.inRecord.size() >= size + kLatestStart &&
         w.inResponseCopy.size() >= size + kLatestStart && w.windows.ref.size() >= size &&
         w.windows.in.size() >= size && w.spectrum.transform.size() >= 2 * size &&
         w.spectrum.filterTransform.size() >= 2 * size && w.spectrum.re.size() >= size &&
         w.spectrum.im.size() >= size &&
         w.spectrum.refLevelCurve.size() >= static_cast<std::size_t>(kPoints) &&
         w.spectrum.inLevelCurve.size() >= static_cast<std::size_t>(kPoints) &&
         w.spectrum.responseCurve.size() >= static_cast<std::size_t>(kPoints) &&
         w.spectrum.matchedFilterMagnitude.size() >= static_cast<std::size_t>(kPoints);
}

// Averages the complex bins of the spectrum arrays onto the axis points. On the Ref side
// the points at and above half the rate take the real part at 1 kHz (and phase 0); on the
// In side they stay 0. `delay` (samples) is put back on each point's mean, at the middle
// frequency of its bins: the bins themselves were turned to the response's own arrival, so
// that they add up whatever the reference.
void AverageBins(const Setup& s, bool refSide, double delay = 0) {
  auto& curve = s.work.spectrum.responseCurve;
  const float* re = s.work.spectrum.re.data();
  const float* im = s.work.spectrum.im.data();
  int i1k = kPoints - 1;
  for (int i = 0; i < kPoints; ++i)
    if (s.axis[i] >= 1000.0f) {
      i1k = i;
      break;
    }
  for (int j = 1; j <= kPoints - 2; ++j) {
    if (s.axis[j] >= s.halfRate) {
      if (refSide) curve[j] = {curve[i1k].level, 0.0f};
      continue;
    }
    const auto lo = static_cast<long>(s.axis[j - 1] / s.binWidth);
    auto hi = static_cast<long>(s.axis[j] / s.binWidth);
    if (hi - lo > 5) hi = lo + 5;
    if (hi > s.halfBins) hi = static_cast<long>(s.halfBins);
    double sumRe = 0, sumIm = 0;
    for (long k = lo; k <= hi; ++k) {
      sumRe += re[k];
      sumIm += im[k];
    }
    const double count = static_cast<double>(hi - lo + 1);
    Complex mean(sumRe / count, sumIm / count);
    if (delay != 0) mean *= std::polar(1.0, -std::numbers::pi * static_cast<double>(lo + hi) * delay / s.n);
    curve[j] = {static_cast<float>(mean.real()), static_cast<float>(mean.imag())};
  }
  curve[kPoints - 1] = curve[kPoints - 2];
  curve[0] = curve[1];
}

// Turns the complex values of the first 750 ResponseCurve records into level and phase.
void ToLevelAndPhase(StoreArray<LevelPhase>& curve) {
  for (int j = 0; j < kPoints; ++j) curve[j] = LevelAndPhase(curve[j].level, curve[j].phase);
}

// Spreads the filter response at the axis points over the bins (into `re` and `im`),
// interpolating between points and extrapolating linearly below the first one.
void FilterToBins(const Setup& s, float* re, float* im) {
  const auto& h = s.work.spectrum.responseCurve;
  std::fill_n(re, s.n, 0.0f);
  std::fill_n(im, s.n, 0.0f);
  for (int j = 0; j < kPoints - 1; ++j) {
    const auto lo = static_cast<long>(s.axis[j] / s.binWidth);
    const auto hi = std::min<long>(static_cast<long>(s.axis[j + 1] / s.binWidth), s.n);
    if (lo >= hi) continue;
    const double span = static_cast<double>(hi - lo);
    const double dRe = (double{h[j + 1].level} - h[j].level) / span;
    const double dIm = (double{h[j + 1].phase} - h[j].phase) / span;
    for (long c = 0; c < hi - lo; ++c) {
      re[lo + c] = static_cast<float>(h[j].level + c * dRe);
      im[lo + c] = static_cast<float>(h[j].phase + c * dIm);
    }
  }
  const double u = s.axis[0] / s.binWidth;
  const auto b = static_cast<long>(u);
  if (b + 1 >= s.n) return;
  const double slopeRe = (double{re[b + 1]} - re[b]) / u;
  const double slopeIm = (double{im[b + 1]} - im[b]) / u;
  for (long m = b - 1; m >= 0; --m) {
    re[m] = static_cast<float>(re[b] - (b - m) * slopeRe);
    im[m] = static_cast<float>(im[b] - (b - m) * slopeIm);
  }
}

// The matched filter's complex response at the axis points, into ResponseCurve.
void FilterResponseAtAxis(const SplInputs& in) {
  const std::span<LevelPhase> magnitude(in.work.spectrum.matchedFilterMagnitude.data(), kPoints);
  const std::span<LevelPhase> response(in.work.spectrum.responseCurve.data(), kPoints);
  ComputeMatchedFilterMagnitude(in.axis.Values(), in.settings, magnitude);
  // Only a From/To pair the axis itself refuses stops the filter; the dialog never keeps
  // one, but should it happen the measurement is shown unfiltered rather than as silence.
  if (!ComputeMatchedFilterResponse(in.settings, magnitude, response))
    std::fill(response.begin(), response.end(), LevelPhase{1.0f, 0.0f});
}

// The filter's response spread over the bins depends only on what shapes the filter
// (F3dB, Q, Slope, the From/To pair and its axis) and on the transform (its size and the
// rate): it is kept from one measurement to the next and computed again only when one of
// them changes. One copy per thread; its bins are sized for the longest transform the
// first time the filter is used, and never again.
struct FilterBins {
  bool valid = false;
  std::string f3db, q, slope;
  int fromIndex = 0, toIndex = 0, n = 0;
  double binWidth = 0;
  std::array<float, kPoints> axis{};
  std::array<float, kPoints> magnitude{};  // the levels FilterResponseAtAxis leaves behind
  std::vector<float> re, im;

  bool Matches(const SplInputs& in, const Setup& s) const {
    const MlsSettings& st = in.settings;
    return valid && n == s.n && binWidth == s.binWidth && fromIndex == st.fromIndex &&
           toIndex == st.toIndex && f3db == st.f3dbText && q == st.qText &&
           slope == st.slopeText && axis == in.axis.Values();
  }
};

const FilterBins& MatchedFilterBins(const SplInputs& in, const Setup& s) {
  thread_local FilterBins bins;
  LevelPhase* magnitude = in.work.spectrum.matchedFilterMagnitude.data();
  if (bins.Matches(in, s)) {
    for (int j = 0; j < kPoints; ++j) magnitude[j].level = bins.magnitude[j];
    return bins;
  }
  bins.valid = false;
  if (bins.re.size() < static_cast<std::size_t>(kMaxFftPoints)) {
    bins.re.assign(kMaxFftPoints, 0.0f);
    bins.im.assign(kMaxFftPoints, 0.0f);
  }
  FilterResponseAtAxis(in);
  FilterToBins(s, bins.re.data(), bins.im.data());
  const MlsSettings& st = in.settings;
  bins.f3db = st.f3dbText;
  bins.q = st.qText;
  bins.slope = st.slopeText;
  bins.fromIndex = st.fromIndex;
  bins.toIndex = st.toIndex;
  bins.n = s.n;
  bins.binWidth = s.binWidth;
  bins.axis = in.axis.Values();
  for (int j = 0; j < kPoints; ++j) bins.magnitude[j] = magnitude[j].level;
  bins.valid = true;
  return bins;
}

// Multiplies bins 0 .. count - 1 by e^(+j 2π k samples / n): the response moved `samples`
// earlier. The rotation is stepped, and re-anchored every 1024 bins so that rounding
// cannot build up.
void AdvanceBins(float* re, float* im, int count, int n, double samples) {
  if (samples == 0) return;
  const double step = 2 * std::numbers::pi * samples / n;
  const Complex turn(std::cos(step), std::sin(step));
  Complex rotation(1.0, 0.0);
  for (int k = 0; k < count; ++k) {
    if ((k & 1023) == 0) rotation = std::polar(1.0, step * k);
    const Complex v = Complex(re[k], im[k]) * rotation;
    re[k] = static_cast<float>(v.real());
    im[k] = static_cast<float>(v.imag());
    rotation *= turn;
  }
}

// Where the recovered period lies in a record: positions kResponseLeadIn to
// kResponseLeadIn + L - 1. A read of n points from any position takes the period
// circularly, as the sequence's response is periodic: the response of a late arrival goes
// on at the start of the record.
struct Period {
  long first;   // kResponseLeadIn
  long length;  // L

  long Wrap(long position) const {
    long offset = (position - first) % length;
    if (offset < 0) offset += length;
    return first + offset;
  }
};

// points[2k] = record[q + k] (circularly within the period) x window[k], or without a
// window record[q + k] alone; imaginary parts 0.
void ReadPeriod(const Period& period, const float* record, long q, const float* window, float* points,
                int n) {
  const long start = period.Wrap(q);
  const int first = static_cast<int>(std::min<long>(n, period.first + period.length - start));
  if (window) {
    InterleaveProducts(record + start, window, points, first);
    if (first < n) InterleaveProducts(record + period.first, window + first, points + 2 * first, n - first);
  } else {
    InterleaveReal(record + start, points, first);
    if (first < n) InterleaveReal(record + period.first, points + 2 * first, n - first);
  }
}

// The instants both responses are referred to, in record positions (fractions of a sample).
struct Timing {
  double refPeak;   // the Ref response's peak
  double arrival;   // the In response's arrival (NaN: all zero)
  double anchor;    // the Ref's peak plus the timing reference
  double reference; // the timing reference in samples
  // Where the In window is placed and its bins turned to: the arrival, or the anchor when
  // the In response is all zero.
  double Placed() const { return std::isnan(arrival) ? anchor : arrival; }
};

Timing FindTiming(const SplInputs& in, const Period& period, double rate) {
  const auto first = static_cast<std::size_t>(period.first);
  const auto last = first + static_cast<std::size_t>(period.length);
  Timing t{};
  t.refPeak = ResponseArrival(in.work.refRecord, first, last);
  // A silent Ref leaves its read where it always was: nothing turned.
  if (t.refPeak < 0) t.refPeak = kRefReadStart;
  const double arrival = ResponseArrival(in.work.inRecord, first, last);
  t.arrival = arrival < 0 ? std::numeric_limits<double>::quiet_NaN() : arrival;
  if (in.timingMs) {
    t.reference = *in.timingMs * rate / 1000;
  } else {
    const TimingChoice choice = ParseTimingText(in.settings.timingText).value_or(TimingChoice{});
    switch (choice.mode) {
      case TimingMode::kAuto: t.reference = std::isnan(t.arrival) ? 0 : t.arrival - t.refPeak; break;
      case TimingMode::kNone: t.reference = 0; break;
      case TimingMode::kFixed: t.reference = choice.ms * rate / 1000; break;
    }
  }
  t.anchor = t.refPeak + t.reference;
  return t;
}

bool Refuse(const SplInputs& in, const char* message) {
  in.messages.Show(message, kMlsCaption, MessageIcon::kWarning);
  return false;
}

SplOutcome Refused(const SplInputs& in, const char* message, bool windowWritten) {
  Refuse(in, message);
  return {false, windowWritten};
}

bool CheckFilterRanges(const SplInputs& in) {
  const MlsSettings& st = in.settings;
  const double f3db = LeadingNumber(LimitText(st.f3dbText));
  const double slope = LeadingNumber(LimitText(st.slopeText));
  const double q = LeadingNumber(LimitText(st.qText));
  if (f3db < 5 || f3db > 1000) return Refuse(in, kCutOffRangeMessage);
  if (slope < 1 || slope > 6) return Refuse(in, kSlopeRangeMessage);
  if (q < 0.25 || q > 2) return Refuse(in, kQRangeMessage);
  return true;
}

// The In spectrum with the matched filter: the raw In response is divided by the filter,
// windowed, transformed and multiplied by the filter again, so the window does not cut off
// the long tail the high-pass gives the response.
void MatchedFilterSpectrum(const SplInputs& in, const Setup& s, const Period& period, long start) {
  const SplWork& w = s.work;
  SpectrumWork& sp = w.spectrum;
  const int n = s.n;
  ReadPeriod(period, w.inResponseCopy.data(), start, nullptr, sp.filterTransform.data(), n);
  ClearAfterPoints(sp.filterTransform, n, kFftCleared);
  Forward(w.fft, sp.filterTransform, n);

  const FilterBins& bins = MatchedFilterBins(in, s);
  float* x = sp.filterTransform.data();
  const float* hbRe = bins.re.data();
  const float* hbIm = bins.im.data();
  // Only the positive frequencies go back (the upper half is taken as zeros and not read),
  // so only they are divided: the real part of the result is half the response.
  DivideByFilter(x, hbRe, hbIm, n / 2);
  ComplexFftUpperHalfZero(2 * n, 1, sp.filterTransform.span(), w.fft.index.span(), w.fft.trig.span());

  const double offset = (double{x[0]} + x[2]) / 2;
  InterleaveOffsetWindowed(x, offset, w.windows.ref.data(), sp.transform.data(), n);
  ClearAfterPoints(sp.transform, n, kFftCleared);
  Forward(w.fft, sp.transform, n);
  MultiplyByFilter(sp.transform.data(), hbRe, hbIm, sp.re.data(), sp.im.data(), n);
}

}  // namespace

LevelPhase LevelAndPhase(double re, double im) {
  const double level = 10.0 * std::log10(re * re + im * im + 1e-13);
  if (re == 0) re = 1e-9;
  return {static_cast<float>(level), static_cast<float>(std::atan2(im, re) * kDegreesPerRadian)};
}

void UnwrapPhase(std::span<LevelPhase> curve) {
  double offset = 0;
  double previous = curve[0].phase;
  for (std::size_t j = 1; j < curve.size(); ++j) {
    double p = curve[j].phase + offset;
    // The shorter way round: a jump of 200 degrees between neighbours is a step of -160.
    if (std::fabs(previous - p) > 180) {
      if (previous < p) {
        p -= 360;
        offset -= 360;
      } else {
        p += 360;
        offset += 360;
      }
    }
    curve[j].phase = static_cast<float>(p);
    previous = p;
  }
  curve[0].phase = curve[1].phase;
}

void SmoothCurve(std::span<const LevelPhase> curve, std::span<LevelPhase> smoothed, int span) {
  const int count = static_cast<int>(curve.size());
  if (span <= 0) {
    std::copy(curve.begin(), curve.end(), smoothed.begin());
    return;
  }
  const double width = 2.0 * span + 1;
  for (int j = span; j < count - span; ++j) {
    double level = 0, phase = 0;
    for (int i = j - span; i <= j + span; ++i) {
      level += curve[i].level;
      phase += curve[i].phase;
    }
    smoothed[j] = {static_cast<float>(level / width), static_cast<float>(phase / width)};
  }
  for (int g = 0; g < span; ++g) {
    smoothed[g] = smoothed[span];
    smoothed[count - 1 - g] = smoothed[count - 1 - span];
  }
}

SplOutcome ComputeSplCurve(SplInputs in) {
  const SplWork& w = in.work;
  SpectrumWork& sp = w.spectrum;
  const MlsSettings& settings = in.settings;
  if (in.peaks.refPeak == 0 || in.peaks.inPeak == 0) return Refused(in, kNoImpulseMessage, false);

  const int order = MlsOrder(settings.mlsLengthIndex);
  const int n = 1 << order;
  if (!Fits(w, n)) return {};
  const double rate = SampleRate(settings.rateIndex);
  const Setup s{w, in.axis, n, rate, rate / n, rate / 2, rate / (2 * (rate / n))};

  std::fill_n(sp.refLevelCurve.begin(), sp.refLevelCurve.size(), LevelPhase{-150.0f, 0.0f});
  std::fill_n(sp.inLevelCurve.begin(), sp.inLevelCurve.size(), LevelPhase{-150.0f, 0.0f});
  std::fill(in.refCorrection.begin(), in.refCorrection.end(), 0.0f);
  std::fill_n(sp.responseCurve.begin(), kPoints, LevelPhase{});
  if (n - 1 < LeadingNumber(LimitText(settings.windowWidthText)))
    return Refused(in, kWindowTooLongMessage, false);

  UpdateAnalysisWindows(settings, w.windows);
  std::copy_n(w.windows.in.begin(), kPoints, w.windowCurve.begin());
  ClearSpectrumTail(sp, n);

  // The bins of both responses are turned to the response's own arrival before they are
  // averaged (the Ref to its peak, the In to its arrival), and the In points then get back
  // what lies between the In's arrival and the reference (the Ref's peak plus the timing
  // reference): nothing with "auto". Left in, a flight time of 7 ms turns the phase by more
  // than 260 degrees between neighbouring points above 3.4 kHz, and turns the bins averaged
  // into one point against each other.
  const Period period{kResponseLeadIn, n - 1};
  const Timing timing = FindTiming(in, period, rate);
  const int turned = n / 2 + 1;  // the bins the averaging reads

  // Reference spectrum.
  InterleaveProducts(w.refRecord.data() + kRefReadStart, w.windows.ref.data(), sp.transform.data(), n);
  ClearAfterPoints(sp.transform, n, kFftCleared);
  Forward(w.fft, sp.transform, n);
  const bool symmetric = settings.windowType >= kFirstSymmetricWindow;
  SplitComplex(sp.transform.data(), sp.re.data(), sp.im.data(), n);
  AdvanceBins(sp.re.data(), sp.im.data(), turned, n, timing.refPeak - kRefReadStart);
  AverageBins(s, true);
  ToLevelAndPhase(sp.responseCurve);
  const std::span<LevelPhase> response(sp.responseCurve.data(), kPoints);
  UnwrapPhase(response);
  const int span = SmoothingSpan(settings.smoothingIndex);
  SmoothCurve(response, std::span(sp.refLevelCurve.data(), kPoints), span);

  double largest = 0;
  for (int j = 0; j < kPoints; ++j)
    largest = std::max(largest, std::fabs(std::max(double{sp.refLevelCurve[j].level}, 0.0001)));
  for (int j = 0; j < kPoints; ++j) {
    const double r = std::max(double{sp.refLevelCurve[j].level}, 0.0001);
    in.refCorrection[j] = in.axis[j] >= s.halfRate ? 0.0f : static_cast<float>(largest - r);
  }
  ClearSpectrumTail(sp, n);
  std::fill_n(sp.responseCurve.begin(), kPoints, LevelPhase{});

  // Measurement spectrum. The In window starts as far before the In response's arrival
  // as the Ref's starts before its peak, and the FFT window start counts from there; a
  // "Symm" window is centred on the arrival, plus the start. So the window holds the
  // response wherever the reference lies (a balloon's one reference, "none", a typed one).
  const int start = std::clamp(settings.fftWindowStart, 0, 400);
  long instant = static_cast<long>(std::floor(timing.Placed()));
  if (!std::isnan(timing.arrival)) {
    // The window holds everything from the response's onset: up to 10 ms before its
    // largest peak.
    const long onset = ResponseOnset(w.inRecord, kResponseLeadIn, timing.arrival,
                                     static_cast<long>(rate * kOnsetLookbackSeconds), kOnsetFraction);
    if (onset >= 0) instant = std::min(instant, onset);
  }
  const long lead = std::max<long>(0, static_cast<long>(std::floor(timing.refPeak)) - kRefReadStart);
  long first = instant - lead + start;
  if (!settings.matchedFilterOn) {
    if (symmetric) {
      const long half = std::min(LeadingInt(LimitText(settings.windowWidthText)), n / 4 - 1);
      first = static_cast<long>(std::floor(timing.Placed())) - half + start;
      if (first < 0) return Refused(in, kSymmetricWindowMessage, true);
    }
    ReadPeriod(period, w.inRecord.data(), first, w.windows.in.data(), sp.transform.data(), n);
    ClearAfterPoints(sp.transform, n, kFftCleared);
    Forward(w.fft, sp.transform, n);
    SplitComplex(sp.transform.data(), sp.re.data(), sp.im.data(), n);
  } else {
    if (!CheckFilterRanges(in)) return {false, true};
    MatchedFilterSpectrum(in, s, period, first);
    // The filter's response is no longer needed; points above half the rate stay 0.
    std::fill_n(sp.responseCurve.begin(), kPoints, LevelPhase{});
  }
  AdvanceBins(sp.re.data(), sp.im.data(), turned, n, timing.Placed() - static_cast<double>(first));

  AverageBins(s, false, timing.Placed() - timing.anchor);
  ToLevelAndPhase(sp.responseCurve);
  UnwrapPhase(response);
  SmoothCurve(response, std::span(sp.inLevelCurve.data(), kPoints), span);

  const double add = LeadingNumber(LimitText(settings.addDbText));
  for (int k = 0; k < kPoints; ++k) {
    const Complex a = Pow10Db(in.refCorrection[k]) *
                      std::polar(1.0, -sp.refLevelCurve[k].phase / kDegreesPerRadian);
    const Complex b = Pow10Db(sp.inLevelCurve[k].level) *
                      std::polar(1.0, sp.inLevelCurve[k].phase / kDegreesPerRadian);
    const Complex z = a * b;
    LevelPhase result = LevelAndPhase(z.real(), z.imag());
    result.level = static_cast<float>(result.level + add);
    sp.responseCurve[k] = result;
  }
  if (settings.useCalibration) {
    for (int k = 0; k < kPoints; ++k) {
      const LevelPhase c = w.calibration[k];
      const LevelPhase r = sp.responseCurve[k];
      const Complex z = Pow10Db(r.level) * std::polar(1.0, r.phase / kDegreesPerRadian) *
                        Pow10Db(-c.level) * std::polar(1.0, -c.phase / kDegreesPerRadian);
      sp.responseCurve[k] = LevelAndPhase(z.real(), z.imag());
    }
  }
  SplOutcome outcome{true, true};
  outcome.timingMs = timing.reference * 1000 / rate;
  if (!std::isnan(timing.arrival)) outcome.arrivalMs = (timing.arrival - timing.refPeak) * 1000 / rate;
  return outcome;
}

}  // namespace balloon
