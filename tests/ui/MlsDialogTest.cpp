// The measurement dialog driven offscreen through its widgets, measuring with the simulated
// sound card: controls are found by their numbers and results read from what the operator
// sees (the plot images) and from the Station.

#include "ui/MlsDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cmath>

#include "mls/MlsDialogControls.h"
#include "sim/VirtualSoundCard.h"
#include "support/StationFixture.h"
#include "ui/MainWindow.h"
#include "ui/PlotAreaWidget.h"

namespace balloon {
namespace {

using namespace mls;

class MlsDialogWidgetTest : public ::testing::Test, protected test::TestStation {
 protected:
  template <typename T = QWidget>
  T* Control(QWidget& dialog, int id) {
    T* widget = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
  }

  // How many pixels of the image have exactly this colour.
  static int Count(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
  }

  SimulationLoop loop;
  SimulatedAcoustics acoustics{LoudspeakerModel{}, AcousticSettings{.noiseRms = 0.0}};
  VirtualSoundCard card{loop, acoustics, [] { return 0.0; }, [] { return 0.0; }};
};

TEST_F(MlsDialogWidgetTest, MeasurementsOpensOneDialogAndRaisesItAfterwards) {
  MainWindow window(station);
  window.Logic().OnCommand(1038);
  auto dialogs = window.findChildren<MlsDialog*>();
  ASSERT_EQ(dialogs.size(), 1);
  MlsDialog* dialog = dialogs[0];
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), "MLS Measurement");
  EXPECT_EQ(station.mlsDialog, dialog->Logic());

  window.Logic().OnCommand(1038);
  EXPECT_EQ(window.findChildren<MlsDialog*>().size(), 1);

  // Selecting a grid point copies its curves into the slots; the open dialog shows them.
  window.Logic().OnScroll(1045, ScrollCode::kLineDown, 0);
  ASSERT_TRUE(station.stores.curves.Slot(0).look.shown);
  EXPECT_GT(Count(dialog->PlotArea(kSplPlot)->Image(), qRgb(196, 0, 0)), 500);

  // Closed, the Station no longer points at it; the settings stay for the next opening.
  station.mls.volume = 37;
  dialog->close();
  EXPECT_EQ(station.mlsDialog, nullptr);
  window.Logic().OnCommand(1038);
  ASSERT_NE(station.mlsDialog, nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  dialogs = window.findChildren<MlsDialog*>();
  ASSERT_EQ(dialogs.size(), 1);
  EXPECT_EQ(Control<QLabel>(*dialogs[0], kVolumeLabel)->text(), "Output = -8.6dB (37%)");
}

TEST_F(MlsDialogWidgetTest, ControlsCarryTheirNumbersGroupsAndPlotAreas) {
  MlsDialog dialog(station);
  dialog.Start();
  dialog.show();
  EXPECT_EQ(Control<QGroupBox>(dialog, kSignalGeneratorGroup)->title(), "MLS Signal Generator");
  EXPECT_EQ(Control<QGroupBox>(dialog, kFrequencyScaleGroup)->title(),
            "SPL Frequency Scale [Double-Click]");
  EXPECT_EQ(Control<QGroupBox>(dialog, kCalibrationGroup)->title(), "Calibration File");
  EXPECT_EQ(Control<QPushButton>(dialog, kRunMlsButton)->text(), "Run MLS");
  EXPECT_EQ(Control<QPushButton>(dialog, kIrToSplButton)->text(), "IR -> SPL");
  EXPECT_EQ(Control<QCheckBox>(dialog, kMatchedFilterCheck)->text(), "Use Matched Filter");
  EXPECT_EQ(Control<QComboBox>(dialog, kRateList)->currentText(), "48000");
  EXPECT_EQ(Control<QComboBox>(dialog, kWindowTypeList)->count(), 10);
  EXPECT_EQ(Control<QListWidget>(dialog, kFromList)->count(), 10);
  EXPECT_EQ(Control<QLineEdit>(dialog, kWindowTimeEdit)->text(), "625.000");
  EXPECT_EQ(Control<QLabel>(dialog, kPreEmphasisLabel)->text(), "Pre-emphasis OFF");

  // Each plot area is a widget named by its number; the impulse plot's scale labels land
  // in the margin left of it, and its grid and title inside.
  PlotAreaWidget* impulse = dialog.PlotArea(kImpulsePlot);
  ASSERT_NE(impulse, nullptr);
  EXPECT_EQ(impulse->AreaWidth(), 752);
  const QImage image = impulse->Image();
  const QImage margin = image.copy(0, 0, kImpulseLabelMargin, image.height());
  EXPECT_GT(Count(margin, qRgb(0, 0, 0)), 20);
  EXPECT_GT(Count(image, qRgb(164, 164, 0)), 5000);  // grid dots
  EXPECT_GT(Count(image, qRgb(255, 255, 64)), 1000);  // the title box
  for (int id : {kLevelMeter, kTimeScale, kSplPlot, kDbScale, kFrequencyScale})
    EXPECT_NE(dialog.PlotArea(id), nullptr) << id;
}

TEST_F(MlsDialogWidgetTest, FrequencyListsChangeTheAxisOnDoubleClickOnly) {
  MlsDialog dialog(station);
  dialog.Start();
  auto* from = Control<QListWidget>(dialog, kFromList);
  from->setCurrentRow(5);  // a click
  EXPECT_EQ(station.mls.fromIndex, 3);
  emit from->itemDoubleClicked(from->item(5));
  EXPECT_EQ(station.mls.fromIndex, 5);
  EXPECT_NEAR(station.axis[0], 50.0 * std::pow(1000.0, 1.0 / 750), 1e-3);
  // Nothing was measured yet, so there is nothing to show again on the new axis.
  ASSERT_EQ(messages.Texts().size(), 1u);
  EXPECT_EQ(messages.Texts()[0], "Please Generate Impulse Response First");
}

// The scroll bars move only as the dialog sets them, and their read-outs follow.
TEST_F(MlsDialogWidgetTest, ScrollBarsStepThroughTheDialog) {
  MlsDialog dialog(station);
  dialog.Start();
  auto* volume = Control<QScrollBar>(dialog, kVolumeBar);
  const int before = station.mls.volume;
  volume->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(station.mls.volume, before - 1);
  EXPECT_EQ(volume->value(), before - 1);
  volume->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(volume->value(), 0);
  EXPECT_EQ(Control<QLabel>(dialog, kVolumeLabel)->text().toStdString(), "Output = -140.0dB (0%)");

  auto* start = Control<QScrollBar>(dialog, kFftWindowBar);
  start->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(station.mls.fftWindowStart, 10);
  EXPECT_EQ(Control<QLabel>(dialog, kFftWindowLabel)->text().toStdString(), "FFT Window = 10 ");
}

TEST_F(MlsDialogWidgetTest, WholeRunWithTheSimulatedSoundCard) {
  station.engine.SetSoundCard(&card);
  MlsDialog dialog(station);
  dialog.Start();
  dialog.show();
  Control<QCheckBox>(dialog, kSavedIrCheck)->click();  // measure, not a stored file
  ASSERT_FALSE(station.mls.savedIrOn);

  QTest::mouseClick(Control<QPushButton>(dialog, kRunMlsButton), Qt::LeftButton);
  EXPECT_EQ(dialog.windowTitle(), "MLS 2,  Taps [ 10,17,-1,-1 ],  Length = 262143   ");
  EXPECT_TRUE(dialog.Logic()->RunInProgress());
  loop.RunUntil(6'000'000);  // the recording takes 5.49 s, the playback 5.58 s
  EXPECT_FALSE(dialog.Logic()->RunInProgress());
  EXPECT_TRUE(messages.Texts().empty());
  EXPECT_NE(station.measurement.peaks.refPeak, 0);
  EXPECT_NE(station.measurement.peaks.inPeak, 0);
  // Both responses and the window are drawn.
  const QImage impulse = dialog.PlotArea(kImpulsePlot)->Image();
  EXPECT_GT(Count(impulse, qRgb(0, 0, 164)), 50);
  EXPECT_GT(Count(impulse, qRgb(164, 0, 0)), 50);
  EXPECT_GT(Count(impulse, qRgb(0, 128, 0)), 50);

  QTest::mouseClick(Control<QPushButton>(dialog, kIrToSplButton), Qt::LeftButton);
  ASSERT_TRUE(station.stores.curves.Slot(0).look.shown);
  EXPECT_GT(Count(dialog.PlotArea(kSplPlot)->Image(), qRgb(196, 0, 0)), 500);

  // The loudspeaker's level relative to 1 kHz, against the model's closed form: the Ref
  // correction takes the electrical loop out of the curve.
  const auto level = station.stores.curves.Slot(0).values;
  const auto at = [&](double hz) {
    int j = 0;
    while (station.axis[j] < hz) ++j;
    return j;
  };
  const LoudspeakerModel model;
  const int j1k = at(1000);
  for (double hz : {100.0, 300.0, 3000.0, 10000.0}) {
    SCOPED_TRACE(hz);
    const int j = at(hz);
    const double expected = 20 * std::log10(std::abs(model.Response(station.axis[j], 0, 0)) /
                                            std::abs(model.Response(station.axis[j1k], 0, 0)));
    EXPECT_NEAR(level[j] - level[j1k], expected, 0.5);
  }
}

}  // namespace
}  // namespace balloon

namespace balloon {
namespace {

using namespace mls;

// The stimulus group beside the MLS controls: its choice and the sweep's settings drive the
// engine. A stop above half the rate is refused; the choice is locked while a run plays;
// a sweep's curve puts its distortion on the SPL plot.
TEST_F(MlsDialogWidgetTest, StimulusChoiceDrivesTheEngine) {
  // A loudspeaker with 3 % H2 and 1 % H3: its harmonics stand inside the plot.
  card.SetDriveNonlinearity(DriveNonlinearity::ForHarmonics(3, 1, DriveAmplitude(station.mls.volume)));
  station.engine.SetSoundCard(&card);
  MlsDialog dialog(station);
  dialog.Start();
  dialog.show();
  Control<QCheckBox>(dialog, kSavedIrCheck)->click();
  EXPECT_EQ(Control<QPushButton>(dialog, kRunMlsButton)->geometry(), QRect(14, 458, 96, 28));
  EXPECT_EQ(Control<QGroupBox>(dialog, kStimulusGroup)->title(), "Stimulus");
  auto* stimulus = Control<QComboBox>(dialog, kStimulusList);
  ASSERT_EQ(stimulus->count(), 2);
  EXPECT_EQ(stimulus->currentText(), "MLS");
  stimulus->setCurrentIndex(1);
  emit stimulus->activated(1);
  EXPECT_EQ(station.mls.stimulus, kSweepStimulus);

  auto* stop = Control<QLineEdit>(dialog, kSweepStopEdit);
  EXPECT_EQ(stop->text(), "20000");
  stop->clear();
  QTest::keyClicks(stop, "30000");
  EXPECT_EQ(station.mls.sweepStopText, "30000");
  QTest::mouseClick(Control<QPushButton>(dialog, kRunMlsButton), Qt::LeftButton);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find("above half the sampling rate"), std::string::npos);
  EXPECT_FALSE(dialog.Logic()->RunInProgress());

  stop->clear();
  QTest::keyClicks(stop, "20000");
  messages.shown.clear();
  QTest::mouseClick(Control<QPushButton>(dialog, kRunMlsButton), Qt::LeftButton);
  ASSERT_TRUE(dialog.Logic()->RunInProgress());
  EXPECT_TRUE(dialog.windowTitle().startsWith("exponential sweep: start 20 Hz, stop 20000 Hz"));
  stimulus->setCurrentIndex(0);
  emit stimulus->activated(0);  // locked while the sweep plays
  EXPECT_EQ(station.mls.stimulus, kSweepStimulus);
  EXPECT_EQ(stimulus->currentIndex(), 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, kStimulusLockedMessage);
  loop.RunUntil(6'000'000);
  ASSERT_FALSE(dialog.Logic()->RunInProgress());
  EXPECT_TRUE(station.engine.LastRunWasSweep());

  QTest::mouseClick(Control<QPushButton>(dialog, kIrToSplButton), Qt::LeftButton);
  ASSERT_TRUE(station.stores.curves.Slot(0).look.shown);
  EXPECT_TRUE(station.stores.curves.DistortionSlot(kThdDbSlot).look.shown);
  const QImage spl = dialog.PlotArea(kSplPlot)->Image();
  EXPECT_GT(Count(spl, qRgb(196, 0, 0)), 500);  // the fundamental
  EXPECT_GT(Count(spl, qRgb(228, 128, 0)), 500);  // H2, solid and dotted
  EXPECT_GT(Count(spl, qRgb(128, 0, 196)), 500);  // H3

  // "Clear SPL" takes the distortion away with the curves.
  QTest::mouseClick(Control<QPushButton>(dialog, kClearSplButton), Qt::LeftButton);
  EXPECT_FALSE(station.stores.curves.DistortionSlot(kThdDbSlot).look.shown);
  EXPECT_EQ(Count(dialog.PlotArea(kSplPlot)->Image(), qRgb(228, 128, 0)), 0);
}

}  // namespace
}  // namespace balloon
