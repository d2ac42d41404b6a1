// The status panel draws the turntables' and the sequence's events: the port boxes, the
// status boxes, the sequence box, TT2's timing and the point view's marks, each at its
// place, in its colour, with its text.

#include "app/StatusPanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/DrawingResources.h"
#include "support/Doubles.h"
#include "support/SerialDoubles.h"

namespace balloon {
namespace {

constexpr TurntableId kTt1 = TurntableId::kTt1, kTt2 = TurntableId::kTt2;
constexpr Rgb kGreen{0, 255, 0}, kRed{255, 0, 0}, kOrange = kStatusOrange,
              kWindow{158, 194, 216};

class StatusPanelTest : public ::testing::Test {
 protected:
  StatusPanelTest() {
    ports.lines["COM5"];
    ports.lines["COM4"];
    display.angleStep = kStep10;
  }

  // The fill of the last box drawn with its corner at (left, top); black when there is none.
  Rgb LastBoxAt(int left, int top) const {
    for (auto it = canvas.rects.rbegin(); it != canvas.rects.rend(); ++it)
      if (it->left == left && it->top == top && !it->brush.hollow) return it->brush.colour;
    return kBlack;
  }
  // The text drawn starting with `prefix`; fails the test when there is none.
  const test::RecordingCanvas::TextCall& TextOf(std::string_view prefix) const {
    const test::RecordingCanvas::TextCall* call = canvas.FindText(prefix);
    if (!call) ADD_FAILURE() << "no text " << prefix;
    static const test::RecordingCanvas::TextCall none{};
    return call ? *call : none;
  }

  test::ManualClock clock;
  test::RecordingMessages messages;
  test::ScriptedPortOpener ports{clock};
  MeasurementSequenceState sequence;
  Turntables tables{{messages, clock, clock, ports}, sequence};
  std::unique_ptr<BalloonViews> views = std::make_unique<BalloonViews>();
  std::unique_ptr<BalloonMatrix> matrix = std::make_unique<BalloonMatrix>();
  DisplaySettings display;
  test::RecordingCanvas canvas;
  StatusPanel panel{{canvas, tables, *views, *matrix, display, sequence}};
};

TEST_F(StatusPanelTest, PortBoxesShowEachLinksState) {
  panel.DrawPortBoxes();
  EXPECT_EQ(LastBoxAt(220, 15), kRed);
  EXPECT_EQ(LastBoxAt(220, 430), kRed);
  ASSERT_EQ(canvas.texts.size(), 2u);
  EXPECT_EQ(canvas.texts[0].text, "Disconnected");
  EXPECT_EQ(canvas.texts[0].y, 20);
  EXPECT_EQ(canvas.texts[1].text, "Disconnected");
  EXPECT_EQ(canvas.texts[1].y, 435);

  tables.Connect(kTt2);
  canvas.Clear();
  panel.DrawPortBoxes();
  EXPECT_EQ(LastBoxAt(220, 15), kRed);
  EXPECT_EQ(LastBoxAt(220, 430), kGreen);
  EXPECT_EQ(canvas.texts[1].text, "Connected");

  // A port that takes no more bytes: the link is shown failed until it is connected again.
  tables.Connect(kTt1);
  ports.lines["COM4"].failingWrites = {int(ports.lines["COM4"].writes.size())};
  EXPECT_FALSE(tables.Move(kTt2, 5, +1));
  canvas.Clear();
  panel.DrawPortBoxes();
  EXPECT_EQ(canvas.texts[0].text, "Connected");
  EXPECT_EQ(LastBoxAt(220, 15), kGreen);
  EXPECT_EQ(canvas.texts[1].text, "Link failed");
  EXPECT_EQ(LastBoxAt(220, 430), kRed);
}

// Which turntable → where its port box and the texts of a connect and a choice go.
TEST_F(StatusPanelTest, AConnectAndAChosenPortFillThePortBox) {
  struct Case {
    TurntableId id;
    int boxTop, textY, selectedX, selectedNameX;
  };
  for (const Case& c : {Case{kTt1, 15, 20, 230, 330}, Case{kTt2, 430, 435, 240, 340}}) {
    SCOPED_TRACE(c.boxTop);
    canvas.Clear();
    panel.LinkConnected(c.id, "COM5");
    EXPECT_EQ(LastBoxAt(220, c.boxTop), kGreen);
    EXPECT_EQ(TextOf("Connected to").x, 240);
    EXPECT_EQ(TextOf("Connected to").y, c.textY);
    EXPECT_EQ(TextOf("COM5").x, 340);

    canvas.Clear();
    panel.PortChosen(c.id, "COM21");
    EXPECT_EQ(LastBoxAt(220, c.boxTop), kWindow);
    EXPECT_EQ(TextOf("Selected Port").x, c.selectedX);
    EXPECT_EQ(TextOf("Selected Port").y, c.textY);
    EXPECT_EQ(TextOf("COM21").x, c.selectedNameX);
  }
}

TEST_F(StatusPanelTest, MovesAndAbortsFillTheTurntablesStatusBoxes) {
  panel.Rotating(kTt1);
  EXPECT_EQ(LastBoxAt(5, 65), kRed);
  EXPECT_EQ(TextOf("Rotating").x, 20);
  EXPECT_EQ(TextOf("Rotating").y, 68);

  canvas.Clear();
  tables.SetTrackedTenths(kTt2, 100);
  panel.AngleChanged(kTt2, -80, false);  // free again: green, V as tracked
  EXPECT_EQ(LastBoxAt(5, 485), kGreen);
  EXPECT_EQ(TextOf("Current V-Angle = 10 deg").x, 10);
  EXPECT_EQ(TextOf("Current V-Angle = 10 deg").y, 488);

  canvas.Clear();
  panel.AngleChanged(kTt1, 40, true);  // held by the sequence: neutral
  EXPECT_EQ(LastBoxAt(5, 65), kWindow);
  EXPECT_EQ(TextOf("Current H-Angle = 40 deg").x, 10);

  canvas.Clear();
  panel.Aborted(kTt1, true, false);
  EXPECT_EQ(LastBoxAt(5, 65), kGreen);
  EXPECT_EQ(TextOf("Aborted").x, 20);
  EXPECT_EQ(canvas.FindText("- angle unknown"), nullptr);

  canvas.Clear();
  panel.Aborted(kTt1, true, true);  // cut short
  EXPECT_EQ(TextOf("- angle unknown").x, 90);
  EXPECT_EQ(TextOf("- angle unknown").y, 68);

  canvas.Clear();
  panel.Aborted(kTt2, false, true);  // never reached the motor
  EXPECT_EQ(LastBoxAt(5, 485), kRed);
  EXPECT_EQ(TextOf("Abort failed").x, 20);
  EXPECT_EQ(canvas.FindText("Aborted"), nullptr);
  EXPECT_EQ(canvas.FindText("- angle unknown"), nullptr);
}

TEST_F(StatusPanelTest, Tt2TimingGoesBelowAbortTt2) {
  panel.Tt2MoveTimed(Tt2MoveTimeMs(5));
  const auto& rpm = TextOf("RPM = ");
  const auto& time = TextOf("i = ");
  EXPECT_EQ(rpm.text, "RPM = 48, RPS = 0.80   ");
  EXPECT_EQ(time.text, "i = 1388, Time  = 3735 ms   ");
  // Below "Abort TT2", clear of the Repair group.
  EXPECT_EQ(rpm.x, 10);
  EXPECT_EQ(rpm.y, 664);
  EXPECT_EQ(time.x, 10);
  EXPECT_EQ(time.y, 681);
  EXPECT_TRUE(rpm.style.opaque);
}

TEST_F(StatusPanelTest, EachStopIsMarkedOrangeThenRedAndEachMoveGreen) {
  panel.RunBegun();
  panel.StopReached(0, 90);
  EXPECT_EQ(views->markerGrid[0][0].radius, 30.0f);  // marker at the top, column 0
  EXPECT_EQ(LastBoxAt(5, 65), kOrange);
  EXPECT_EQ(LastBoxAt(5, 485), kOrange);
  EXPECT_EQ(TextOf("Current H-Angle = 0 deg").y, 68);
  EXPECT_EQ(TextOf("Current V-Angle = 90 deg").y, 488);

  panel.Measuring(0, 90);
  EXPECT_EQ(LastBoxAt(215, 65), kRed);
  EXPECT_EQ(TextOf("MLS H=0, V=90 deg").x, 218);
  EXPECT_EQ(TextOf("MLS H=0, V=90 deg").y, 68);

  panel.MovedOn(10, 90);
  EXPECT_EQ(LastBoxAt(215, 65), kGreen);
  EXPECT_EQ(TextOf("Rotating H=10, V=90 deg").x, 218);

  views->shapeGrid[3][4].radius = 7;
  panel.RunBegun();  // a new run starts from an empty shape
  EXPECT_EQ(views->shapeGrid[3][4].radius, 0.0f);
}

TEST_F(StatusPanelTest, AStoppedRunGoesBackToTheIdleLook) {
  panel.RunStopped(40, std::nullopt);
  EXPECT_EQ(LastBoxAt(215, 65), kBackground);
  EXPECT_EQ(LastBoxAt(5, 65), kGreen);
  EXPECT_EQ(LastBoxAt(5, 485), kGreen);
  EXPECT_EQ(TextOf("Current H-Angle = 40 deg").x, 10);
  EXPECT_EQ(TextOf("V-Angle unknown").y, 488);

  canvas.Clear();
  panel.RunStopped(std::nullopt, -90);
  EXPECT_EQ(TextOf("H-Angle unknown").y, 68);
  EXPECT_EQ(TextOf("Current V-Angle = -90 deg").x, 10);
}

TEST_F(StatusPanelTest, AFinishedRunSaysSoAndFreesTheTurntables) {
  panel.MovedOn(0, -90);
  panel.RunFinished();
  EXPECT_EQ(LastBoxAt(215, 65), kGreen);
  EXPECT_EQ(TextOf("Process Completed").x, 218);
  EXPECT_EQ(LastBoxAt(5, 65), kGreen);
  EXPECT_EQ(LastBoxAt(5, 485), kGreen);
  EXPECT_EQ(TextOf("Current H-Angle = 0 deg").x, 10);
  EXPECT_EQ(TextOf("Current V-Angle = 90 deg").y, 488);  // where this panel's TT2 stands
}

TEST_F(StatusPanelTest, ThePreviewMarksEachStopItShows) {
  views->markerGrid[20][5] = {1, 2, 3, 4, 5};
  panel.PreviewBegun();
  EXPECT_EQ(views->markerGrid[20][5].radius, 0.0f);  // the old markers are gone
  EXPECT_EQ(views->markerGrid[20][5].flag, 1.0f);

  panel.PreviewStopShown(9, 0);  // top row, column 0
  EXPECT_NE(views->markerGrid[0][0].radius, 0.0f);
  panel.PreviewStopShown(8, 36);
  EXPECT_NE(views->markerGrid[1][36].radius, 0.0f);
  EXPECT_EQ(views->markerGrid[1][0].radius, 0.0f);
  panel.PreviewStopShown(-8, 0);  // the last row, V = -80
  EXPECT_NE(views->markerGrid[17][0].radius, 0.0f);

  const std::size_t drawn = canvas.calls.size();
  panel.RunFinished();  // drawn again without a new mark
  EXPECT_GT(canvas.calls.size(), drawn);
  EXPECT_EQ(views->markerGrid[18][0].radius, 0.0f);
}

}  // namespace
}  // namespace balloon
