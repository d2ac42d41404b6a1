// The main window reaches the turntables: its commands, move timers, port boxes, status
// panel and shutdown.

#include <gtest/gtest.h>

#include "app/WindowStation.h"

namespace balloon {
namespace {

class MainWindowTurntablesTest : public ::testing::Test, protected test::WindowStation {};

TEST_F(MainWindowTurntablesTest, ConnectJogMoveEndAndShutdownGoThroughTheWindow) {
  logic.OnCommand(1012);  // "Connect TT2"
  EXPECT_EQ(ports.lines["COM4"].Written().size(), 5u);
  canvas.Clear();
  logic.Paint();
  ASSERT_NE(canvas.FindText("Connected"), nullptr);
  EXPECT_EQ(canvas.FindText("Connected")->y, 435);
  ASSERT_NE(canvas.FindText("Disconnected"), nullptr);
  EXPECT_EQ(canvas.FindText("Disconnected")->y, 20);

  logic.OnCommand(1015);  // TT2 "+5 Deg"
  EXPECT_TRUE(station.turntables.IsBusy(TurntableId::kTt2));
  EXPECT_EQ(clock.Period(4001), 3735);
  ASSERT_NE(canvas.FindText("Rotating"), nullptr);  // the window's status panel shows it
  EXPECT_EQ(canvas.FindText("Rotating")->y, 488);
  clock.Advance(3735);  // the window's timer ends the move
  EXPECT_FALSE(station.turntables.IsBusy(TurntableId::kTt2));
  // V reads as the run reads it: the loudspeaker's tilt, +90 at the start, 5 more.
  EXPECT_NE(canvas.FindText("Current V-Angle = 95 deg"), nullptr);
  EXPECT_EQ(ports.lines["COM4"].Written().back(), "|2.1\r\n");

  controls.selections[3000] = 0;
  logic.OnCommand(3000);
  EXPECT_EQ(station.turntables.Link(TurntableId::kTt1).portIndex, 0);

  logic.Shutdown();
  EXPECT_EQ(ports.lines["COM4"].closes, 1);
  EXPECT_FALSE(station.turntables.IsConnected(TurntableId::kTt2));
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace balloon
