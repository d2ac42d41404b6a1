// "Save Data" and "Load Data" reached through the main window's commands.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/MainWindowLayout.h"
#include "app/MainWindowLogic.h"
#include "support/StationFixture.h"

namespace balloon {
namespace {

struct Window {
  explicit Window(Station& station) : logic(station, controls, canvas) {
    logic.onTitle = [this](const std::string& t) { title = t; };
    logic.Start();
  }
  test::FakeControls controls;
  test::RecordingCanvas canvas;
  MainWindowLogic logic;
  std::string title;
};

// Every value's bits and the file's layout are the file's own round trip (BalloonFileTest);
// here a balloon saved through the window's command comes back after a restart.
TEST(MainWindowBalloonFilesTest, BalloonSavedBeforeARestartLoadsBackIdentically) {
  auto before = std::make_unique<test::TestStation>();
  Station& first = before->station;
  for (int v = 0; v < 37; v += 9)
    for (int h = 0; h < 73; h += 8) first.stores.matrix.SetValue(v, h, v + h, {0.001f * v, -0.5f * h});
  first.display.angleStep = kStep10;
  first.display.displayMode = kRawMode;
  Window window1(first);
  const std::string path = before->dir.File("run1.bal");
  before->files.answers.push_back(path);
  window1.logic.OnCommand(cmd::kSaveData);
  EXPECT_EQ(window1.title, "Balloon Test - " + path);
  EXPECT_TRUE(before->messages.shown.empty());

  test::TestStation after;  // a new program start
  Window window2(after.station);
  EXPECT_TRUE(window2.controls.checks[cmd::kStep5]);
  window2.canvas.Clear();
  after.files.answers.push_back(path);
  window2.logic.OnCommand(cmd::kLoadData);

  EXPECT_TRUE(after.messages.shown.empty());
  EXPECT_EQ(std::memcmp(after.station.stores.matrix.All().data(), first.stores.matrix.All().data(),
                        kMatrixBytes),
            0);
  EXPECT_EQ(after.station.display.angleStep, kStep10);
  EXPECT_FALSE(window2.controls.checks[cmd::kStep5]);
  EXPECT_TRUE(window2.controls.checks[cmd::kStep10]);
  EXPECT_EQ(window2.title, "Balloon Test - " + path);
  EXPECT_FALSE(window2.canvas.calls.empty());  // the views were redrawn
}

}  // namespace
}  // namespace balloon
