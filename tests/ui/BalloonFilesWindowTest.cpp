// "Save Data" and "Load Data" pressed on the real window.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>

#include "support/StationFixture.h"
#include "ui/MainWindow.h"

namespace balloon {
namespace {

// Saving with a queued path names the window after the file. Loading that file back restores the
// saved kStep10, so 1031 ends checked even though 1030 was clicked in between.
TEST(BalloonFilesWindowTest, SaveAndLoadButtonsSetTheTitleAndTheStepRadios) {
  test::TestStation s;
  MainWindow window(s.station);
  window.show();
  window.Start();
  s.messages.shown.clear();
  const std::string path = s.dir.File("window.bal");

  s.station.display.angleStep = kStep10;
  // The chooser answers each save or load with the next queued path.
  s.files.answers.push_back(path);
  QTest::mouseClick(window.findChild<QPushButton*>("1036"), Qt::LeftButton);
  EXPECT_EQ(window.windowTitle().toStdString(), "Balloon Test - " + path);
  EXPECT_EQ(std::filesystem::file_size(path), 16'647'072u);

  QTest::mouseClick(window.findChild<QRadioButton*>("1030"), Qt::LeftButton);  // 5deg Step
  s.files.answers.push_back(path);
  QTest::mouseClick(window.findChild<QPushButton*>("1037"), Qt::LeftButton);
  EXPECT_TRUE(s.messages.shown.empty());
  EXPECT_TRUE(window.findChild<QRadioButton*>("1031")->isChecked());
  EXPECT_FALSE(window.findChild<QRadioButton*>("1030")->isChecked());
}

}  // namespace
}  // namespace balloon
