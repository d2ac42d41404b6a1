#include "print/PageLayout.h"

#include <gtest/gtest.h>

#include <climits>

namespace balloon {
namespace {

TEST(PageLayoutTest, PageRectangleFollowsScaleOffsetsAndHeightMode) {
  struct Case {
    int scale, full;
    const char *left, *top;
    PageSize page;
    PageRect expected;
  };
  const Case cases[] = {
      // The start settings on a 4,800 × 6,600 page.
      {80, 0, "300", "400", {4800, 6600}, {300, 400, 4140, 3040}},
      // 100 % at full height: the picture also moves 100 units to the right.
      {100, 1, "300", "400", {4800, 6600}, {400, 400, 5200, 7000}},
      // k = 3 and 5: integer tenths, multiplication before division.
      {30, 0, "0", "0", {4801, 6601}, {0, 0, 1440, 990}},
      {50, 1, "10", "20", {4799, 6599}, {110, 20, 2509, 3319}},
      // Offsets are read by their leading number; text without one counts as 0.
      {80, 0, "12ab", "", {1000, 1000}, {12, 0, 812, 400}},
      {80, 0, "-50", "  7", {1000, 1000}, {-50, 7, 750, 407}},
  };
  for (const Case& c : cases) {
    PrintSettings s;
    s.scalePercent = c.scale;
    s.fullHeight = c.full;
    s.leftText = c.left;
    s.topText = c.top;
    EXPECT_EQ(PageRectangle(s, c.page), c.expected) << c.scale << " " << c.left;
  }
}

TEST(PageLayoutTest, HugeOffsetsAndPagesDoNotOverflow) {
  PrintSettings s;
  s.scalePercent = 100;
  s.fullHeight = 1;
  s.leftText = "99999999999";
  s.topText = "2147483647";
  const PageRect r = PageRectangle(s, {INT_MAX, INT_MAX});
  EXPECT_EQ(r.left, INT_MAX);
  EXPECT_EQ(r.right, INT_MAX);
  EXPECT_EQ(r.bottom, INT_MAX);
}

TEST(PageLayoutTest, ColourCountIsTwoToTheBitsModulo32) {
  const std::pair<int, const char*> cases[] = {
      {1, "2"}, {4, "16"}, {8, "256"}, {16, "65536"}, {24, "16777216"}, {32, "1"}};
  for (const auto& [bits, text] : cases) EXPECT_EQ(ColourCountText(bits), text) << bits;
}

}  // namespace
}  // namespace balloon
