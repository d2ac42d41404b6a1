#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "display/ColourScale.h"
#include "mls/CurveStore.h"
#include "mls/DialogPlots.h"
#include "support/Doubles.h"

namespace balloon {
namespace {

using test::RecordingCanvas;

class PlotTest : public ::testing::Test {
 protected:
  // Fills a level or phase slot with one value, shown, in the colour and style given.
  void FillSlot(int slot, float value, Rgb colour = {10, 20, 30}, int style = 1) {
    CurveSlot& s = stores_->curves.Slot(slot);
    std::fill_n(s.values.begin(), kFrequencyPoints, value);
    s.look = {true, {colour.r, colour.g, colour.b, 1, style}};
  }

  void DrawSpl() {
    canvas.Clear();
    DrawSplPlot({canvas, 752, 352}, true, *stores_, settings, sequence, GridPoint{});
  }

  static std::vector<std::string> TextsOf(const RecordingCanvas& canvas) {
    std::vector<std::string> texts;
    for (const auto& t : canvas.texts) texts.push_back(t.text);
    return texts;
  }

  // Each test makes its own stores: none depends on what another left.
  std::unique_ptr<MeasurementStores> stores_ = std::make_unique<MeasurementStores>();
  RecordingCanvas canvas;
  MlsSettings settings;
  MeasurementSequenceState sequence;
};
// The cells of one meter column that are filled with a level colour, bottom to top.
std::vector<int> LitCells(const RecordingCanvas& canvas, int columnLeft, int bottom) {
  std::vector<int> lit;
  for (const auto& r : canvas.rects) {
    if (r.left != columnLeft || r.brush.colour == kWhite || r.brush.colour == kDialogFace) continue;
    const int c = (bottom - 13 - r.top) / 10;
    EXPECT_EQ(r.bottom, bottom - 10 * c - 2);
    EXPECT_EQ(r.brush.colour, kColourScale[20 + c]);
    lit.push_back(c);
  }
  return lit;
}

TEST_F(PlotTest, MeterLightsOneCellPerTwoLevelUnits) {
  struct Case {
    float level;
    std::size_t lit;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case c : {Case{34.0f, 18}, Case{33.9f, 17}, Case{0.0f, 1}, Case{-0.1f, 0},
                       Case{1e30f, 18}, Case{nan, 0}}) {
    SCOPED_TRACE(c.level);
    canvas.Clear();
    DrawLevelMeter({canvas, 40, 200}, c.level, 0.0f);
    const auto ref = LitCells(canvas, 5, 200);
    EXPECT_EQ(ref.size(), c.lit);
    for (std::size_t i = 0; i < ref.size(); ++i) EXPECT_EQ(ref[i], static_cast<int>(i));
    EXPECT_EQ(LitCells(canvas, 22, 200).size(), 1u);  // In at 0: only the bottom cell
  }
  // The top line reaches past the meter's right edge.
  ASSERT_FALSE(canvas.lines.empty());
  EXPECT_EQ(canvas.lines[0].x2, 40 + kMeterLineOverhang);
}

TEST_F(PlotTest, LevelCurvesAreClampedToThePlotAndGetTheirLegend) {
  FillSlot(0, 20.0f);    // 110 dB: the top edge
  FillSlot(3, -60.0f);   // 30 dB: below the plot, limited to 350
  FillSlot(4, std::numeric_limits<float>::quiet_NaN());
  stores_->curves.Slot(4).look.shown = false;  // filled but hidden
  DrawSpl();

  ASSERT_EQ(canvas.polylines.size(), 2u);
  EXPECT_EQ(canvas.polylines[0].size(), 750u);
  EXPECT_EQ(canvas.polylines[0].front(), (Point{0, 0}));
  EXPECT_EQ(canvas.polylines[0].back(), (Point{749, 0}));
  EXPECT_EQ(canvas.polylines[1].front(), (Point{0, 350}));

  // Legend lines in the slot's own pen, then "SPL" beside each shown slot.
  std::vector<int> legendRows;
  for (const auto& l : canvas.lines)
    if (l.x1 == 30 && l.x2 == 50) {
      legendRows.push_back(l.y1);
      EXPECT_EQ(l.pen.colour, (Rgb{10, 20, 30}));
    }
  EXPECT_EQ(legendRows, (std::vector<int>{10, 55}));
  std::vector<int> splRows;
  for (const auto& t : canvas.texts)
    if (t.text == "SPL") {
      splRows.push_back(t.y);
      EXPECT_EQ(t.x, 5);
      EXPECT_EQ(t.style.font, FontRole::kSmall);
    }
  EXPECT_EQ(splRows, (std::vector<int>{5, 50}));
}

TEST_F(PlotTest, PhaseCurvesFollowShowPhaseButTheCalibrationPhaseDoesNot) {
  FillSlot(12, 180.0f);  // the phase scale's top: y = 0
  FillSlot(26, -400.0f); // limited to 350
  settings.showPhase = true;
  DrawSpl();
  ASSERT_EQ(canvas.polylines.size(), 2u);
  EXPECT_EQ(canvas.polylines[0].front(), (Point{0, 0}));
  EXPECT_EQ(canvas.polylines[1].front(), (Point{0, 350}));
  const auto* ph = canvas.FindText("PH");
  ASSERT_NE(ph, nullptr);
  EXPECT_EQ(ph->x, 60);
  EXPECT_EQ(ph->y, 15 * 12 - 145);

  settings.showPhase = false;
  DrawSpl();
  ASSERT_EQ(canvas.polylines.size(), 1u);  // only slot 26
  EXPECT_EQ(canvas.FindText("PH"), nullptr);
}

TEST_F(PlotTest, SplPlotWritesTheSequenceAnglesAndTheSelectedPoint) {
  sequence.running = 1;
  sequence.vertical = -30;
  sequence.horizontal = 120;
  canvas.Clear();
  DrawSplPlot({canvas, 752, 352}, false, *stores_, settings, sequence, GridPoint{12, 24});
  const auto* angles = canvas.FindText("V-Angle");
  ASSERT_NE(angles, nullptr);
  EXPECT_EQ(angles->text, "V-Angle -30, H-Angle 120");
  EXPECT_EQ(angles->x, 410);
  const auto* point = canvas.FindText("Vertical");
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->text, "Vertical 12, Horizontal 24");
  EXPECT_EQ(point->x, 580);
  // No run: the sequence's angles (0, 0 when idle) would name a point nobody measured.
  sequence.running = 0;
  canvas.Clear();
  DrawSplPlot({canvas, 752, 352}, false, *stores_, settings, sequence, GridPoint{12, 24});
  EXPECT_EQ(canvas.FindText("V-Angle"), nullptr);
  // Without the background there is no grid and no title.
  EXPECT_EQ(canvas.pixels, 0u);
  EXPECT_EQ(canvas.FindText("SPL vs. Frequency"), nullptr);
}

TEST_F(PlotTest, CurvePensFollowTheSlotLook) {
  struct Case {
    int style;
    PenStyle expected;
  };
  for (const Case c : {Case{0, PenStyle::kSolid}, Case{1, PenStyle::kSolid}, Case{2, PenStyle::kDot},
                       Case{3, PenStyle::kDash}, Case{7, PenStyle::kSolid}, Case{-5, PenStyle::kSolid}}) {
    SCOPED_TRACE(c.style);
    EXPECT_EQ(CurvePen({196, 0, 0, 2, c.style}).style, c.expected);
  }
  const Pen odd = CurvePen({300, -4, 255, 20, 1});
  EXPECT_EQ(odd.colour, (Rgb{255, 0, 255}));
  EXPECT_EQ(odd.width, 16);
  EXPECT_EQ(CurvePen({0, 0, 0, -3, 1}).width, 0);
}

TEST_F(PlotTest, FrequencyScaleLabelsOnlyTheRoundValues) {
  settings.fromIndex = 3;  // 10 Hz
  settings.toIndex = 6;    // 50 kHz
  DrawFrequencyScale({canvas, 780, 18}, settings);
  const std::vector<std::string> expected = {
      "10",  "20",  "30",  "40",  "60",  "80",  "100", "200", "300", "400", "600", "1k",
      "2k",  "3k",  "4k",  "6k",  "8k",  "10k", "20k", "30k", "40k", "Hz"};
  EXPECT_EQ(TextsOf(canvas), expected);
  // 1 kHz lies two decades above 10 Hz: 2 × 202.76 points, less one for the label.
  const double d = 750 / std::log10(5000.0L);
  const auto* k1 = canvas.FindText("1k");
  ASSERT_NE(k1, nullptr);
  EXPECT_EQ(k1->x, static_cast<int>(2 * d - 1));
  EXPECT_EQ(canvas.texts.back().x, 755);

  canvas.Clear();
  settings.fromIndex = 0;  // 1 Hz .. 500 Hz
  settings.toIndex = 0;
  DrawFrequencyScale({canvas, 780, 18}, settings);
  const std::vector<std::string> low = {"1",  "2",  "3",   "4",   "5",   "6",   "8",  "10",
                                        "20", "30", "40",  "60",  "80",  "100", "200", "300",
                                        "400", "Hz"};
  EXPECT_EQ(TextsOf(canvas), low);
  EXPECT_EQ(canvas.texts.front().x, -1);
}

TEST_F(PlotTest, ImpulsePlotDrawsTheWindowFromTheWindowStart) {
  CurveSlot& window = stores_->curves.Slot(22);
  std::fill(window.values.begin(), window.values.end(), 1.0f);
  window.look.shown = true;
  CurveSlot& ref = stores_->curves.Slot(20);
  std::fill(ref.values.begin(), ref.values.end(), 100.0f);  // 55 - 100 → limited to 0
  ref.look.shown = true;
  stores_->recording.ref[400] = 1.5f;
  stores_->recording.in[400] = -0.25f;
  settings.fftWindowStart = 400;
  settings.showWindowCurve = true;
  DrawImpulsePlot({canvas, 752, 200}, *stores_, settings);

  ASSERT_EQ(canvas.polylines.size(), 2u);
  EXPECT_EQ(canvas.polylines[0].front(), (Point{0, 0}));
  const auto& curve = canvas.polylines[1];
  ASSERT_EQ(curve.size(), 351u);  // the rising first stroke, then 350 points
  EXPECT_EQ(curve[0], (Point{400, 143}));
  EXPECT_EQ(curve[1], (Point{400, 63}));
  EXPECT_EQ(curve.back(), (Point{749, 63}));

  const auto* readout = canvas.FindText("Ref =");
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(readout->text, "Ref = 1.50, In = -0.25, Bin = 400");
  EXPECT_TRUE(readout->style.opaque);

  // The scale labels lie left of the plot, and the blank covers them.
  const auto* in1 = canvas.FindText("In1");
  ASSERT_NE(in1, nullptr);
  EXPECT_EQ(in1->x, 4);
  EXPECT_EQ(canvas.FindText("100")->x, -3 - 3 * 7);  // right-aligned against the plot
  EXPECT_EQ(canvas.FindText("100")->y, 0);           // kept inside the plot's height
  EXPECT_EQ(canvas.FindText("-80")->y, 11 * 8 + 98 - 6);
  EXPECT_EQ(canvas.rects.front().left, -kImpulseLabelMargin);

  // Hiding the window removes its curve.
  canvas.Clear();
  settings.showWindowCurve = false;
  DrawImpulsePlot({canvas, 752, 200}, *stores_, settings);
  EXPECT_EQ(canvas.polylines.size(), 1u);
}

TEST_F(PlotTest, ScalesWriteMillisecondsAndDecibels) {
  settings.rateIndex = 5;  // 48000
  DrawTimeScale({canvas, 780, 18}, settings);
  ASSERT_EQ(canvas.texts.size(), 20u);
  EXPECT_EQ(canvas.texts[1].text, "0.83");
  EXPECT_EQ(canvas.texts[1].x, 41);
  EXPECT_EQ(canvas.texts[18].text, "15.00");
  EXPECT_EQ(canvas.texts[19].text, "ms");

  canvas.Clear();
  DrawDbScale({canvas, 30, 378});
  ASSERT_EQ(canvas.texts.size(), 16u);
  EXPECT_EQ(canvas.texts[0].text, "110");
  EXPECT_EQ(canvas.texts[14].text, "40");
  EXPECT_EQ(canvas.texts[14].y, 353);
  EXPECT_EQ(canvas.texts[15].text, "dB");
}

}  // namespace
}  // namespace balloon

namespace balloon {
namespace {

// A sweep's distortion on the SPL plot: the harmonics as levels below the SPL curve on the
// dB axis and in percent on their own scale, a value not measured breaking the line; the
// percent scale and the key appear with them, and "Clear SPL" takes them all away.
TEST_F(PlotTest, DistortionIsDrawnAsLevelsAndPercentWithGaps) {
  MlsSettings cleared;
  ClearSplCurves(*stores_, cleared);
  std::vector<LevelPhase> response(kFrequencyPoints, LevelPhase{90.0f, 0.0f});
  auto curves = std::make_unique<SweepCurves>();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int j = 0; j < kFrequencyPoints; ++j) {
    const bool measured = j >= 100 && j < 700;
    curves->harmonic[0][j] = measured ? 0.03f : nan;
    curves->harmonic[1][j] = measured ? 0.01f : nan;
    curves->thd[j] = measured ? std::hypot(0.03f, 0.01f) : nan;
  }
  StoreDistortionSlots(*stores_, response, *curves);
  EXPECT_NEAR(stores_->curves.DistortionSlot(kH2DbSlot).values[400], 20 * std::log10(0.03), 1e-4);
  EXPECT_NEAR(stores_->curves.DistortionSlot(kH3PercentSlot).values[400], 1.0f, 1e-5);
  EXPECT_TRUE(std::isnan(stores_->curves.DistortionSlot(kThdPercentSlot).values[50]));

  DrawSpl();
  // 110 dB at the top: SPL - 90 = -30.46 dB lies at y = 100 + 152; 3 % at y = 152.
  const auto drawn = [&](int y) {
    for (const auto& line : canvas.polylines)
      if (line.size() == 600 && line.front().x == 100 && line.back().x == 699 && line.front().y == y)
        return true;
    return false;
  };
  EXPECT_TRUE(drawn(252));
  EXPECT_TRUE(drawn(152));
  EXPECT_TRUE(drawn(200));  // H3: 1 %
  for (const char* label : {"H2", "H3", "THD", "100%", "10%", "1%", "0.1%"})
    EXPECT_NE(canvas.FindText(label), nullptr) << label;

  ClearSplCurves(*stores_, cleared);
  DrawSpl();
  EXPECT_FALSE(drawn(252));
  EXPECT_EQ(canvas.FindText("100%"), nullptr);
}

}  // namespace
}  // namespace balloon
