// One grid type answers every question about the measurement grid of a step: its size, the
// indices of turntable angles and the angles of its rows and columns.

#include <gtest/gtest.h>

#include "model/Grid.h"

namespace balloon {
namespace {

TEST(Grid, BothStepsHaveTheirRowsColumnsAndAngles) {
  struct Case {
    GridStep step;
    int stepDegrees, rows, columns, lastRow, seamColumn, equatorRow;
  };
  for (const Case c : {Case{kStep5, 5, 37, 73, 36, 72, 18}, Case{kStep10, 10, 19, 37, 18, 36, 9}}) {
    SCOPED_TRACE(c.stepDegrees);
    const Grid grid = Grid(c.step);
    EXPECT_EQ(grid.Step(), c.step);
    EXPECT_EQ(grid.StepDegrees(), c.stepDegrees);
    EXPECT_EQ(grid.Rows(), c.rows);
    EXPECT_EQ(grid.Columns(), c.columns);
    EXPECT_EQ(grid.LastRow(), c.lastRow);
    EXPECT_EQ(grid.SeamColumn(), c.seamColumn);
    EXPECT_EQ(grid.EquatorRow(), c.equatorRow);
    // Rows run from +90° to −90°, columns from 0° to 360°; an angle's index is the row or
    // column of that angle, both ways round.
    EXPECT_EQ(grid.TiltOfRow(0), 90);
    EXPECT_EQ(grid.TiltOfRow(grid.EquatorRow()), 0);
    EXPECT_EQ(grid.TiltOfRow(grid.LastRow()), -90);
    EXPECT_EQ(grid.AngleOfColumn(grid.SeamColumn()), 360);
    for (int v = 0; v <= grid.LastRow(); ++v) {
      for (int h = 0; h <= grid.SeamColumn(); ++h) {
        ASSERT_EQ(grid.IndexOf(grid.TiltOfRow(v), grid.AngleOfColumn(h)), (GridIndex{v, h}));
      }
    }
  }
  // The 10° grid is the 5° grid's every other row and column.
  EXPECT_EQ(Grid(kStep10).Rows() * 2 - 1, Grid(kStep5).Rows());
  // The matrix holds the larger grid, with one column to spare.
  EXPECT_EQ(Grid(kStep5).Rows(), kGridRows);
  EXPECT_EQ(Grid(kStep5).Columns() + 1, kGridColumns);
}

TEST(Grid, AnglesBetweenStepsFallTowardZeroAndCodesOutsideTheFileAreRefused) {
  const Grid five = Grid(kStep5);
  EXPECT_EQ(five.IndexOf(7, 13), (GridIndex{17, 2}));   // +5° row, 10° column
  EXPECT_EQ(five.IndexOf(-7, 13), (GridIndex{19, 2}));  // −5° row
  // A kept step other than 1 is the 5° grid, as the station has always read it; a file's
  // step must be 0 or 1.
  EXPECT_EQ(Grid::StepOfCode(7), kStep5);
  EXPECT_EQ(Grid::StepOfCode(1), kStep10);
  EXPECT_EQ(Grid::OfReadCode(0), five);
  EXPECT_EQ(Grid::OfReadCode(1), Grid(kStep10));
  EXPECT_FALSE(Grid::OfReadCode(2).has_value());
  EXPECT_FALSE(Grid::OfReadCode(-1).has_value());
}

}  // namespace
}  // namespace balloon
