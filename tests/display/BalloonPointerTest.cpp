// The read-out under the pointer against the renderer: a balloon with one hot spot is drawn,
// the pixels that show the hot spot's colour are found in the picture, and the read-out
// at one of them must name the hot spot, seen from the front, the side, the back, from
// above and below, in Raw and Fine mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ViewFixture.h"
#include "display/BalloonPointer.h"
#include "display/ColourScale.h"
#include "display/SurfaceView.h"
#include "display/ViewGeometry.h"

namespace balloon {
namespace {

using test::ViewFixture;

// The balloon area as the recorded rectangles leave it, one colour per pixel.
struct Picture {
  static constexpr int kWidth = 1210, kHeight = 790;
  std::vector<Rgb> pixels = std::vector<Rgb>(std::size_t(kWidth) * kHeight, kWhite);

  explicit Picture(const test::RecordingCanvas& canvas) {
    for (const auto& r : canvas.rects)
      for (int y = std::max(r.top, 0); y < std::min(r.bottom, kHeight); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, kWidth); ++x)
          pixels[std::size_t(y) * kWidth + std::size_t(x)] = r.brush.colour;
  }
  Rgb At(int x, int y) const { return pixels[std::size_t(y) * kWidth + std::size_t(x)]; }
};

struct HotSpot {
  const char* seen;
  ViewAngleSettings angles;
  std::vector<GridPoint> points;  // all hot; the first is the one looked for
};

TEST(BalloonPointer, TheReadOutNamesTheHotSpotWhereThePictureShowsIt) {
  const std::vector<GridPoint> frontPole = [] {
    std::vector<GridPoint> all;
    for (int v = 0; v <= 36; ++v) all.push_back({v, 0}), all.push_back({v, 72});
    return all;
  }();
  const HotSpot cases[] = {
      {"front", {360, 360, 90}, {{18, 6}}},
      {"front, turned and tilted", {340, 350, 90}, {{10, 64}}},
      {"side", {270, 360, 90}, {{18, 18}}},
      {"back", {540, 360, 90}, {{18, 30}}},
      {"above", {360, 290, 90}, {{33, 12}}},
      {"below", {360, 430, 90}, {{3, 12}}},
      {"the front pole, turned", {330, 340, 90}, frontPole},
  };
  for (const DisplayMode mode : {kRawMode, kFineMode}) {
    for (const HotSpot& c : cases) {
      SCOPED_TRACE(std::string(c.seen) + (mode == kRawMode ? ", Raw" : ", Fine"));
      ViewFixture f;
      f.display.displayMode = mode;
      f.display.viewAngles = c.angles;
      f.display.colourRangeDb = 40;
      for (int v = 0; v <= 36; ++v)
        for (int h = 0; h <= 72; ++h) f.SetLevel(v, h, -40.0);  // 50 dB SPL
      for (const GridPoint p : c.points) f.SetLevel(p.vertical, p.horizontal, 0.0);  // 90 dB
      ASSERT_TRUE(DrawSurfaceView(f.Context(), 100));
      const Rgb hot = kColourScale[ColourIndex(40.0, ColourMappingOf(f.display, f.views->maxRadius))];
      const Picture picture(f.canvas);

      // The hot pixel nearest to where the hot spot projects.
      const ScreenRecord& s = f.views->screenGrid[c.points[0].vertical][c.points[0].horizontal];
      int bestX = -1, bestY = -1;
      double best = 1e9;
      for (int y = 6; y < 710; ++y)
        for (int x = 421; x < 1100; ++x) {
          if (!(picture.At(x, y) == hot)) continue;
          const double d = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y);
          if (d < best) best = d, bestX = x, bestY = y;
        }
      ASSERT_GE(bestX, 0) << "the hot spot is hidden in this view";

      const auto reading = ReadingAt(*f.views, *f.matrix, f.display, bestX, bestY);
      ASSERT_TRUE(reading) << bestX << ", " << bestY;
      const bool named = std::find_if(c.points.begin(), c.points.end(), [&](GridPoint p) {
                           return p.vertical == reading->point.vertical &&
                                  p.horizontal == reading->point.horizontal;
                         }) != c.points.end();
      EXPECT_TRUE(named) << PointerText(*reading) << " at " << bestX << ", " << bestY;
      EXPECT_NEAR(reading->levelDb, 90.0, 1e-3);
      EXPECT_EQ(reading->verticalDeg, 90 - 5 * reading->point.vertical);
      EXPECT_EQ(reading->horizontalDeg, 5 * reading->point.horizontal);
    }
  }
}

}  // namespace
}  // namespace balloon
