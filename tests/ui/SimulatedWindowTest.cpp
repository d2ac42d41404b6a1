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
#include <cmath>
#include <complex>
#include <functional>
#include <memory>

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

  // After the last stop (H = 0, V = -90) the station offers to turn back to the start.
  ASSERT_GE(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[0], "Process Completed");
  EXPECT_EQ(messages.Texts()[1], "Return the turntables to the start (H=0, V=+90)?");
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

// Run, abort, resume and save through the real window and dialog; every question gets
// its first answer (OK, Yes): back to the start after the abort, then resume there.
TEST(SimulatedWindowTest, AnAbortedRunResumesAndItsPointsAreSavedWithoutTheMark) {
  SimulatedStation simulated;
  test::RecordingMessages messages;
  test::ScriptedFileChooser files;
  test::TempDir dir;
  SimulationLoop& loop = simulated.Loop();
  Station station(Outside{messages, files, loop, loop, simulated.SerialPorts()},
                  dir.path().string());
  station.engine.SetSoundCard(&simulated.Card());
  station.mls.savedIrOn = false;
  station.mls.mlsLengthIndex = 0;  // "8191"
  station.mls.windowWidthText = "8000";
  MainWindow window(station);
  loop.SetTimerTarget(&window.Logic());
  loop.SetTimeScale(0);
  SimulationPump pump(loop);
  window.show();
  window.Start();
  pump.Start();
  const auto runUntil = [](const std::function<bool()>& done) {
    QElapsedTimer wall;
    wall.start();
    while (!done() && wall.elapsed() < 120'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  };
  const auto click = [&](QWidget& parent, int id) {
    auto* button = parent.findChild<QAbstractButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  };
  click(window, 1004);
  click(window, 1012);
  click(window, cmd::kStep10);
  click(window, cmd::kRunTest);  // opens the closed dialog itself
  ASSERT_NE(window.findChild<MlsDialog*>(), nullptr);
  ASSERT_TRUE(runUntil([&] { return window.Logic().Sequence().StoredPoints() >= 3; }));
  EXPECT_TRUE(window.windowTitle().contains(" *"));

  click(window, cmd::kAbortTest);
  EXPECT_EQ(station.sequence.running, 0);
  const std::vector<std::string> texts = messages.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                         [](const std::string& t) { return t.starts_with("Aborted at H="); }),
            texts.end());
  const int before = window.Logic().Sequence().StoredPoints();
  ASSERT_TRUE(runUntil([&] { return !window.Logic().Returning(); }));  // back at the start

  click(window, cmd::kRunTest);  // "Resume it …?" Yes: the station turns to the stop
  ASSERT_TRUE(runUntil([&] { return window.Logic().Sequence().StoredPoints() >= before + 2; }));
  EXPECT_EQ(station.sequence.vertical, 90);
  click(window, cmd::kAbortTest);
  for (int h = 0; h < before + 2; ++h)
    EXPECT_NE(station.stores.matrix.Value(0, h, 300), 0.0f) << h;  // no stop left out

  files.answers = {dir.File("resumed.bal")};
  click(window, cmd::kSaveData);
  EXPECT_FALSE(window.windowTitle().contains(" *")) << window.windowTitle().toStdString();
}

// The simulated station behind the real window, measuring "8191" live, unpaced; the
// operator's hands turn the virtual turntables when the station asks for it.
struct SimulatedRig {
  SimulatedRig()
      : station(Outside{messages, files, simulated.Loop(), simulated.Loop(), simulated.SerialPorts()},
                dir.path().string()) {
    station.engine.SetSoundCard(&simulated.Card());
    station.mls.savedIrOn = false;
    station.mls.mlsLengthIndex = 0;  // "8191"
    station.mls.windowWidthText = "8000";
    station.turnedByHand = [this](int horizontalTenths, int verticalTenths) {
      simulated.TurnByHand(horizontalTenths / 10.0, verticalTenths / 10.0);
    };
    window = std::make_unique<MainWindow>(station);
    simulated.Loop().SetTimerTarget(&window->Logic());
    simulated.Loop().SetTimeScale(0);
    window->show();
    window->Start();
    pump.Start();
  }
  bool RunUntil(const std::function<bool()>& done) {
    QElapsedTimer wall;
    wall.start();
    while (!done() && wall.elapsed() < 120'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  }
  void Click(int id) {
    auto* button = window->findChild<QAbstractButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  int Stored() { return window->Logic().Sequence().StoredPoints(); }

  SimulatedStation simulated;
  test::RecordingMessages messages;
  test::ScriptedFileChooser files;
  test::TempDir dir;
  Station station;
  std::unique_ptr<MainWindow> window;
  SimulationPump pump{simulated.Loop()};
};

// ABORT while TT1 turns: the angle is not known, so returning asks the operator to turn
// the loudspeaker to the start by hand (the simulated operator does), and the new run
// stores every point where a clean run stores it.
TEST(SimulatedWindowTest, AfterAnAbortDuringAMoveTheNextRunMeasuresWhereACleanRunDoes) {
  // Four rows and the start of the fifth (V 50): away from the top, where the loudspeaker
  // faces up and a wrong H hardly changes what the microphone hears.
  constexpr int kPoints = 4 * 37 + 3;
  SimulatedRig clean;
  clean.Click(1004);
  clean.Click(1012);
  clean.Click(cmd::kStep10);
  clean.Click(cmd::kRunTest);
  ASSERT_TRUE(clean.RunUntil([&] { return clean.Stored() >= kPoints; }));
  clean.Click(cmd::kAbortTest);

  SimulatedRig rig;
  rig.Click(1004);
  rig.Click(1012);
  rig.Click(cmd::kStep10);
  rig.Click(cmd::kRunTest);
  // Stepped event by event here, so the move is caught while it runs.
  SimulationLoop& loop = rig.simulated.Loop();
  ASSERT_TRUE(loop.RunUntil(
      [&] { return rig.Stored() >= 3 && rig.station.turntables.Moving(TurntableId::kTt1); },
      loop.NowUs() + 600'000'000));
  loop.RunUntil(loop.NowUs() + 1'500'000);  // well into the move
  const double cutAt = rig.simulated.HorizontalDegrees();
  ASSERT_GT(std::fmod(cutAt, 10.0), 1.0) << cutAt;
  rig.messages.shown.clear();
  rig.Click(cmd::kAbortTest);  // "Aborted at ..." OK, return to the start Yes, by hand OK
  const std::vector<std::string> texts = rig.messages.Texts();
  EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                         [](const std::string& t) { return t.find("by hand") != std::string::npos; }),
            texts.end());
  EXPECT_TRUE(rig.station.turntables.AngleKnown(TurntableId::kTt1));
  EXPECT_NEAR(rig.simulated.HorizontalDegrees(), 0.0, 1e-9);
  EXPECT_NEAR(rig.simulated.VerticalDegrees(), 90.0, 1e-9);

  rig.messages.answers = {MessageAnswer::kNo, MessageAnswer::kNo};  // a new run, an empty balloon
  rig.Click(cmd::kRunTest);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Stored() >= kPoints; }));
  rig.Click(cmd::kAbortTest);

  const auto db = [](std::complex<float> value) { return 20.0 * std::log10(std::abs(value)); };
  int compared = 0;
  for (int v = 0; v <= 4; ++v)
    for (int h = 0; h <= 36; ++h) {
      const auto a = clean.station.stores.matrix.Value(v, h, 300);
      const auto b = rig.station.stores.matrix.Value(v, h, 300);
      if (a == std::complex<float>{} || b == std::complex<float>{}) continue;
      ++compared;
      for (int k : {100, 300, 500, 700})
        EXPECT_NEAR(db(rig.station.stores.matrix.Value(v, h, k)),
                    db(clean.station.stores.matrix.Value(v, h, k)), 0.2)
            << "V row " << v << ", H column " << h << ", bin " << k;
    }
  EXPECT_GE(compared, kPoints - 2);
}

}  // namespace
}  // namespace balloon
