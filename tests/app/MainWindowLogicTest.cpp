/*
 * Drives MainWindowLogic against a TestStation, fake controls and a recording canvas. It checks
 * the state shown on a first start, the preferences written on close and read back by a restarted
 * station, and how scroll codes, readouts and radio commands move both the controls and the
 * station's display settings. Every result is read from the doubles: positions, checks, lists and
 * ranges from FakeControls, texts and styles from RecordingCanvas, and shown messages from the
 * station's message double.
 */
#include "app/MainWindowLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/MainWindowLayout.h"
#include "model/Preferences.h"
#include "support/StationFixture.h"

namespace balloon {
namespace {

// Takes station, messages and dir from TestStation; logic is built last, from the fields above it.
class MainWindowLogicTest : public ::testing::Test, protected test::TestStation {
 protected:
  test::FakeControls controls;
  test::RecordingCanvas canvas;
  // Members are constructed in declaration order, so controls and canvas exist before logic gets
  // references to them. Moving this line above them would hand it unconstructed objects.
  MainWindowLogic logic{station, controls, canvas};
};

TEST_F(MainWindowLogicTest, FirstStartIsQuietAndShowsBuiltInState) {
  logic.Start();
  logic.ReadPreferences();
  // With no preferences file yet, reading them shows no message.
  EXPECT_TRUE(messages.shown.empty());

  // These lists, selections, checks, positions and the one range are what Start sets before any
  // preferences exist.
  EXPECT_EQ(controls.lists[3000].size(), 12u);
  EXPECT_EQ(controls.lists[3001][6], "COM21");
  EXPECT_EQ(controls.selections[3000], 4);
  EXPECT_EQ(controls.selections[3001], 3);
  EXPECT_TRUE(controls.checks[1050]);
  EXPECT_FALSE(controls.checks[1051]);
  EXPECT_TRUE(controls.checks[1063]);
  EXPECT_TRUE(controls.checks[1030]);
  EXPECT_EQ(controls.positions[1048], 460);
  EXPECT_EQ(controls.positions[1141], 359);
  EXPECT_EQ(controls.positions[1140], 361);
  EXPECT_EQ(controls.positions[1142], 90);
  EXPECT_EQ((controls.ranges[1140]), (std::pair{0, 720}));

  logic.Paint();
  ASSERT_NE(canvas.FindText("Colour Map = "), nullptr);
  EXPECT_EQ(canvas.FindText("Colour Map = ")->text, "Colour Map = 1.200    ");
  EXPECT_EQ(canvas.FindText("Bin = ")->text, "Bin = 460, Fr = 1877.7, 0.0    ");
  EXPECT_TRUE(canvas.FindText("Bin = ")->style.opaque);
  EXPECT_EQ(canvas.FindText("Disconnected")->x, 240);
  EXPECT_NE(canvas.FindText("MAX"), nullptr);
}

TEST_F(MainWindowLogicTest, CloseWritesPreferencesBeforeAskingAndNoKeepsRunning) {
  const std::string prefs = station.PreferencesPath();
  station.pointWriter.MarkModified();  // the question comes only with unsaved points
  messages.answers = {MessageAnswer::kNo};
  EXPECT_FALSE(logic.RequestClose());
  EXPECT_FALSE(logic.HasShutDown());
  // The preferences file already has its full size although the answer was No, so it is written
  // before the question.
  EXPECT_EQ(std::filesystem::file_size(prefs), kPreferencesBytes);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Last chance to save data !\n\nDO YOU WISH TO EXIT ?");
  EXPECT_EQ(messages.shown[0].buttons, MessageButtons::kYesNo);
  EXPECT_EQ(messages.beeps, std::vector<BeepKind>{BeepKind::kExclamation});

  // A second close answered Yes returns true and shuts down; the earlier No left nothing that
  // blocks it.
  messages.answers = {MessageAnswer::kYes};
  EXPECT_TRUE(logic.RequestClose());
  EXPECT_TRUE(logic.HasShutDown());
}

TEST_F(MainWindowLogicTest, UnwritablePreferencesWarnAndStillAsk) {
  // Creating a folder below the preferences path makes that path itself a directory, so writing
  // the file there fails.
  std::filesystem::create_directories(station.PreferencesPath() + "/blocked");
  station.pointWriter.MarkModified();
  // The first answer dismisses the warning and the second declines the exit question, so the
  // window stays open.
  messages.answers = {MessageAnswer::kOk, MessageAnswer::kNo};
  logic.RequestClose();
  ASSERT_EQ(messages.shown.size(), 2u);
  // The station's words, the file and the system's reason (here: it is a folder).
  EXPECT_THAT(messages.shown[0].text, ::testing::StartsWith("Unable To SAVE Preferences File\n\n" +
                                                            station.PreferencesPath() + "\n"));
  EXPECT_THAT(messages.shown[0].text, ::testing::HasSubstr("folder"));
  // The warning does not replace the exit question: the question still follows as the second
  // message.
  EXPECT_EQ(messages.shown[1].buttons, MessageButtons::kYesNo);
}

TEST_F(MainWindowLogicTest, PreferencesSurviveARestart) {
  station.mls.volume = 42;
  station.stores.calibrationCurve[100] = {-3.5f, 45.0f};
  // No points are marked modified here, so closing writes the preferences without any question and
  // needs no scripted answer.
  logic.RequestClose();

  test::StationDoubles other;
  // A new station on the same folder stands for the program started again; its own doubles keep
  // its messages apart from the first station's.
  Station restarted(other.MakeOutside(), dir.path().string());
  test::FakeControls otherControls;
  test::RecordingCanvas otherCanvas;
  MainWindowLogic again(restarted, otherControls, otherCanvas);
  again.Start();
  again.ReadPreferences();
  // Reading the written file raises no message, and both a plain setting and one calibration entry
  // come back as written.
  EXPECT_TRUE(other.messages.shown.empty());
  EXPECT_EQ(restarted.mls.volume, 42);
  EXPECT_EQ(restarted.stores.calibrationCurve[100].level, -3.5f);
  EXPECT_EQ(restarted.stores.calibrationCurve[100].phase, 45.0f);
}

// Scroll bars: each code against a start position, the resulting setting and bar position.
TEST_F(MainWindowLogicTest, ScrollCodesMoveClampAndRespectTheEnds) {
  logic.Start();
  struct Case {
    int bar;
    int start;
    ScrollCode code;
    int thumb;
    int expected;
  };
  // The ends differ by bar: 1048 stops at 749, 1049 at 100 and 1046 at 72, while 1142 pages from
  // 90 to 100 but from 175 only to 180, not a full page.
  const Case cases[] = {
      {1048, 749, ScrollCode::kLineDown, 0, 749},   // never 750
      {1048, 5, ScrollCode::kPageUp, 0, 0},
      {1048, 5, ScrollCode::kBottom, 0, 749},
      {1049, 100, ScrollCode::kLineDown, 0, 100},
      {1049, 60, ScrollCode::kThumbTrack, 73, 73},
      {1060, 36, ScrollCode::kTop, 0, 0},
      {1046, 70, ScrollCode::kPageDown, 0, 72},
      {1141, 359, ScrollCode::kTop, 0, 359},        // Home does nothing on view bars
      {1140, 361, ScrollCode::kBottom, 0, 361},
      {1142, 90, ScrollCode::kPageDown, 0, 100},
      {1142, 175, ScrollCode::kPageDown, 0, 180},
      {1057, 3, ScrollCode::kEndScroll, 0, 3},
  };
  for (const Case& c : cases) {
    // Each case writes its start into the fake control, so OnScroll works from that position and
    // not from the previous case's result.
    controls.positions[c.bar] = c.start;
    logic.OnScroll(c.bar, c.code, c.thumb);
    EXPECT_EQ(controls.positions[c.bar], c.expected) << "bar " << c.bar;
  }
  // The display settings hold what the last case on each bar left: Bottom on 1048 gives bin 749,
  // the thumb track on 1049 gives 73, Top on 1060 gives 0 and the last page on 1142 gives 180.
  EXPECT_EQ(station.display.bin, 0 + 749);
  EXPECT_EQ(station.display.colourMap, 73);
  EXPECT_EQ(station.display.slice, 0);
  EXPECT_EQ(station.display.viewAngles.side, 180);
}

TEST_F(MainWindowLogicTest, ReadoutsFollowTheirBars) {
  logic.Start();
  controls.positions[1049] = 100;
  // At 100, the top of this bar, Line Down leaves it there and the readout shows 2.000.
  logic.OnScroll(1049, ScrollCode::kLineDown, 0);
  EXPECT_EQ(canvas.texts.back().text, "Colour Map = 2.000    ");

  // r is printed as is: an empty point at (0, 0) gives (-130 + 80) / 2 = -25.
  controls.positions[1048] = 0;
  // Line Down from 0 moves the bar to 1, so the readout names bin 1 and is drawn at (10, 388).
  logic.OnScroll(1048, ScrollCode::kLineDown, 0);
  EXPECT_EQ(canvas.texts.back().text, "Bin = 1, Fr = 10.2, -25.0    ");
  EXPECT_EQ(canvas.texts.back().x, 10);
  EXPECT_EQ(canvas.texts.back().y, 388);
}

TEST_F(MainWindowLogicTest, AnyClickOnPointOrRepairBarsSwitchesToRawMode) {
  logic.Start();
  for (int bar : {1045, 1046, 1055, 1056, 1057, 1058}) {
    // Measurement mode is set again on each pass, so every bar is tested from the same start and
    // not from the raw mode the previous bar left.
    logic.OnCommand(cmd::kMeasurementMode);
    ASSERT_EQ(station.display.displayMode, kMeasurementMode);
    // End Scroll moves nothing, yet it is enough to switch to raw mode and move the check from
    // 1050 to 1051.
    logic.OnScroll(bar, ScrollCode::kEndScroll, 0);
    EXPECT_EQ(station.display.displayMode, kRawMode) << bar;
    EXPECT_TRUE(controls.checks[1051]);
    EXPECT_FALSE(controls.checks[1050]);
  }
}

TEST_F(MainWindowLogicTest, RadioGroupsCheckOneAndSetTheirSetting) {
  logic.Start();
  // Each command sets its display setting and moves the check within its own radio group.
  logic.OnCommand(cmd::kStep10);
  EXPECT_EQ(station.display.angleStep, kStep10);
  EXPECT_TRUE(controls.checks[1031]);
  EXPECT_FALSE(controls.checks[1030]);
  logic.OnCommand(cmd::kFineMode);
  EXPECT_EQ(station.display.displayMode, kFineMode);
  EXPECT_TRUE(controls.checks[1053]);
  EXPECT_FALSE(controls.checks[1050]);
  logic.OnCommand(cmd::kRight);
  EXPECT_EQ(station.display.balloonHalf, kRightHalf);
  EXPECT_TRUE(controls.checks[1062]);
  EXPECT_FALSE(controls.checks[1063]);
}

}  // namespace
}  // namespace balloon
