/*
 * Checks the main window built on a TestStation. Controls, found by their numbers as object names,
 * sit at fixed rectangles with their texts. Scroll bars and radio buttons pass through the
 * window's logic into station.display, closing asks only when data is unsaved, and the panel
 * paints known colours into the client image. The fixture points the test clock at the window's
 * logic and starts the window before each test.
 */
#include "ui/MainWindow.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "support/StationFixture.h"

namespace balloon {
namespace {

class MainWindowTest : public ::testing::Test, protected test::TestStation {
 protected:
  MainWindow window{station};
  void SetUp() override {
    clock.target = &window.Logic();
    window.show();
    window.Start();
  }
  // Each control's object name is its number, so lookups go by number, and a wrong id gives null.
  template <typename T = QWidget>
  T* Control(int id) {
    return window.findChild<T*>(QString::number(id));
  }
};

// A sample of the main window's controls at their places.
TEST_F(MainWindowTest, ControlsSitAtTheirPlacesWithTheirTexts) {
  struct Expected {
    int id;
    const char* text;
    int x, y, w, h;
  };
  const Expected expected[] = {
      {1004, "Connect TT1", 10, 10, 110, 30}, {1011, "-0.1 Deg", 170, 190, 70, 20},
      {3000, nullptr, 130, 10, 80, 60},       {1024, "RUN Test", 260, 100, 120, 20},
      {1048, nullptr, 10, 407, 160, 15},      {1054, "Test Mode", 165, 320, 90, 20},
      {1063, "Full", 205, 390, 55, 20},       {1022, "Abort TT2", 10, 640, 110, 20},
      {1059, "Repair", 170, 700, 70, 40},     {1141, nullptr, 420, 715, 683, 20},
      {1140, nullptr, 1105, 5, 20, 710},      {1142, nullptr, 395, 5, 20, 710},
  };
  for (const Expected& e : expected) {
    QWidget* w = Control(e.id);
    ASSERT_NE(w, nullptr) << e.id;
    EXPECT_EQ(w->geometry(), QRect(e.x, e.y, e.w, e.h)) << e.id;
    // Rows without text are checked by place only; the rest must be buttons carrying that text.
    if (e.text) {
      auto* button = qobject_cast<QAbstractButton*>(w);
      ASSERT_NE(button, nullptr) << e.id;
      EXPECT_EQ(button->text().toStdString(), e.text);
    }
  }
  EXPECT_EQ(window.windowTitle().toStdString(), "Balloon Test");
  EXPECT_EQ(window.size(), QSize(1210, 790));
  // Twelve scroll bars are direct children of the window.
  EXPECT_EQ(window.findChildren<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly).size(), 12);
  EXPECT_EQ(Control<QScrollBar>(1140)->orientation(), Qt::Vertical);
  EXPECT_EQ(Control<QListWidget>(3000)->currentItem()->text().toStdString(), "COM5");
  EXPECT_EQ(Control<QListWidget>(3001)->currentItem()->text().toStdString(), "COM4");
  EXPECT_TRUE(Control<QRadioButton>(1050)->isChecked());
}

TEST_F(MainWindowTest, ScrollBarArrowMovesByOneThroughTheLogic) {
  QScrollBar* bin = Control<QScrollBar>(1048);
  // The bin bar starts at 460. One step adds 1, and the logic mirrors the value in
  // station.display.bin, up to 749 at the maximum.
  ASSERT_EQ(bin->value(), 460);
  bin->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(bin->value(), 461);
  EXPECT_EQ(station.display.bin, 461);
  bin->triggerAction(QAbstractSlider::SliderToMaximum);
  EXPECT_EQ(station.display.bin, 749);
  QScrollBar* view = Control<QScrollBar>(1141);
  view->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(view->value(), 359);
}

TEST_F(MainWindowTest, ClickingARadioChecksOnlyItsMode) {
  // Clicking 1052 selects the coarse mode and unchecks 1050, the radio checked at start.
  QTest::mouseClick(Control<QRadioButton>(1052), Qt::LeftButton);
  EXPECT_EQ(station.display.displayMode, kCoarseMode);
  EXPECT_TRUE(Control<QRadioButton>(1052)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(1050)->isChecked());
  // Clicking the checked one again leaves it checked.
  QTest::mouseClick(Control<QRadioButton>(1052), Qt::LeftButton);
  EXPECT_TRUE(Control<QRadioButton>(1052)->isChecked());
}

TEST_F(MainWindowTest, CloseAnsweredNoKeepsTheWindowThenYesCloses) {
  station.pointWriter.MarkModified();  // asked only when there is unsaved data
  // Each question takes the next queued answer: No refuses the close, and Yes lets it go through.
  messages.answers = {MessageAnswer::kNo};
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  messages.answers = {MessageAnswer::kYes};
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, PanelIsPaintedIntoTheClientImage) {
  const QImage& image = window.ClientImage();
  EXPECT_EQ(image.pixelColor(385, 37), QColor(255, 0, 0));    // TT1 box: disconnected
  EXPECT_EQ(image.pixelColor(1145, 700), QColor(0, 0, 128));  // legend's lowest bar
  EXPECT_EQ(image.pixelColor(300, 545), QColor(158, 194, 216));  // the panel's background
  // The point view of Measurement mode: a white area framed in black, an empty balloon's
  // points all at its centre.
  EXPECT_EQ(image.pixelColor(600, 600), QColor(255, 255, 255));
  EXPECT_EQ(image.pixelColor(420, 600), QColor(0, 0, 0));
}

}  // namespace
}  // namespace balloon
