#include "mls/DialogPlots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "display/ColourScale.h"
#include "mls/MlsDialogControls.h"
#include "model/DrawingResources.h"
#include "model/FrequencyAxis.h"

namespace balloon {

namespace {

constexpr Rgb kGridDot{164, 164, 0};
constexpr Pen kZeroLinePen{{192, 0, 0}, 1};
constexpr Pen kWindowCurvePen{{0, 128, 0}, 1};
constexpr Brush kTitleBrush{{255, 255, 64}};
constexpr Brush kWhiteBrush{kWhite};

constexpr TextStyle kLabelText{FontRole::kLabel, kBlack, false, kWhite};
constexpr TextStyle kSmallOpaque{FontRole::kSmall, kBlack, true, kWhite};

constexpr int kCurvePoints = 750;
// The widest digit (or minus) of the label font, for right-aligned scale labels.
constexpr int kLabelDigitWidth = 7;

// A value mapped to a pixel row: limited to [lo, hi], then truncated. NaN lands on lo.
int LimitToPixel(double value, int lo, int hi) {
  if (!(value >= lo)) return lo;
  if (value > hi) return hi;
  return static_cast<int>(value);
}

void Write(Canvas& canvas, int x, int y, const TextStyle& style, const char* format, double value,
           std::size_t maxChars = 31) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, format, value);
  if (n <= 0) return;
  const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1);
  canvas.Text(x, y, std::string_view(text, std::min(length, maxChars)), style);
}

// Draws one curve: y = offset - scale × value, limited to [lo, hi], for x = 0..749.
void PlotCurve(Canvas& canvas, std::span<const float> values, double offset, double scale, int lo,
               int hi, const Pen& pen) {
  std::array<Point, kCurvePoints> points;
  for (int x = 0; x < kCurvePoints; ++x)
    points[x] = {x, LimitToPixel(offset - scale * values[x], lo, hi)};
  canvas.Polyline(points, pen);
}

// The phase's own scale: -180 .. +180 degrees over the plot's whole height.
constexpr double kPhasePixelsPerDegree = 175.0 / 180.0;

// A phase curve on its own scale around `offset`: where the phase wraps (a jump of more
// than 180 degrees between neighbours) the line is broken, not drawn across the plot.
void PlotPhaseCurve(Canvas& canvas, std::span<const float> values, double offset, int lo, int hi,
                    const Pen& pen) {
  std::array<Point, kCurvePoints> points;
  std::size_t count = 0;
  for (int x = 0; x < kCurvePoints; ++x) {
    if (count > 0 && std::fabs(double(values[x]) - double(values[x - 1])) > 180.0) {
      canvas.Polyline(std::span<const Point>(points.data(), count), pen);
      count = 0;
    }
    points[count++] = {x, LimitToPixel(offset - kPhasePixelsPerDegree * values[x], lo, hi)};
  }
  if (count > 0) canvas.Polyline(std::span<const Point>(points.data(), count), pen);
}

AxisLimits LimitsOf(const MlsSettings& settings) {
  return FrequencyAxisLimits(settings.fromIndex, settings.toIndex).value_or(AxisLimits{});
}

// The steps of the frequency grid: 1 Hz below 10 Hz, 10 Hz below 100 Hz, and so on.
double NextGridFrequency(double f) {
  if (f < 10) return f + 1;
  if (f < 100) return f + 10;
  if (f < 1000) return f + 100;
  if (f < 10000) return f + 1000;
  return f + 10000;
}

void Blank(PlotArea area, int left = 0) {
  area.canvas.FillRect(left, 0, area.width, area.height, kDialogFace);
}

// The phase scale of its own, right of the plot (in the area's right margin): -180 to +180
// degrees over the plot's height, labelled every 45 degrees, the ends kept inside.
void DrawPhaseScale(Canvas& canvas, int width, int height) {
  constexpr TextStyle kPhaseText{FontRole::kSmall, {128, 0, 128}, false, kDialogFace};
  for (int degrees = 180; degrees >= -180; degrees -= 45) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", degrees);
    const int y = LimitToPixel(175 - kPhasePixelsPerDegree * degrees, 0, height - 1);
    canvas.Line(width, y, width + 3, y, kBlackPen1);
    canvas.Text(width + 4, std::clamp(y - 6, 0, height - 13), text, kPhaseText);
  }
}

constexpr double kPartTopDb = 110.0;
constexpr int kAngleLineY = 17;
// Where the angle texts begin, right of the title box; the longest of each ("V-Angle -90,
// H-Angle 360", "Vertical 36, Horizontal 72") ends before the next or the plot's edge.
constexpr int kAngleTextX = 410;
constexpr int kSelectedTextX = 580;

// A distortion curve: like PlotCurve, but a value that is not finite (not measured)
// breaks the line instead of dropping to an edge.
void PlotGappedCurve(Canvas& canvas, std::span<const float> values, double offset, double scale,
                     bool percent, int lo, int hi, const Pen& pen) {
  std::array<Point, kCurvePoints> points;
  std::size_t count = 0;
  for (int x = 0; x < kCurvePoints; ++x) {
    // Percent on a log scale: 100 % at the top, 20 dB (one decade) per 100 pixels.
    const double value = percent ? (values[x] > 0 ? 20.0 * std::log10(values[x] / 100.0) : NAN)
                                 : double{values[x]};
    if (!std::isfinite(value)) {
      if (count > 0) canvas.Polyline(std::span<const Point>(points.data(), count), pen);
      count = 0;
      continue;
    }
    points[count++] = {x, LimitToPixel(offset - scale * value, lo, hi)};
  }
  if (count > 0) canvas.Polyline(std::span<const Point>(points.data(), count), pen);
}

// The distortion of the last sweep: H2, H3 and THD as levels on the dB axis (solid) and in
// percent of the fundamental on their own scale at the right edge (dotted), with a key.
void DrawDistortion(Canvas& canvas, int width, const MeasurementStores& stores, double levelOffset) {
  static constexpr const char* kNames[] = {"H2", "H3", "THD"};
  bool percentShown = false;
  for (int i = 0; i < kDistortionSlotCount; ++i) {
    const CurveSlot& slot = stores.curves.DistortionSlot(i);
    if (!slot.look.shown) continue;
    const bool percent = i >= kH2PercentSlot;
    const Pen pen = CurvePen(slot.look.colour);
    PlotGappedCurve(canvas, slot.values, percent ? 0.0 : levelOffset, 5, percent, 0, 350, pen);
    const int q = i % 3;
    const int x = percent ? 150 : 110;
    canvas.Line(x + 22, 15 * q + 10, x + 38, 15 * q + 10, pen);
    canvas.Text(x, 15 * q + 5, percent ? "%" : kNames[q], kSmallOpaque);
    percentShown = percentShown || percent;
  }
  if (!percentShown) return;
  constexpr TextStyle kPercentText{FontRole::kSmall, {0, 0, 0}, true, kWhite};
  static constexpr const char* kPercentLabels[] = {"100%", "10%", "1%", "0.1%"};
  for (int i = 0; i < 4; ++i) {
    canvas.Line(width - 76, 100 * i, width - 70, 100 * i, kBlackPen1);
    canvas.Text(width - 104, 100 * i + (i == 0 ? 2 : -6), kPercentLabels[i], kPercentText);
  }
}

}  // namespace

Pen CurvePen(const CurveColour& look) {
  const auto channel = [](int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); };
  Pen pen{{channel(look.red), channel(look.green), channel(look.blue)}, std::clamp(look.width, 0, 16)};
  pen.style = look.style == 2 ? PenStyle::kDot : look.style == 3 ? PenStyle::kDash : PenStyle::kSolid;
  return pen;
}

void DrawLevelMeter(PlotArea area, float refLevel, float inLevel) {
  Canvas& canvas = area.canvas;
  Blank(area);
  const int bottom = area.height;
  constexpr int kColumns[2] = {5, 22};
  for (int column : kColumns)
    for (int c = 0; c < 18; ++c)
      canvas.Rectangle(column, bottom - 10 * c - 13, column + 13, bottom - 10 * c - 2,
                       kBlackPen1, kWhiteBrush);
  canvas.Line(0, 11, area.width + kMeterLineOverhang, 11, kBlackPen1);
  const float levels[2] = {refLevel, inLevel};
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 18; ++c)
      if (levels[i] >= 2.0f * c)
        canvas.Rectangle(kColumns[i], bottom - 10 * c - 13, kColumns[i] + 13, bottom - 10 * c - 2,
                         kBlackPen1, Brush{kColourScale[20 + c]});
}

void DrawImpulsePlot(PlotArea area, const MeasurementStores& stores, const MlsSettings& settings) {
  Canvas& canvas = area.canvas;
  // The scale labels left of the plot are blanked with it, so they never pile up.
  Blank(area, -kImpulseLabelMargin);
  canvas.Rectangle(0, 0, area.width, area.height, kBlackPen1, kWhiteBrush);
  for (int i = 1; i <= 17; ++i)
    for (int x = 0; x <= 748; x += 2) canvas.SetPixel(x, 11 * i, kGridDot);
  canvas.Line(0, 55, 750, 55, kZeroLinePen);
  canvas.Line(0, 143, 750, 143, kZeroLinePen);
  for (int i = 1; i <= 37; ++i)
    for (int y = 1; y <= 197; y += 2) canvas.SetPixel(20 * i, y, kGridDot);
  canvas.Rectangle(280, 1, 400, 15, kBlackPen1, kTitleBrush);
  canvas.Text(290, 2, "Input Voltage vs. Time", kLabelText);
  // Right-aligned against the plot, the top and bottom ones kept inside its height.
  const auto label = [&](int y, int value) {
    char text[8];
    const int n = std::snprintf(text, sizeof text, "%d", value);
    const int top = std::clamp(y - 6, 0, area.height - 13);
    canvas.Text(-3 - kLabelDigitWidth * n, top, std::string_view(text, std::size_t(std::max(n, 0))), kLabelText);
  };
  // Every other grid line: one line's 11 pixels are less than a label's height.
  for (int i = 0; i <= 8; i += 2) label(11 * i, 100 - 20 * i);
  for (int i = 0; i <= 9; i += 2) label(11 * i + 98, 80 - 20 * i);
  // The two halves' names inside the plot, at their top-left corners.
  canvas.Text(4, 2, "In1", kLabelText);
  canvas.Text(4, 90, "In2", kLabelText);

  const int start = settings.fftWindowStart < 0     ? 0
                    : settings.fftWindowStart > 400 ? 400
                                                    : settings.fftWindowStart;
  char readout[96];
  std::snprintf(readout, sizeof readout, "Ref = %.2f, In = %.2f, Bin = %d",
                static_cast<double>(stores.recording.ref[start]),
                static_cast<double>(stores.recording.in[start]), start);
  canvas.Text(500, 3, readout, kSmallOpaque);

  const CurveSlot& ref = stores.curves.Slot(kRefSlot);
  if (ref.look.shown) PlotCurve(canvas, ref.values, 55, 1, 0, 198, CurvePen(ref.look.colour));
  const CurveSlot& in = stores.curves.Slot(kInSlot);
  if (in.look.shown) PlotCurve(canvas, in.values, 143, 5, 0, 198, CurvePen(in.look.colour));

  const CurveSlot& window = stores.curves.Slot(kWindowSlot);
  if (settings.showWindowCurve && window.look.shown) {
    // The window is drawn from the window start, also for the symmetric types, whose
    // window begins earlier in the computation.
    std::array<Point, kCurvePoints + 1> points;
    std::size_t count = 0;
    points[count++] = {start, 143};
    for (int j = 0; j <= 749 - start; ++j)
      points[count++] = {j + start, LimitToPixel(143 - 80.0 * window.values[j], 0, 200)};
    canvas.Polyline(std::span<const Point>(points.data(), count), kWindowCurvePen);
  }
}

void DrawTimeScale(PlotArea area, const MlsSettings& settings) {
  Blank(area);
  const double rate = SampleRate(settings.rateIndex);
  for (int x = 0; x <= 720; x += 40)
    Write(area.canvas, x + 1, 2, kLabelText, "%.2f", x * 1000.0 / rate);
  area.canvas.Text(755, 2, "ms", kLabelText);
}

double SplAxisTopDb(const MeasurementStores& stores, const MlsSettings& settings) {
  if (!settings.splAxisFollows) return kPartTopDb;
  double loudest = -1e30;
  const auto consider = [&](int index) {
    const CurveSlot& slot = stores.curves.Slot(index);
    if (!slot.look.shown) return;
    for (int x = 0; x < kCurvePoints; ++x)
      if (std::isfinite(slot.values[x])) loudest = std::max(loudest, double(slot.values[x]) + 90.0);
  };
  for (int i = 0; i < 10; ++i) consider(i);
  consider(kCalibrationLevelSlot);
  if (loudest < -1e29) return kPartTopDb;
  const double top = std::ceil(loudest / 5.0) * 5.0 + 5.0;
  return std::clamp(top, 0.0, 250.0);
}

void DrawSplPlot(PlotArea area, bool background, const MeasurementStores& stores,
                 const MlsSettings& settings, const MeasurementSequenceState& sequence,
                 GridPoint selected) {
  Canvas& canvas = area.canvas;
  if (background) {
    Blank(area);
    canvas.Rectangle(0, 0, area.width, area.height, kBlackPen1, kWhiteBrush);
    for (int i = 1; i <= 14; ++i)
      for (int x = 0; x <= 748; x += 2) canvas.SetPixel(x, 25 * i, kGridDot);
    const AxisLimits limits = LimitsOf(settings);
    const double d = limits.PointsPerDecade();
    const double origin = std::log10(limits.fMin) * d;
    for (double f = limits.fMin; f < limits.fMax + 1; f = NextGridFrequency(f)) {
      const int x = LimitToPixel(std::log10(f) * d - origin, -1, 100'000);
      for (int y = 0; y <= 350; y += 2) canvas.SetPixel(x, y, kGridDot);
    }
    canvas.Rectangle(280, 1, 400, 15, kBlackPen1, kTitleBrush);
    canvas.Text(300, 2, "SPL vs. Frequency", kLabelText);
  }

  // Level slots hold SPL - 90: y = 5 × (top - 90) - 5 × value, 100 for the top of 110 dB.
  const double levelOffset = 5.0 * (SplAxisTopDb(stores, settings) - 90.0);
  for (int i = 0; i < 10; ++i) {
    const CurveSlot& slot = stores.curves.Slot(i);
    if (!slot.look.shown) continue;
    const Pen pen = CurvePen(slot.look.colour);
    PlotCurve(canvas, slot.values, levelOffset, 5, 0, 350, pen);
    canvas.Line(30, 15 * i + 10, 50, 15 * i + 10, pen);
  }
  for (int i = 0; i < 10; ++i)
    if (stores.curves.Slot(i).look.shown) canvas.Text(5, 15 * i + 5, "SPL", kSmallOpaque);
  DrawDistortion(canvas, area.width, stores, levelOffset);

  if (settings.showPhase) {
    for (int i = 10; i < 20; ++i) {
      const CurveSlot& slot = stores.curves.Slot(i);
      if (!slot.look.shown) continue;
      const Pen pen = CurvePen(slot.look.colour);
      PlotPhaseCurve(canvas, slot.values, 175, 0, 350, pen);
      canvas.Line(80, 15 * i - 140, 100, 15 * i - 140, pen);
    }
    for (int i = 10; i < 20; ++i)
      if (stores.curves.Slot(i).look.shown) canvas.Text(60, 15 * i - 145, "PH", kSmallOpaque);
  }

  const CurveSlot& calibrationLevel = stores.curves.Slot(kCalibrationLevelSlot);
  if (calibrationLevel.look.shown)
    PlotCurve(canvas, calibrationLevel.values, levelOffset, 5, 0, 350, CurvePen(calibrationLevel.look.colour));
  const CurveSlot& calibrationPhase = stores.curves.Slot(kCalibrationPhaseSlot);
  if (calibrationPhase.look.shown)
    PlotPhaseCurve(canvas, calibrationPhase.values, 175, 0, 350, CurvePen(calibrationPhase.look.colour));
  canvas.FillRect(area.width, 0, area.width + kPhaseScaleMargin, area.height, kDialogFace);
  if (settings.showPhase || calibrationPhase.look.shown) DrawPhaseScale(canvas, area.width, area.height);

  // On the line below the title's (the dialog names the stored point on the title's line
  // after a measurement): the sequence's stop while it runs, and the main window's
  // selected grid point, each in a band of its own, cleared first instead of covered by
  // trailing blanks, so neither runs into the other or past the plot's edge.
  char text[96];
  canvas.FillRect(kAngleTextX, kAngleLineY, area.width - 1, kAngleLineY + 13, kWhite);
  if (sequence.running) {
    std::snprintf(text, sizeof text, "V-Angle %d, H-Angle %d", sequence.vertical, sequence.horizontal);
    canvas.Text(kAngleTextX, kAngleLineY, text, kSmallOpaque);
  }
  std::snprintf(text, sizeof text, "Vertical %d, Horizontal %d", selected.vertical, selected.horizontal);
  canvas.Text(kSelectedTextX, kAngleLineY, text, kSmallOpaque);
}

void DrawDbScale(PlotArea area, const MlsSettings* settings, const MeasurementStores* stores) {
  Blank(area);
  const double top = settings && stores ? SplAxisTopDb(*stores, *settings) : kPartTopDb;
  for (int i = 0; i <= 14; ++i) Write(area.canvas, 3, 25 * i + 3, kLabelText, "%.0f", top - 5 * i, 4);
  area.canvas.Text(3, 363, "dB", kLabelText);
}

void DrawFrequencyScale(PlotArea area, const MlsSettings& settings) {
  Blank(area);
  const AxisLimits limits = LimitsOf(settings);
  const double d = limits.PointsPerDecade();
  const double origin = std::log10(limits.fMin) * d;
  for (double f = limits.fMin; f < limits.fMax; f = NextGridFrequency(f)) {
    // Only these round values get a label; the others would crowd their neighbours.
    const long n = std::lround(f);
    long decade = 1;
    while (decade < 10'000 && n >= decade * 10) decade *= 10;
    const long digit = n / decade;
    const bool labelled = n % decade == 0 && (digit <= 4 || digit == 6 || (digit == 8 && decade != 100) ||
                                              (digit == 5 && decade == 1));
    if (!labelled) continue;
    const double x = std::log10(f) * d - origin;
    const int at = LimitToPixel(x - 1, -1, 100'000);
    if (n >= 1000)
      Write(area.canvas, at, 2, kLabelText, "%.0fk", f / 1000);
    else
      Write(area.canvas, at, 2, kLabelText, "%.0f", f);
  }
  area.canvas.Text(755, 2, "Hz", kLabelText);
}

}  // namespace balloon
