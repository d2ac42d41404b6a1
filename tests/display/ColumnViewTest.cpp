#include "display/ColumnView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ViewFixture.h"

namespace balloon {
namespace {

using test::ViewFixture;

TEST(ColumnView, SideLabelAndCellsDependOnTheColumn) {
  struct Case {
    GridStep angleStep;
    int column;
    const char* label;
    int x;
    std::size_t cells;
  } cases[] = {
      {kStep10, 40, "Left 40   ", 650, 0},  // beyond 2n: no cells
      {kStep10, 30, "Right 30   ", 800, 18},  // right of the rear column, still "Right"
      {kStep5, 37, "Left 37   ", 650, 36},
      {kStep5, 36, "Right 36   ", 800, 36},
  };
  for (const Case& c : cases) {
    ViewFixture f;
    f.display.displayMode = kRawMode;
    f.display.angleStep = c.angleStep;
    EXPECT_TRUE(DrawColumnView(f.Context(), 460, c.column));
    EXPECT_EQ(f.canvas.rects.size(), 1 + c.cells) << c.column;
    EXPECT_EQ(f.canvas.lines.size(), 3u);  // the cross
    const auto& last = f.canvas.texts.back();
    EXPECT_EQ(last.text, c.label);
    EXPECT_EQ((Point{last.x, last.y}), (Point{c.x, 680}));
    EXPECT_EQ(f.canvas.FindText("Matrix")->x, 450);
  }
}

// Source and target on the same point: two squares on one spot, the second label over
// the first.
TEST(RepairView, EqualPointsAreMarkedTwiceOnTheSameSpot) {
  ViewFixture f;
  f.SetLevel(18, 18, 0.0);  // radius 40, 90 degrees round on the middle row: on +x
  f.display.viewAngles.side = 100;
  EXPECT_TRUE(DrawRepairView(f.Context(), false, {18, 18}, {18, 18}, 460));
  ASSERT_EQ(f.canvas.rects.size(), 2u);
  // 40 units along x at distance 700, the side angle of 10 degrees turning it down.
  const long double c = 10 * M_PIl / 180, unit = 5500.0L / 700;
  const Point spot{static_cast<int>(750 + 40 * std::cos(c) * unit),
                   static_cast<int>(330 + 40 * std::sin(c) * unit)};
  EXPECT_EQ(test::Centre(f.canvas.rects[0]), spot);
  for (const auto& r : f.canvas.rects) {
    EXPECT_TRUE(r.brush.hollow);
    EXPECT_EQ(r.pen.width, 2);
    EXPECT_EQ(r.right - r.left, 10);
    EXPECT_EQ(test::Centre(r), test::Centre(f.canvas.rects[0]));
  }
  std::vector<const test::RecordingCanvas::TextCall*> labels;
  for (const auto& t : f.canvas.texts)
    if (t.text == "18-18  ") labels.push_back(&t);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->x, test::Centre(f.canvas.rects[0]).x + 7);
  EXPECT_EQ(labels[0]->style.font, FontRole::kLabel);
  EXPECT_EQ(f.canvas.FindText("From Matrix")->text, "From Matrix  [18] [18]    ");
  EXPECT_EQ(f.canvas.FindText("To Matrix")->x, 800);
  EXPECT_EQ(f.canvas.FindText("Side Measure")->text, "Side Measure 10 deg     ");
  EXPECT_EQ(f.canvas.FindText("Horizontal Measure")->text, "Horizontal Measure 90 deg     ");
  // The repair grid keeps only the target.
  EXPECT_EQ(f.views->repairMarkerGrid[18][18].radius, 40);
}

TEST(RepairView, PointsOutsideTheGridAreNamedButNotMarked) {
  ViewFixture f;
  f.display.angleStep = kStep10;
  DrawRepairView(f.Context(), false, {20, 5}, {3, 40}, 460);
  EXPECT_TRUE(f.canvas.rects.empty());
  EXPECT_EQ(f.canvas.FindText("From Matrix")->text, "From Matrix  [20] [5]    ");
  EXPECT_EQ(f.canvas.FindText("To Matrix")->text, "To Matrix  [3] [40]    ");
  EXPECT_EQ(f.canvas.FindText("Vertical Measure")->text, "Vertical Measure 200 deg     ");
  // The target is stored all the same.
  EXPECT_EQ(f.views->repairMarkerGrid[3][40].flag, 1.0f);
  EXPECT_EQ(f.views->repairMarkerGrid[20][5].flag, 0.0f);
}

}  // namespace
}  // namespace balloon
