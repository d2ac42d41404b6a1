// The sequence's progress as the operator sees it: the window title and the thin bar
// below the sequence status box, gone again when the sequence ends.

#include <gtest/gtest.h>

#include <QProgressBar>

#include "support/StationFixture.h"
#include "ui/MainWindow.h"

namespace balloon {
namespace {

class MainWindowProgressTest : public ::testing::Test, protected test::TestStation {
 protected:
  MainWindow window{station};
  void SetUp() override {
    window.show();
    window.Start();
  }
  // The bar is found by its object name.
  QProgressBar* Bar() { return window.findChild<QProgressBar*>("sequenceProgress"); }
};

TEST_F(MainWindowProgressTest, TitleAndBarFollowTheSequenceAndCoverNoControl) {
  ASSERT_NE(Bar(), nullptr);
  EXPECT_FALSE(Bar()->isVisible());
  // Only the window's direct, visible children are checked for overlap with the bar's rectangle.
  for (QWidget* w : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (w != Bar() && w->isVisible()) {
      EXPECT_FALSE(w->geometry().intersects(Bar()->geometry())) << w->objectName().toStdString();
    }
  }
  EXPECT_TRUE(QRect(215, 89, 178, 10).contains(Bar()->geometry()));

  // onProgress takes the points done and the total. With none done, the title says the time left
  // is still being estimated; later calls give an estimate instead.
  window.Logic().onProgress(0, 667, -1);
  EXPECT_TRUE(Bar()->isVisible());
  EXPECT_EQ(window.windowTitle().toStdString(), "Balloon Test - 0 / 667 points, estimating time left");
  window.Logic().onProgress(120, 667, -1);
  EXPECT_EQ(Bar()->value(), 120);
  EXPECT_EQ(Bar()->maximum(), 667);
  const std::string title = window.windowTitle().toStdString();
  EXPECT_TRUE(title.starts_with("Balloon Test - 120 / 667 points, about ")) << title;
  EXPECT_TRUE(title.ends_with(" left")) << title;

  // A total of 0 hides the bar and restores the plain title.
  window.Logic().onProgress(120, 0, -1);  // stopped
  EXPECT_FALSE(Bar()->isVisible());
  EXPECT_EQ(window.windowTitle().toStdString(), "Balloon Test");
}

}  // namespace
}  // namespace balloon
