#include "display/PointView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "display/ViewsByMode.h"
#include "ViewFixture.h"

namespace balloon {
namespace {

using test::ViewFixture;

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kGrey{128, 128, 128}, kBlue{0, 0, 255},
    kYellow{255, 255, 0};

TEST(PointView, ClearFlagOnlyClearsTheArea) {
  ViewFixture f;
  EXPECT_TRUE(DrawPointView(f.Context(), true, {3, 4}, true, 0));
  ASSERT_EQ(f.canvas.calls.size(), 1u);
  EXPECT_EQ(f.canvas.calls[0], "rect 420,5,1100,710 pen(0,0,0)w1 brush(255,255,255)");
  EXPECT_EQ(f.views->markerGrid[16][4].flag, 0);
}

TEST(PointView, WritesThePositionLines) {
  ViewFixture f;
  DrawPointView(f.Context(), false, {2, 10}, true, 7);
  const char* lines[][2] = {{"Horizontal Measure", "Horizontal Measure 50 deg     "},
                            {"Vertical Measure", "Vertical Measure 10 deg     "},
                            {"Side Measure", "Side Measure 10 deg     "},
                            {"Cycle_Count", "Cycle_Count 7     "},
                            {"top_limit", "top_limit 2     "},
                            {"bottom_limit", "bottom_limit 10   "},
                            {"Matrix", "Matrix  [16] [10]         "}};
  for (const auto& l : lines) {
    const auto* t = f.canvas.FindText(l[0]);
    ASSERT_TRUE(t) << l[0];
    EXPECT_EQ(t->text, l[1]);
  }
}

// An empty balloon at zero view angles puts every point at the centre; the squares show
// the row (red above the middle, green below, grey top row, blue middle row) and the
// front column in yellow.
TEST(PointView, EveryPointOfAnEmptyBalloonIsDrawnAtTheCentreColouredByRow) {
  ViewFixture f;
  f.display.angleStep = kStep10;
  DrawPointView(f.Context(), false, {}, false, 0);
  // Rows 0..17 of 37 columns, plus the grey top row, the blue middle row, the yellow column.
  ASSERT_EQ(f.canvas.rects.size(), 18u * 37 + 37 + 37 + 18);
  std::size_t grey = 0, blue = 0, yellow = 0;
  for (const auto& r : f.canvas.rects) {
    EXPECT_EQ(test::Centre(r), (Point{750, 330}));
    grey += r.brush.colour == kGrey && r.right - r.left == 8;
    blue += r.brush.colour == kBlue && r.right - r.left == 8;
    yellow += r.brush.colour == kYellow && r.right - r.left == 12;
  }
  EXPECT_EQ(grey, 37u);
  EXPECT_EQ(blue, 37u);
  EXPECT_EQ(yellow, 18u);
  // Row 0, column 0: red, grey, yellow, in that order.
  EXPECT_EQ(f.canvas.rects[0].brush.colour, kRed);
  EXPECT_EQ(f.canvas.rects[0].pen.colour, (Rgb{192, 0, 0}));
  EXPECT_EQ(f.canvas.rects[1].brush.colour, kGrey);
  EXPECT_EQ(f.canvas.rects[2].brush.colour, kYellow);
  EXPECT_EQ(f.canvas.rects.back().brush.colour, kGreen);
  EXPECT_EQ(f.canvas.rects.back().pen.colour, (Rgb{0, 128, 0}));
}

TEST(PointView, MarkerLiesOnASphereOfRadius30) {
  ViewFixture f;
  DrawPointView(f.Context(), false, {2, 10}, true, 0);
  // Tilt 10 degrees, horizontal 50 degrees, in row 18 - 2.
  const long double t = 10 * M_PIl / 180, a = 50 * M_PIl / 180;
  const PointRecord& m = f.views->markerGrid[16][10];
  EXPECT_NEAR(m.x, 30 * std::sin(a) * std::cos(t), 1e-5);
  EXPECT_NEAR(m.y, -30 * std::sin(t) * std::sin(a), 1e-5);
  EXPECT_NEAR(m.z, 30 * std::cos(a), 1e-5);
  EXPECT_EQ(m.radius, 30);
  EXPECT_EQ(m.flag, 1.0f);
}

TEST(PointView, MeasurementModeMarksWithoutShowingTheMarkers) {
  ViewFixture f;
  f.views->ClearShapeGrid();  // as the sequence does when it starts
  DrawPointView(f.Context(), false, {9, 0}, true, 0);
  EXPECT_EQ(f.views->markerGrid[9][0].flag, 1.0f);
  EXPECT_TRUE(f.canvas.rects.empty());
}

TEST(PointView, TestModeShowsEveryMarkerRecordedSoFar) {
  ViewFixture f;
  f.display.displayMode = kTestMode;
  DrawPointView(f.Context(), false, {0, 0}, true, 0);  // row 18, the front column
  f.canvas.Clear();
  DrawPointView(f.Context(), false, {1, 3}, true, 0);  // row 17
  // Row 18: green, blue (middle row), yellow (column 0); row 17: red alone.
  ASSERT_EQ(f.canvas.rects.size(), 4u);
  EXPECT_EQ(f.canvas.rects[0].brush.colour, kRed);
  EXPECT_EQ(f.canvas.rects[1].brush.colour, kGreen);
  EXPECT_EQ(f.canvas.rects[2].brush.colour, kBlue);
  EXPECT_EQ(f.canvas.rects[3].brush.colour, kYellow);
  EXPECT_EQ(f.views->shapeGrid[17][3].radius, 30);
}

TEST(PointView, LastRowAndPositionsOutsideTheGridAreNeverShown) {
  struct Case {
    GridStep angleStep;
    MeasurePosition position;
    bool stored;  // in which row, when stored
    int row;
  } cases[] = {
      {kStep5, {-18, 5}, true, 36},   // the last row is kept but not drawn
      {kStep10, {-9, 5}, true, 18},
      {kStep10, {10, 5}, false, 0},   // above the grid
      {kStep10, {0, 37}, false, 0},   // beyond 360 degrees
      {kStep5, {0, -1}, false, 0},
  };
  for (const Case& c : cases) {
    ViewFixture f;
    f.display.displayMode = kTestMode;
    f.display.angleStep = c.angleStep;
    EXPECT_TRUE(DrawPointView(f.Context(), false, c.position, true, 0));
    EXPECT_TRUE(f.canvas.rects.empty()) << c.position.e << "," << c.position.f;
    EXPECT_EQ(f.canvas.FindText("Matrix") != nullptr, c.stored);
    EXPECT_EQ(f.canvas.FindText("top_limit")->text, "top_limit " + std::to_string(c.position.e) + "     ");
    if (c.stored) {
      EXPECT_EQ(f.views->markerGrid[c.row][c.position.f].flag, 1.0f);
    }
  }
}

TEST(PointView, ClearBalloonPutsEveryMarkerAtTheCentre) {
  ViewFixture f;
  f.display.displayMode = kTestMode;
  f.views->markerGrid[36][0].flag = 0.5f;
  f.views->markerGrid[3][3] = {5, 5, 5, 5, 1.0f};
  f.views->ClearBalloon();
  EXPECT_EQ(f.views->markerGrid[3][3].x, 0);
  EXPECT_EQ(f.views->markerGrid[3][3].flag, 1.0f);
  EXPECT_EQ(f.views->repairMarkerGrid[35][72].flag, 1.0f);
  EXPECT_EQ(f.views->repairMarkerGrid[36][72].flag, 0.0f);
  EXPECT_EQ(f.views->markerGrid[36][0].flag, 0.5f);  // the last row is left alone
  DrawPointView(f.Context(), false, {}, false, 0);
  for (const auto& r : f.canvas.rects) EXPECT_EQ(test::Centre(r), (Point{750, 330}));
  EXPECT_FALSE(f.canvas.rects.empty());
}

TEST(ViewsByMode, SurfaceForColourModesPointViewOtherwise) {
  for (DisplayMode mode : {kMeasurementMode, kRawMode, kCoarseMode, kFineMode, kTestMode}) {
    ViewFixture f;
    f.display.displayMode = mode;
    f.display.angleStep = kStep10;
    RedrawViewsByMode(f.Context(), 4);
    const bool surface = mode != kMeasurementMode && mode != kTestMode;
    EXPECT_EQ(f.canvas.polylines.size(), surface ? 1u : 0u) << static_cast<int>(mode);  // the driver outline
    EXPECT_EQ(f.canvas.FindText("Cycle_Count 4") != nullptr, !surface) << static_cast<int>(mode);
    EXPECT_EQ(f.canvas.calls[0], "rect 420,5,1100,710 pen(0,0,0)w1 brush(255,255,255)");
  }
}

}  // namespace
}  // namespace balloon
