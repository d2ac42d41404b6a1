#include "display/LevelLegend.h"

#include <gtest/gtest.h>

#include <cmath>

#include "display/BalloonPointer.h"
#include "display/ColourScale.h"
#include "display/SurfaceView.h"
#include "display/ViewGeometry.h"
#include "ViewFixture.h"

namespace balloon {
namespace {

using test::ViewFixture;

// The level where scale entry i begins, worked out from the level radius r = (S - 10) / 2:
// by the factor, S = 2i / (map × 0.02) + 10; by a range R below a maximum M, S = M - R + iR/38.
TEST(LevelLegend, LabelsFollowTheColourMapAndTheDbRange) {
  struct Case {
    int colourMap, rangeDb;
    double maxSpl;  // of the shown balloon
  } cases[] = {{60, 0, 0}, {30, 0, 0}, {100, 0, 0}, {60, 40, 97.0}, {60, 20, 63.5}, {10, 60, 120.0}};
  for (const Case& c : cases) {
    DisplaySettings d;
    d.colourMap = c.colourMap;
    d.colourRangeDb = c.rangeDb;
    const float maxRadius = static_cast<float>((c.maxSpl - 10.0) / 2.0);
    const auto labels = LegendLabels(ColourMappingOf(d, maxRadius));
    for (std::size_t k = 0; k < labels.size(); ++k) {
      const int i = kLabelledLegendBars[k];
      const double expected = c.rangeDb == 0 ? 2.0 * i / (c.colourMap * 0.02) + 10.0
                                             : c.maxSpl - c.rangeDb + i * c.rangeDb / 38.0;
      EXPECT_NEAR(labels[k].levelDb, expected, 1e-4) << c.colourMap << " " << c.rangeDb << " bar " << i;
      // Centred on the bar's lower edge, right of the bars.
      EXPECT_EQ(labels[k].y, 709 - 18 * i - 7);
      EXPECT_EQ(labels[k].x, 1163);
    }
  }
  DisplaySettings none;
  none.colourMap = 0;
  EXPECT_TRUE(std::isnan(LegendLabels(ColourMappingOf(none, 0)).front().levelDb));
}

TEST(LevelLegend, ARangePutsTheMaximumOnTopAndTheFactorIsUnchanged) {
  DisplaySettings d;
  d.colourRangeDb = 40;
  const float top = 40.0f;  // radius of 90 dB SPL
  const ColourMapping range = ColourMappingOf(d, top);
  EXPECT_EQ(ColourIndex(top, range), 37u);
  EXPECT_EQ(ColourIndex(top - 20.0f + 0.01f, range), 0u);  // just above 40 dB below
  EXPECT_EQ(ColourIndex(top - 25.0f, range), 0u);
  EXPECT_EQ(ColourIndex(top - 10.0f, range), 19u);  // 20 dB below: halfway
  // Without a range every radius falls where the Colour Map factor alone puts it.
  for (int map : {0, 1, 37, 60, 100}) {
    DisplaySettings factor;
    factor.colourMap = map;
    for (double r : {0.0, 0.4, 12.7, 30.0, 55.5})
      EXPECT_EQ(ColourIndex(r, ColourMappingOf(factor, 99.0f)), ColourIndex(r, map));
  }
}

TEST(LevelLegend, LabelsAreWrittenOnlyWhenAsked) {
  test::RecordingCanvas canvas;
  DisplaySettings d;
  DrawLegendLevels(canvas, ColourMappingOf(d, 0), true);
  ASSERT_NE(canvas.FindText("72 dB"), nullptr);  // bar 37 at Colour Map 1.2 begins at 71.7 dB
  EXPECT_EQ(canvas.FindText("72 dB")->y, 709 - 18 * 37 - 7);
  canvas.Clear();
  DrawLegendLevels(canvas, ColourMappingOf(d, 0), false);
  EXPECT_EQ(canvas.FindText("72"), nullptr);
}

TEST(BalloonPointer, ReadsTheGridPointDrawnUnderThePointer) {
  ViewFixture f;
  f.display.displayMode = kRawMode;
  for (int v = 0; v <= 36; ++v)
    for (int h = 0; h <= 72; ++h) f.SetLevel(v, h, -10.0 - v * 0.5 - h * 0.1);
  ASSERT_TRUE(DrawSurfaceView(f.Context(), 100));
  EXPECT_NEAR(f.views->maxRadius, (-10.0 + 80.0) / 2, 1e-4);
  // Front points each over a rear point a few pixels away (the front is drawn later), away
  // from the centre and the outline, where the cells of many points pile up.
  struct Case {
    int v, h;
  } cases[] = {{10, 5}, {18, 5}, {18, 68}, {25, 10}};
  for (const Case& c : cases) {
    const ScreenRecord& s = f.views->screenGrid[c.v][c.h];
    const auto reading = ReadingAt(*f.views, *f.matrix, f.display, int(s.x), int(s.y));
    ASSERT_TRUE(reading) << c.v << " " << c.h;
    EXPECT_EQ(reading->point.vertical, c.v);
    EXPECT_EQ(reading->point.horizontal, c.h);
    EXPECT_EQ(reading->verticalDeg, 90 - 5 * c.v);
    EXPECT_EQ(reading->horizontalDeg, 5 * c.h);
    EXPECT_NEAR(reading->levelDb, 80.0 - c.v * 0.5 - c.h * 0.1, 1e-3);
  }
  EXPECT_EQ(PointerText({{18, 0}, 0, 0, 79.95}), "H 0 deg, V 0 deg: 80.0 dB SPL");
  // Off the balloon, and in the point view, nothing is read.
  EXPECT_FALSE(ReadingAt(*f.views, *f.matrix, f.display, 430, 20));
  EXPECT_FALSE(ReadingAt(*f.views, *f.matrix, f.display, 300, 300));
  f.display.displayMode = kMeasurementMode;
  const ScreenRecord& side = f.views->screenGrid[18][18];
  EXPECT_FALSE(ReadingAt(*f.views, *f.matrix, f.display, int(side.x), int(side.y)));
}

}  // namespace
}  // namespace balloon
