// The SPL plot read at a glance: phase on a scale of its own without the wrap lines, and
// a dB axis that can follow the curves.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "mls/DialogPlots.h"
#include "support/Doubles.h"

namespace balloon {
namespace {

using test::RecordingCanvas;

class ReadablePlotsTest : public ::testing::Test {
 protected:
  void Show(int slot) { stores->curves.Slot(slot).look = {true, {0, 0, 0, 1, 0}}; }
  void Draw() {
    canvas.Clear();
    DrawSplPlot({canvas, 752, 352}, true, *stores, settings, sequence, GridPoint{});
  }

  std::unique_ptr<MeasurementStores> stores = std::make_unique<MeasurementStores>();
  RecordingCanvas canvas;
  MlsSettings settings;
  MeasurementSequenceState sequence;
};

TEST_F(ReadablePlotsTest, PhaseWrapsBreakTheLineAndThePhaseHasItsOwnScale) {
  // A falling phase that wraps from -180 to +180 twice.
  const auto phase = stores->curves.Slot(12).values;
  for (int x = 0; x < 750; ++x) {
    double p = 170.0 - x * 1.0;
    while (p < -180.0) p += 360.0;
    phase[x] = static_cast<float>(p);
  }
  Show(12);
  settings.showPhase = true;
  Draw();
  ASSERT_EQ(canvas.polylines.size(), 3u);  // two wraps: three pieces
  for (const auto& piece : canvas.polylines)
    for (std::size_t i = 1; i < piece.size(); ++i)
      EXPECT_LE(std::abs(piece[i].y - piece[i - 1].y), 1) << "a line across the plot";
  // The scale: -180..180 degrees over the plot's height, right of the plot, the ends
  // inside its height.
  for (const auto& [text, y] : {std::pair{"180", 0}, {"135", 43 - 6}, {"0", 175 - 6}, {"-90", 262 - 6},
                                {"-180", 352 - 13}}) {
    const auto* label = canvas.FindText(text);
    ASSERT_NE(label, nullptr) << text;
    EXPECT_EQ(label->x, 752 + 4);
    EXPECT_EQ(label->y, y) << text;
  }
  settings.showPhase = false;
  Draw();
  EXPECT_EQ(canvas.FindText("-180"), nullptr);
}

TEST_F(ReadablePlotsTest, TheDbAxisFollowsTheCurvesWhenAsked) {
  const auto level = stores->curves.Slot(3).values;
  std::fill_n(level.begin(), 750, -12.0f);  // 78 dB SPL
  level[400] = -8.5f;                       // the loudest: 81.5 dB
  Show(3);
  struct Case {
    bool follows;
    double top;
  } cases[] = {{false, 110.0}, {true, 90.0}};  // 81.5 rounded up to 85, plus 5
  for (const Case& c : cases) {
    settings.splAxisFollows = c.follows;
    EXPECT_EQ(SplAxisTopDb(*stores, settings), c.top);
    Draw();
    ASSERT_EQ(canvas.polylines.size(), 1u);
    // y = 5 × (top - SPL), 5 pixels per dB below the top edge.
    EXPECT_EQ(canvas.polylines[0][0].y, int(5 * (c.top - 78.0)));
    RecordingCanvas scale;
    DrawDbScale({scale, 30, 378}, &settings, stores.get());
    ASSERT_FALSE(scale.texts.empty());
    EXPECT_EQ(scale.texts.front().text, std::to_string(int(c.top)));
    EXPECT_EQ(scale.texts[14].text, std::to_string(int(c.top) - 70));
  }
  // Nothing shown: the axis stays where it is by default.
  stores->curves.Slot(3).look.shown = false;
  EXPECT_EQ(SplAxisTopDb(*stores, settings), 110.0);
}

}  // namespace
}  // namespace balloon
