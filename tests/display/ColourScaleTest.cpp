/*
 * Checks the colour scale helpers. ColourIndex turns a radius and a Colour Map factor into a scale
 * index. DrawLevelCell paints one index as a square whose size depends on the display mode.
 * DrawColourLegend draws the bar legend and its words.
 */
#include "display/ColourScale.h"

#include <gtest/gtest.h>

#include <limits>

#include "model/Settings.h"
#include "support/Doubles.h"

namespace balloon {
namespace {

TEST(ColourScale, IndexTruncatesScalesAndClamps) {
  struct Case {
    double radius;
    int map;
    unsigned index;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The index is radius × map × 0.02, truncated. Map 60 gives a factor of 1.2, so 30.8 becomes
  // 36.96 and then 36, and 31 becomes 37.2 and then 37. Anything larger, infinity included, stops
  // at 37, while a zero map, a negative radius and NaN all give 0.
  for (const Case& c : std::initializer_list<Case>{{0, 60, 0},
                                                   {10, 60, 12},  // 1.2 × 10
                                                   {30.8, 60, 36},
                                                   {31, 60, 37},
                                                   {1e9, 60, 37},
                                                   {inf, 60, 37},
                                                   {50, 0, 0},
                                                   {-5, 60, 0},
                                                   {nan, 60, 0}}) {
    EXPECT_EQ(ColourIndex(c.radius, c.map), c.index) << c.radius << " map " << c.map;
  }
  EXPECT_EQ(ColourIndexBetween(10, 11, 60), 12u);  // 1.2 × 21 × 0.5 = 12.6
  EXPECT_EQ(kColourScale[18], kColourScale[19]);
  EXPECT_EQ(kColourScale[17], kColourScale[20]);
}

TEST(ColourScale, LevelCellSizeDependsOnModeAndIndexAbove37IsDarkRed) {
  test::RecordingCanvas canvas;
  DrawLevelCell(canvas, 40, 100, 200, kRawMode);
  DrawLevelCell(canvas, 5, 100, 200, kFineMode);
  // Measurement and test modes draw nothing, so only the Raw and Fine cells are recorded. The Fine
  // cell is 6 wide, and its top of 197 puts it 3 above the given y.
  DrawLevelCell(canvas, 5, 100, 200, kMeasurementMode);
  DrawLevelCell(canvas, 5, 100, 200, kTestMode);
  ASSERT_EQ(canvas.rects.size(), 2u);
  EXPECT_EQ(canvas.rects[0].right - canvas.rects[0].left, 8);
  EXPECT_EQ(canvas.rects[0].brush.colour, (Rgb{128, 0, 0}));
  EXPECT_EQ(canvas.rects[1].right - canvas.rects[1].left, 6);
  EXPECT_EQ(canvas.rects[1].top, 197);
}

TEST(ColourScale, LegendHas39BarsTopTwoDarkRedAndFourWords) {
  test::RecordingCanvas canvas;
  DrawColourLegend(canvas);
  ASSERT_EQ(canvas.rects.size(), 39u);
  EXPECT_EQ(canvas.rects[0].top, 694);
  EXPECT_EQ(canvas.rects[0].brush.colour, kColourScale[0]);
  // The bars stack upward 18 pixels apart, starting from the bottom bar at 694.
  EXPECT_EQ(canvas.rects[38].top, 694 - 18 * 38);
  EXPECT_EQ(canvas.rects[38].brush.colour, (Rgb{128, 0, 0}));
  EXPECT_EQ(canvas.rects[37].brush.colour, (Rgb{128, 0, 0}));
  ASSERT_EQ(canvas.texts.size(), 4u);
  EXPECT_EQ(canvas.texts[0].text, "MAX");
  EXPECT_EQ(canvas.texts[2].y, 690);
}

}  // namespace
}  // namespace balloon
