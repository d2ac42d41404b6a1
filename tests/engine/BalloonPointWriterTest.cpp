// Where a published point lands in the balloon matrix: at the place its run captured; the
// bottom pole (V = -90) in every column of the last row; an unknown place nowhere. And the
// count of unsaved points that the window's mark follows.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/BalloonPointWriter.h"

namespace balloon {
namespace {

struct Published {
  Published() { curve.assign(kFrequencyPoints, LevelPhase{90.0f, 0.0f}); }
  void At(BalloonPointWriter& writer, MeasurementPlace place, float level) {
    for (LevelPhase& p : curve) p.level = level;
    writer.OnPointMeasured({place, settings, curve});
  }
  MlsSettings settings;
  std::vector<LevelPhase> curve;
};

TEST(BalloonPointWriterTest, TheBottomPoleFillsItsRowAndEveryOtherPointItsOwnPlace) {
  struct Case {
    GridStep angleStep;
    int lastRow, lastColumn;
  };
  for (const Case& c : {Case{kStep10, 18, 36}, Case{kStep5, 36, 72}}) {
    SCOPED_TRACE(static_cast<int>(c.angleStep));
    auto matrix = std::make_unique<BalloonMatrix>();
    BalloonPointWriter writer(*matrix);
    Published p;
    p.At(writer, MeasurementPlace::At(0, 90, c.angleStep), 90.0f);    // top: 1.0
    p.At(writer, MeasurementPlace::At(0, -90, c.angleStep), 70.0f);   // bottom: 0.1
    for (int h = 0; h <= c.lastColumn; ++h)
      EXPECT_NEAR(matrix->Value(c.lastRow, h, 123).real(), 0.1f, 1e-6) << h;
    EXPECT_EQ(matrix->Value(c.lastRow, c.lastColumn + 1, 123), 0.0f);
    EXPECT_NEAR(matrix->Value(0, 0, 123).real(), 1.0f, 1e-6);
    EXPECT_EQ(matrix->Value(0, c.lastColumn, 123), 0.0f);  // the top is not the bottom
    EXPECT_EQ(writer.UnsavedPoints(), 2);
  }
}

TEST(BalloonPointWriterTest, AnUnknownPlaceWritesNothingAndTheUnsavedStateIsTold) {
  auto matrix = std::make_unique<BalloonMatrix>();
  BalloonPointWriter writer(*matrix);
  std::vector<bool> changes;
  writer.onModifiedChanged = [&](bool modified) { changes.push_back(modified); };
  Published p;
  p.At(writer, MeasurementPlace{}, 80.0f);
  const auto all = matrix->All();
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](float v) { return v == 0.0f; }));
  EXPECT_EQ(writer.UnsavedPoints(), 0);
  p.At(writer, MeasurementPlace::At(350, -20, kStep10), 80.0f);
  EXPECT_NE(matrix->Value(11, 35, 0), 0.0f);
  p.At(writer, MeasurementPlace::At(10, 0, kStep10), 80.0f);
  writer.MarkSaved();
  writer.MarkModified();
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace balloon
