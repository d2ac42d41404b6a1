#include "display/ViewGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/ColumnView.h"
#include "display/PointView.h"
#include "display/SurfaceView.h"
#include "model/DrawingResources.h"
#include "ViewFixture.h"

namespace balloon {
namespace {

using test::ViewFixture;

ViewProjection At(int hs, int vs, int ss) { return ViewProjection(ViewAnglesOf({hs, vs, ss})); }

TEST(ViewProjection, TurnsAndProjectsLikeTheClosedForm) {
  // 5500 / 700 = 7.857...: one model unit at the balloon distance.
  const float unit = 5500.0f / 700.0f;
  struct Case {
    const char* what;
    int hs, vs, ss;
    float x, y, z;
    float sx, sy;
  } cases[] = {
      // No turn: X = x, Y = -y, depth = d - z.
      {"plain x", 360, 360, 90, 10, 0, 0, 750 + 10 * unit, 330},
      {"plain y up the screen", 360, 360, 90, 0, 10, 0, 750, 330 - 10 * unit},
      {"plain z toward the viewer", 360, 360, 90, 1, 0, 100, 750 + 5500.0f / 600, 330},
      // Horizontal a = 90: X = z, depth = d + x.
      {"horizontal 90, front to the right", 450, 360, 90, 0, 0, 10, 750 + 10 * unit, 330},
      {"horizontal 90, x recedes", 450, 360, 90, 10, 0, 0, 750, 330},
      // Vertical b = 90: Y = z, depth = d - y.
      {"vertical 90, front down", 360, 450, 90, 0, 0, 10, 750, 330 + 10 * unit},
      // Side c = 90: X = y, Y = x.
      {"side 90", 360, 360, 180, 10, 0, 0, 750, 330 + 10 * unit},
  };
  for (const Case& c : cases) {
    const ScreenPosition s = At(c.hs, c.vs, c.ss).Project(c.x, c.y, c.z, kBalloonDistance);
    EXPECT_NEAR(s.x, c.sx, 1e-3) << c.what;
    EXPECT_NEAR(s.y, c.sy, 1e-3) << c.what;
  }
}

TEST(ViewProjection, DepthBelowOneIsTakenAsOne) {
  // Depth 700 - 750 = -50: the point is drawn as if at depth 1, not dropped or mirrored.
  const ScreenPosition s = At(360, 360, 90).Project(1, 1, 750, kBalloonDistance);
  EXPECT_FLOAT_EQ(s.x, 750 + 5500);
  EXPECT_FLOAT_EQ(s.y, 330 - 5500);
}

TEST(ViewGeometry, AxisCrossAtZeroAnglesCollapsesTheZAxisToTheCentre) {
  test::RecordingCanvas canvas;
  DrawAxisCross(canvas, At(360, 360, 90), kDarkBluePen2);
  ASSERT_EQ(canvas.lines.size(), 3u);
  // ±23 units at distance 400 are ±316.25 pixels, truncated.
  EXPECT_EQ(canvas.lines[0].x1, 433);
  EXPECT_EQ(canvas.lines[0].x2, 1066);
  EXPECT_EQ(canvas.lines[1].y1, 646);
  EXPECT_EQ(canvas.lines[1].y2, 13);
  const auto& z = canvas.lines[2];
  EXPECT_EQ((Point{z.x1, z.y1}), (Point{750, 330}));
  EXPECT_EQ((Point{z.x2, z.y2}), (Point{750, 330}));
}

TEST(ViewGeometry, LevelRadiusShiftsBy80AndHalvesAndIsNeverNegativeOrNonFinite) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::complex<float> value;
    float radius;
  } cases[] = {
      {{0, 0}, 0},              // -130 dB
      {{1e-4f, 0}, 0},          // -80 dB
      {{1, 0}, 40},             // 0 dB
      {{0, -0.1f}, 30},         // -20 dB, phase does not matter
      {{inf, 0}, 0},
      {{0, -inf}, 0},
      {{nan, 1}, 0},
      {{3.4e38f, 3.4e38f}, static_cast<float>((10 * std::log10(2 * 3.4e38L * 3.4e38L) + 80) / 2)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(LevelRadius(c.value), c.radius, 1e-3) << c.value;
  }
}

TEST(ViewGeometry, ShapePutsTheFrontOnPlusZAndTheRearOnMinusZ) {
  auto shape = std::make_unique<PointGrid>();
  for (auto& row : *shape)
    for (auto& p : row) p.radius = 10;
  ComputeShape(*shape, 5, 37, 73);
  const auto expect = [&](int v, int h, long double x, long double y, long double z) {
    const PointRecord& p = (*shape)[v][h];
    EXPECT_NEAR(p.x, x, 1e-5) << v << "," << h;
    EXPECT_NEAR(p.y, y, 1e-5) << v << "," << h;
    EXPECT_NEAR(p.z, z, 1e-5) << v << "," << h;
    EXPECT_EQ(p.flag, 1.0f);
  };
  expect(18, 0, 0, 0, 10);    // front
  expect(18, 36, 0, 0, -10);  // rear
  expect(18, 72, 0, 0, 10);   // front again
  expect(18, 18, 10, 0, 0);   // 90 degrees round, middle row: on +x
  expect(0, 18, 0, -10, 0);   // top row, 90 degrees round: x = 0
  // Tilt 30 degrees (row 12), horizontal 50 degrees (column 10).
  const long double u = 30 * M_PIl / 180, v = 50 * M_PIl / 180;
  expect(12, 10, 10 * std::sin(v) * std::cos(u), -10 * std::sin(u) * std::sin(v), 10 * std::cos(v));
}

// Each view with an invalid horizontal angle draws the message and nothing else, and
// leaves the grids alone.
TEST(ViewGeometry, HorizontalViewOutsidePlusMinus180DrawsOnlyTheMessage) {
  struct Case {
    int hs;
    bool valid;
    const char* message;
  } cases[] = {{540, true, nullptr},
               {180, true, nullptr},
               {541, false, "Invalid Horizontal View -181.0 deg  "},
               {179, false, "Invalid Horizontal View 181.0 deg  "}};
  for (const Case& c : cases) {
    ViewFixture f;
    f.display.viewAngles.horizontal = c.hs;
    f.display.displayMode = kFineMode;
    f.views->markerGrid[18][0].flag = 7;
    const bool results[] = {
        DrawSurfaceView(f.Context(), 460),
        DrawColumnView(f.Context(), 460, 3),
        DrawPointView(f.Context(), false, {0, 0}, true, 0),
        DrawRepairView(f.Context(), false, {1, 1}, {2, 2}, 460),
    };
    for (bool r : results) EXPECT_EQ(r, c.valid) << c.hs;
    if (c.valid) {
      EXPECT_TRUE(f.canvas.FindText("Horizontal View"));
      continue;
    }
    // Surface and column view clear the area first; point and repair view do not.
    ASSERT_EQ(f.canvas.calls.size(), 6u) << c.hs;
    ASSERT_EQ(f.canvas.texts.size(), 4u);
    for (const auto& t : f.canvas.texts) {
      EXPECT_EQ(t.text, c.message);
      EXPECT_EQ((Point{t.x, t.y}), (Point{430, 15}));
      EXPECT_EQ(t.style.font, FontRole::kTitle);
      EXPECT_EQ(t.style.colour, (Rgb{196, 32, 0}));
    }
    EXPECT_EQ(f.views->markerGrid[18][0].flag, 7);
    EXPECT_EQ(f.views->shapeGrid[0][0].flag, 0);
  }
}

TEST(ViewGeometry, LabelsShowTheThreeViewAngles) {
  test::RecordingCanvas canvas;
  DrawViewLabels(canvas, {300, 400, 30});
  ASSERT_EQ(canvas.texts.size(), 3u);
  EXPECT_EQ(canvas.texts[0].text, "Horizontal View 60.0 deg  ");
  EXPECT_EQ(canvas.texts[1].text, "Vertical View 40.0 deg  ");
  EXPECT_EQ(canvas.texts[2].text, "Side View -60.0 deg  ");
  EXPECT_EQ(canvas.texts[2].y, 55);
}

TEST(ViewGeometry, PixelsTruncateTowardZeroAndStayInsideIntRange) {
  EXPECT_EQ(ToPixel(433.99f), 433);
  EXPECT_EQ(ToPixel(-2.7f), -2);
  EXPECT_EQ(ToPixel(std::numeric_limits<float>::quiet_NaN()), -(1 << 20));
  EXPECT_EQ(ToPixel(std::numeric_limits<float>::infinity()), 1 << 20);
  EXPECT_EQ(ToPixel(-3e38f), -(1 << 20));
}

}  // namespace
}  // namespace balloon
