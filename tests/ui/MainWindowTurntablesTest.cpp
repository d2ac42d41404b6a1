// The window on the simulated station: its turntable buttons drive the virtual motors.

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>

#include "sim/VirtualSerialPorts.h"
#include "support/StationFixture.h"
#include "ui/MainWindow.h"

namespace balloon {
namespace {

class MainWindowTurntablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.target = &window.Logic();
    window.show();
    window.Start();
    messages.shown.clear();  // no preferences file in a fresh folder
  }
  void Click(int id) {
    auto* button = window.findChild<QPushButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }
  QColor Pixel(int x, int y) { return window.grab().toImage().pixelColor(x, y); }

  test::RecordingMessages messages;
  test::ScriptedFileChooser files;
  test::ManualClock clock;
  VirtualMotor horizontal{clock}, vertical{clock};
  VirtualSerialPorts ports{horizontal, vertical};
  test::TempDir dir;
  Station station{Outside{messages, files, clock, clock, ports}, dir.path().string()};
  MainWindow window{station};
};

TEST_F(MainWindowTurntablesTest, ConnectTurnsTheBoxesGreenAndJogsTurnTheVirtualTurntables) {
  // Inside the port boxes, clear of their texts.
  EXPECT_EQ(Pixel(386, 37), QColor(255, 0, 0));
  Click(1004);
  Click(1012);
  EXPECT_EQ(Pixel(386, 37), QColor(0, 255, 0));
  EXPECT_EQ(Pixel(386, 452), QColor(0, 255, 0));

  Click(1040);  // TT1 +10°
  Click(1040);  // ignored: TT1 is busy
  Click(1016);  // TT2 −5°
  EXPECT_EQ(Pixel(195, 80), QColor(255, 0, 0));  // "Rotating"
  while (clock.FireNext()) {
  }
  EXPECT_EQ(Pixel(195, 80), QColor(0, 255, 0));
  EXPECT_NEAR(horizontal.AngleDegrees(), 10.0, 1e-12);
  EXPECT_NEAR(vertical.AngleDegrees(), -5.0, 1e-12);

  Click(1000);  // TT1 +90°, aborted after 2 s at 4000 steps a second
  clock.Advance(2000);
  Click(1021);
  EXPECT_NEAR(horizontal.AngleDegrees(), 10.0 + 8000.0 / 1389, 1e-9);
  EXPECT_FALSE(station.turntables.IsBusy(TurntableId::kTt1));
  EXPECT_FALSE(clock.IsRunning(4000));
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace balloon
