// A newcomer's first balloon, through the real window and dialog on the simulated station
// driven by the Qt event loop as in the program (unpaced): "Connect TT1", "Connect TT2",
// "Measurements", "10deg Step", "RUN Test", then the balloon in Fine mode.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <functional>

#include "app/MainWindowLayout.h"
#include "mls/MlsDialogControls.h"
#include "sim/SimulatedStation.h"
#include "support/StationFixture.h"
#include "ui/MainWindow.h"
#include "ui/MlsDialog.h"
#include "ui/SimulationPump.h"

namespace balloon {
namespace {

TEST(SimulatedWindowTest, RunTestMeasuresAWholeBalloonShownInFineMode) {
  SimulatedStation simulated;
  test::RecordingMessages messages;
  test::ScriptedFileChooser files;
  test::TempDir dir;
  SimulationLoop& loop = simulated.Loop();
  Station station(Outside{messages, files, loop, loop, simulated.SerialPorts()},
                  dir.path().string());
  station.engine.SetSoundCard(&simulated.Card());
  MainWindow window(station);
  loop.SetTimerTarget(&window.Logic());
  loop.SetTimeScale(0);  // as fast as the processor allows
  SimulationPump pump(loop);
  window.show();
  window.Start();
  pump.Start();
  // Runs the Qt event loop until `done`, for at most five minutes.
  const auto runUntil = [](const std::function<bool()>& done) {
    QElapsedTimer wall;
    wall.start();
    while (!done() && wall.elapsed() < 300'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  };
  const auto click = [&](QWidget& parent, int id) {
    auto* button = parent.findChild<QAbstractButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  };

  click(window, 1004);  // Connect TT1
  click(window, 1012);  // Connect TT2
  click(window, cmd::kMeasurements);
  auto* dialog = window.findChild<MlsDialog*>();
  ASSERT_NE(dialog, nullptr);
  // The operator picks "32767" and measures live rather than from a stored recording.
  auto* length = dialog->findChild<QComboBox*>(QString::number(mls::kMlsLengthList));
  ASSERT_NE(length, nullptr);
  length->setCurrentIndex(2);
  emit length->activated(2);
  auto* savedIr = dialog->findChild<QCheckBox*>(QString::number(mls::kSavedIrCheck));
  ASSERT_NE(savedIr, nullptr);
  if (savedIr->isChecked()) QTest::mouseClick(savedIr, Qt::LeftButton);
  ASSERT_FALSE(station.mls.savedIrOn);
  messages.shown.clear();

  click(window, cmd::kStep10);
  click(window, cmd::kRunTest);
  auto* progress = window.findChild<QProgressBar*>("sequenceProgress");
  ASSERT_NE(progress, nullptr);
  runUntil([&] { return station.sequence.running == 0 || progress->value() >= 100; });
  EXPECT_TRUE(progress->isVisible());
  EXPECT_NE(window.windowTitle().toStdString().find(" / 667 points"), std::string::npos)
      << window.windowTitle().toStdString();
  runUntil([&] { return station.sequence.running == 0; });

  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Process Completed"});
  EXPECT_FALSE(progress->isVisible());
  for (int v = 0; v <= 18; ++v)
    for (int h = 0; h <= 36; ++h)
      ASSERT_NE(station.stores.matrix.Value(v, h, 460), 0.0f) << v << ", " << h;

  // Fine mode draws the measured balloon: the view fills with the colour scale's colours.
  const QImage before = window.ClientImage().copy(420, 5, 680, 705);
  click(window, cmd::kFineMode);
  const QImage after = window.ClientImage().copy(420, 5, 680, 705);
  int changed = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x) changed += before.pixel(x, y) != after.pixel(x, y);
  EXPECT_GT(changed, 680 * 705 / 10);
}

}  // namespace
}  // namespace balloon
