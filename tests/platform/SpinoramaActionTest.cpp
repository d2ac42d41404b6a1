/*
 * Checks the spinorama menu action: adding it to a window, triggering it with a chosen file name,
 * and calling the save directly. Before each test the fixture fills the station's matrix with a
 * closed-form balloon on the 10-degree grid, so there is data to write. The station doubles queue
 * the file dialog's answers and record every message shown.
 */
#include "platform/SpinoramaAction.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QWidget>
#include <filesystem>

#include "support/ClosedFormBalloons.h"
#include "support/StationFixture.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

class SpinoramaAction : public ::testing::Test, protected test::TestStation {
 protected:
  void SetUp() override {
    station.display.angleStep = kStep10;
    test::FillPistonBalloon(station.stores.matrix, kStep10, station.axis, 0.1);
  }
};

TEST_F(SpinoramaAction, WritesTheThreeFilesWhereTheOperatorChoseAndSaysSo) {
  QWidget window;
  AddSpinoramaAction(window, station);
  ASSERT_EQ(window.actions().size(), 1);
  EXPECT_EQ(window.actions()[0]->text(), "Spinorama...");
  test::TempDir out;
  // The chosen name's base, Box, gives all three output names: "Box spinorama.png", "Box spin.txt"
  // and "Box reflections.txt".
  files.answers.push_back(out.File("Box.png"));
  window.actions()[0]->trigger();
  EXPECT_EQ(QImage(QString::fromStdString(out.File("Box spinorama.png"))).size(), QSize(1100, 650));
  EXPECT_TRUE(fs::exists(out.path() / "Box spin.txt"));
  EXPECT_TRUE(fs::exists(out.path() / "Box reflections.txt"));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kInformation);
  EXPECT_EQ(messages.shown[0].caption, "Zarn Motor Controller");
  EXPECT_NE(messages.shown[0].text.find("3 spinorama files written to"), std::string::npos);
}

TEST_F(SpinoramaAction, CancellingWritesNothingAndFailuresAreReported) {
  SaveSpinorama(station);  // no answer: cancelled
  EXPECT_TRUE(messages.shown.empty());
  // A directory that does not exist makes the writing fail, and the single warning names the spin
  // text path under it.
  files.answers.push_back(dir.File("missing/Box.png"));
  SaveSpinorama(station);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
  EXPECT_NE(messages.shown[0].text.find("missing/Box spin.txt"), std::string::npos);
}

}  // namespace
}  // namespace balloon
