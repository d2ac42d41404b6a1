#include "display/SurfaceView.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/ColourScale.h"
#include "display/ColumnRenderer.h"
#include "display/ViewGeometry.h"
#include "ViewFixture.h"

namespace balloon {
namespace {

using test::ViewFixture;

// Columns a to b inclusive, counting up or down.
std::vector<int> Columns(int a, int b) {
  std::vector<int> out;
  for (int j = a;; j += a <= b ? 1 : -1) {
    out.push_back(j);
    if (j == b) break;
  }
  return out;
}
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(SurfaceView, ColumnOrderFollowsTheViewAngleHalfAndSlice) {
  struct Case {
    int h;
    BalloonHalf half;
    int slice, n;
    std::vector<int> order;
  } cases[] = {
      // From the front: outward from the rear column, the rear column in each run.
      {0, kFullBalloon, 36, 36, Columns(36, 72) + Columns(36, 0)},
      {90, kFullBalloon, 36, 36, Columns(36, 72) + Columns(36, 0)},
      {-1, kFullBalloon, 5, 36, Columns(36, 31) + Columns(36, 41)},
      {-90, kLeftHalf, 5, 18, Columns(18, 23)},
      {45, kRightHalf, 5, 18, Columns(18, 13)},
      {10, kFullBalloon, 36, 18, Columns(18, 36) + Columns(18, 0)},
      {0, kFullBalloon, 0, 36, {36, 36}},
      // From behind: inward from the front columns; 5 degrees never reaches column 36.
      {91, kFullBalloon, 36, 36, Columns(72, 37) + Columns(0, 35)},
      {-91, kFullBalloon, 36, 36, Columns(0, 35) + Columns(72, 37)},
      {-180, kLeftHalf, 36, 36, Columns(72, 37)},
      {180, kFullBalloon, 0, 36, {}},
      // 10 degrees with Slice 19 or more: the inward right run ends on the rear column.
      {120, kRightHalf, 19, 18, Columns(0, 18)},
      {120, kLeftHalf, 36, 18, Columns(36, 19)},
  };
  for (const Case& c : cases) {
    const ColumnOrder order = SurfaceColumnOrder(c.h, c.half, c.slice, c.n);
    const std::vector<int> got(order.columns.begin(), order.columns.begin() + order.count);
    EXPECT_EQ(got, c.order) << "H " << c.h << " half " << static_cast<int>(c.half) << " slice " << c.slice
                            << " n " << c.n;
  }
}

// A full front view draws every column, the rear one twice; the box, the driver and the
// cross are drawn on top, then the labels.
TEST(SurfaceView, CellCountsPerModeAndTheCabinetOnTop) {
  struct Case {
    DisplayMode mode;
    GridStep angleStep;
    std::size_t cells;
  } cases[] = {
      {kRawMode, kStep5, 74 * 36},
      {kCoarseMode, kStep5, 72 * 4 * 36 + 2 * 36},
      {kFineMode, kStep5, 72 * 16 * 36 + 2 * 36},
      {kFineMode, kStep10, 36 * 16 * 18 + 2 * 18},
      {kMeasurementMode, kStep5, 0},
      {kTestMode, kStep5, 0},
  };
  for (const Case& c : cases) {
    ViewFixture f;
    f.display.displayMode = c.mode;
    f.display.angleStep = c.angleStep;
    EXPECT_TRUE(DrawSurfaceView(f.Context(), 460));
    ASSERT_EQ(f.canvas.rects.size(), 1 + c.cells) << "mode " << static_cast<int>(c.mode);
    EXPECT_EQ(f.canvas.rects[0].left, 420);  // the cleared area comes first
    ASSERT_EQ(f.canvas.lines.size(), 12u + 3u);
    ASSERT_EQ(f.canvas.polylines.size(), 1u);
    EXPECT_EQ(f.canvas.polylines[0].size(), 9u);
    EXPECT_EQ(f.canvas.polylines[0].front(), f.canvas.polylines[0].back());
    EXPECT_EQ(f.canvas.lines[0].pen.width, 2);
    EXPECT_EQ(f.canvas.lines[12].pen.colour, (Rgb{0, 0, 164}));
    const auto* matrix = f.canvas.FindText("Matrix  [");
    ASSERT_TRUE(matrix);
    EXPECT_EQ(matrix->text, c.angleStep == kStep5 ? "Matrix  [36] [72]         "
                                                  : "Matrix  [18] [36]         ");
    EXPECT_EQ(f.canvas.texts.back().text, "Side View 0.0 deg  ");
  }
}

TEST(SurfaceView, EmptyBalloonIsDarkBlueAtTheCentreWhateverTheColourMap) {
  ViewFixture f;
  f.display.displayMode = kRawMode;
  f.display.colourMap = 100;
  DrawSurfaceView(f.Context(), 0);
  for (std::size_t i = 1; i < f.canvas.rects.size(); ++i) {
    EXPECT_EQ(f.canvas.rects[i].brush.colour, kColourScale[0]);
    EXPECT_EQ(test::Centre(f.canvas.rects[i]), (Point{750, 330}));
  }
}

// Sets the screen grid so that column j, row i sits at (400 j + 100, 400 i + 100) with
// radius 10 + j + i.
void LatticeScreen(ScreenGrid& grid) {
  for (int i = 0; i < kViewRows; ++i)
    for (int j = 0; j < kViewColumns; ++j)
      grid[i][j] = {400.0f * j + 100, 400.0f * i + 100, 0, 10.0f + j + i};
}

TEST(ColumnRenderer, CoarseInterpolatesTowardTheRearColumn) {
  struct Case {
    int column;
    int toward;  // the neighbour column
  } cases[] = {{0, 1}, {10, 11}, {35, 36}, {37, 36}, {50, 49}, {72, 71}};
  for (const Case& c : cases) {
    ViewFixture f;
    f.display.displayMode = kCoarseMode;
    LatticeScreen(f.views->screenGrid);
    DrawColumn(f.Context(), c.column);
    ASSERT_EQ(f.canvas.rects.size(), 4u * 36);
    const int x = 400 * c.column + 100, xm = 400 * c.column + 100 + 200 * (c.toward - c.column);
    const Point want[4] = {{x, 100}, {xm, 100}, {x, 300}, {xm, 300}};
    // Colours: A's own radius, then the means with B, C and D.
    const double ra = 10 + c.column;
    const double others[3] = {10.0 + c.toward, 11.0 + c.column, 11.0 + c.toward};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(test::Centre(f.canvas.rects[k]), want[k]) << c.column << " cell " << k;
      const unsigned index = k == 0 ? static_cast<unsigned>(1.2 * ra)
                                    : static_cast<unsigned>(1.2 * (ra + others[k - 1]) * 0.5);
      EXPECT_EQ(f.canvas.rects[k].brush.colour, kColourScale[std::min(index, 37u)]);
    }
  }
}

TEST(ColumnRenderer, FineDrawsSixteenCellsInTheStatedOrder) {
  ViewFixture f;
  f.display.displayMode = kFineMode;
  LatticeScreen(f.views->screenGrid);
  DrawColumn(f.Context(), 0);
  ASSERT_EQ(f.canvas.rects.size(), 16u * 36);
  // Patch coordinates (column, row) in quarters of the 400-pixel grid cell.
  const Point order[16] = {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {0, 1}, {2, 1}, {2, 3}, {0, 3},
                           {1, 0}, {3, 0}, {1, 2}, {3, 2}, {1, 1}, {1, 3}, {3, 1}, {3, 3}};
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(test::Centre(f.canvas.rects[k]), (Point{100 + 100 * order[k].x, 100 + 100 * order[k].y}))
        << "cell " << k;
    EXPECT_EQ(f.canvas.rects[k].right - f.canvas.rects[k].left, 6);
  }
  // The centre of the patch has the mean radius of A and D: (10 + 12) / 2 × 1.2 = 13.2.
  EXPECT_EQ(f.canvas.rects[3].brush.colour, kColourScale[13]);
  // The next row's patch starts on row 1.
  EXPECT_EQ(test::Centre(f.canvas.rects[16]), (Point{100, 500}));
}

TEST(ColumnRenderer, CellsPerColumnByMode) {
  struct Case {
    DisplayMode mode;
    GridStep angleStep;
    int column;
    std::size_t cells;
  } cases[] = {
      {kRawMode, kStep5, 10, 36},     {kCoarseMode, kStep5, 10, 144},
      {kFineMode, kStep5, 60, 576},   {kFineMode, kStep10, 20, 288},
      {kCoarseMode, kStep5, 36, 36},  {kFineMode, kStep10, 18, 18},  // the rear column
      {kMeasurementMode, kStep5, 10, 0}, {kTestMode, kStep5, 10, 0},
      {kRawMode, kStep10, 37, 0},  // beyond 2n
  };
  for (const Case& c : cases) {
    ViewFixture f;
    f.display.displayMode = c.mode;
    f.display.angleStep = c.angleStep;
    LatticeScreen(f.views->screenGrid);
    DrawColumn(f.Context(), c.column);
    EXPECT_EQ(f.canvas.rects.size(), c.cells) << "mode " << static_cast<int>(c.mode) << " column " << c.column;
  }
}

}  // namespace
}  // namespace balloon
