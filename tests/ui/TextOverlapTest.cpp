// No text of the main window runs into another text or under a control, at 1x with the
// fonts the platform adapter uses. A canvas collects the boxes of the texts still on the
// screen (a later text at the same place, or a fill over a text, removes it), then every
// pair is checked.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPushButton>
#include <QRect>
#include <string>
#include <vector>

#include "app/MainWindowLayout.h"
#include "platform/QtCanvas.h"
#include "sim/VirtualSerialPorts.h"
#include "support/ClosedFormBalloons.h"
#include "support/StationFixture.h"
#include "ui/MainWindow.h"

namespace balloon {
namespace {

class TextBoxCanvas : public Canvas {
 public:
  struct Box {
    QRect rect;
    std::string text;
  };

  void FillRect(int left, int top, int right, int bottom, Rgb) override {
    Erase(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
  }
  void Rectangle(int left, int top, int right, int bottom, const Pen&, const Brush& brush) override {
    if (!brush.hollow) Erase(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
  }
  void Line(int, int, int, int, const Pen&) override {}
  void Polyline(std::span<const Point>, const Pen&) override {}
  void SetPixel(int, int, Rgb) override {}
  void Text(int x, int y, std::string_view text, const TextStyle& style) override {
    const QFontMetrics metrics(FontFor(style.font));
    const QString full = QString::fromUtf8(text.data(), int(text.size()));
    // An opaque text's trailing blanks are there to cover older text: they erase, but
    // only the written part counts as text.
    if (style.opaque) Erase(QRect(x, y, metrics.horizontalAdvance(full), metrics.height()));
    std::erase_if(boxes, [&](const Box& b) { return b.rect.topLeft() == QPoint(x, y); });
    const QString written = full.trimmed();
    if (written.isEmpty()) return;
    // The ink, not the cell: a cell's leading above the capitals covers nothing.
    const QRect ink = metrics.tightBoundingRect(written).translated(x, y + metrics.ascent());
    boxes.push_back({ink, written.toStdString()});
  }

  std::vector<Box> boxes;

 private:
  void Erase(const QRect& area) {
    std::erase_if(boxes, [&](const Box& b) { return area.contains(b.rect); });
  }
};

TEST(TextOverlapTest, NoTextOfTheMainWindowRunsIntoAnother) {
  test::RecordingMessages messages;
  test::ScriptedFileChooser files;
  test::ManualClock clock;
  VirtualMotor horizontal{clock}, vertical{clock};
  VirtualSerialPorts ports{horizontal, vertical};
  test::TempDir dir;
  Station station{Outside{messages, files, clock, clock, ports}, dir.path().string()};
  MainWindow window{station};
  window.show();
  window.Start();

  // The window's own logic draws on the recording canvas from here on.
  TextBoxCanvas canvas;
  MainWindowLogic logic(station, window.ControlsOf(), canvas);
  clock.target = &logic;
  logic.Start();
  test::FillPistonBalloon(station.stores.matrix, kStep5, station.axis, 0.1, 90.0);
  logic.OnCommand(cmd::kRawMode);
  logic.Paint();
  logic.OnCommand(cmd::kConnectTt1);
  logic.OnCommand(cmd::kConnectTt2);
  logic.OnCommand(1040);  // TT1 +10 deg
  logic.OnCommand(1042);  // TT2 +10 deg: speed and time read-outs
  clock.Advance(60'000);
  logic.OnScroll(bar::kBin, ScrollCode::kThumbPosition, 749);
  logic.OnScroll(bar::kColourMap, ScrollCode::kThumbPosition, 100);
  logic.OnScroll(bar::kSlice, ScrollCode::kThumbPosition, 36);
  logic.OnScroll(bar::kSourceHorizontal, ScrollCode::kThumbPosition, 72);
  logic.OnScroll(bar::kTargetVertical, ScrollCode::kThumbPosition, 36);
  logic.OnCommand(cmd::kFineMode);

  std::vector<std::string> problems;
  const auto& boxes = canvas.boxes;
  ASSERT_GT(boxes.size(), 20u);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      if (boxes[i].rect.intersects(boxes[j].rect))
        problems.push_back("\"" + boxes[i].text + "\" and \"" + boxes[j].text + "\"");
  // A text under a control is hidden by it (the view bars, the radio buttons).
  for (const ControlPlacement& c : MainWindowControls()) {
    const QRect control(c.x, c.y, c.width, c.height);
    for (const auto& b : boxes)
      if (b.rect.intersects(control))
        problems.push_back("\"" + b.text + "\" under control " + std::to_string(c.id));
  }
  EXPECT_TRUE(problems.empty()) << [&] {
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    return all;
  }();
}

}  // namespace
}  // namespace balloon
