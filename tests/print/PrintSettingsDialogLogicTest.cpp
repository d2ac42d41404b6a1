/*
 * Tests the print settings dialog's logic against fake controls keyed by control id, so each check
 * reads or sets a text, list, selection or check box directly. Open fills the controls from the
 * settings. The scale list and the height radios change the settings as soon as their command
 * arrives. OK (command 1) copies the edited texts back, while Cancel (2) leaves them.
 */
#include "print/PrintSettingsDialogLogic.h"

#include <gtest/gtest.h>

#include "support/Doubles.h"

namespace balloon {
namespace {

class PrintSettingsDialogLogicTest : public ::testing::Test {
 protected:
  PrintSettings settings;
  test::FakeControls controls;
  PrintSettingsDialogLogic logic{settings, controls};
};

TEST_F(PrintSettingsDialogLogicTest, OpeningShowsTheSettingsAndThePrinter) {
  settings.printer = {"Office", "PCL6", "USB001"};
  settings.colourCountText = "256";
  logic.Open();
  EXPECT_EQ(controls.texts[7001], "Office");
  EXPECT_EQ(controls.texts[7000], "PCL6");
  EXPECT_EQ(controls.texts[7002], "USB001");
  EXPECT_EQ(controls.texts[7005], "");
  // The list puts 100 % first, so the default 80 % is item 3, not item 0.
  EXPECT_EQ(controls.lists[809], (std::vector<std::string>{"100 %", "30 %", "50 %", "80 %"}));
  EXPECT_EQ(controls.selections[809], 3);  // 80 %
  EXPECT_FALSE(controls.checks[807]);
  EXPECT_TRUE(controls.checks[808]);
  EXPECT_EQ(controls.texts[810], "300");
  EXPECT_EQ(controls.texts[811], "400");
  EXPECT_EQ(controls.texts[812], "256");
}

TEST_F(PrintSettingsDialogLogicTest, ScaleListSetsTheScaleAndShowsItsText) {
  logic.Open();
  const std::pair<int, int> items[] = {{0, 100}, {1, 30}, {2, 50}, {3, 80}};
  for (const auto& [item, percent] : items) {
    controls.selections[809] = item;
    EXPECT_EQ(logic.OnCommand(809), DialogOutcome::kStayOpen);
    EXPECT_EQ(settings.scalePercent, percent);
    // Each pick also writes its percent as text, such as "30 %" for item 1.
    EXPECT_EQ(controls.texts[7005], std::to_string(percent) + " %");
  }
  controls.selections[809] = -1;  // no caret item: nothing changes
  logic.OnCommand(809);
  EXPECT_EQ(settings.scalePercent, 80);
}

TEST_F(PrintSettingsDialogLogicTest, HeightRadiosAreExclusive) {
  logic.Open();
  // Each radio command sets fullHeight and checks its own radio while clearing the other: 807
  // gives 1 and 808 gives 0.
  logic.OnCommand(807);
  EXPECT_EQ(settings.fullHeight, 1);
  EXPECT_TRUE(controls.checks[807]);
  EXPECT_FALSE(controls.checks[808]);
  logic.OnCommand(808);
  EXPECT_EQ(settings.fullHeight, 0);
  EXPECT_FALSE(controls.checks[807]);
  EXPECT_TRUE(controls.checks[808]);
}

TEST_F(PrintSettingsDialogLogicTest, OkKeepsTheEditsCutToTheirLengths) {
  logic.Open();
  controls.texts[810] = "1234567";
  controls.texts[811] = "55";
  controls.texts[812] = "1234567890";
  // OK cuts the left offset to 6 characters and the colour count to 9, so "1234567" becomes
  // "123456" and "1234567890" becomes "123456789"; "55" is short enough to stay whole.
  EXPECT_EQ(logic.OnCommand(1), DialogOutcome::kOk);
  EXPECT_EQ(settings.leftText, "123456");
  EXPECT_EQ(settings.topText, "55");
  EXPECT_EQ(settings.colourCountText, "123456789");
}

TEST_F(PrintSettingsDialogLogicTest, CancelLeavesTheTexts) {
  logic.Open();
  controls.texts[810] = "999";
  // Cancel returns kCancel and keeps the offset text that Open showed, 300.
  EXPECT_EQ(logic.OnCommand(2), DialogOutcome::kCancel);
  EXPECT_EQ(settings.leftText, "300");
}

}  // namespace
}  // namespace balloon
