// The station's window as an operator meets it: the menu bar over the untouched client
// area, the balloon turned with mouse and keys, the read-outs with their units, the exports
// from the File menu, the settings kept for the next start, the dialogs beside the window
// and the window scrolling on a small screen.

#include "ui/StationWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "cli/Commands.h"
#include "files/BalloonFile.h"
#include "support/ClosedFormBalloons.h"
#include "support/StationFixture.h"
#include "mls/MlsDialogControls.h"
#include "ui/MlsDialog.h"
#include "ui/PlotAreaWidget.h"

namespace balloon {
namespace {

namespace fs = std::filesystem;

class StationWindowTest : public ::testing::Test, protected test::TestStation {
 protected:
  StationWindow frame{station};
  MainWindow& window = frame.Main();

  void SetUp() override {
    clock.target = &window.Logic();
    frame.show();
    frame.Start();
    messages.shown.clear();  // no preferences file in a fresh folder
  }
  template <typename T = QWidget>
  T* Control(int id) {
    return window.findChild<T*>(QString::number(id));
  }
  QAction* Action(const QString& text) {
    for (QAction* a : frame.Menus().findChildren<QAction*>())
      if (a->text() == text) return a;
    return nullptr;
  }
  void Mouse(QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), window.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
  }
  void Wheel(QPoint at, int delta) {
    QWheelEvent event(QPointF(at), window.mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &event);
  }
  void FillBalloon() {
    test::FillPistonBalloon(station.stores.matrix, kStep5, station.axis, 0.1, 90.0);
    window.Logic().OnCommand(1051);  // Raw Mode
  }
};

TEST_F(StationWindowTest, MenusSitAboveTheUntouchedClientArea) {
  EXPECT_EQ(window.size(), QSize(1210, 790));
  EXPECT_EQ(window.parentWidget(), frame.Scroller().viewport());
  EXPECT_EQ(frame.windowTitle().toStdString(), "Balloon Test");
  std::set<std::string> menus;
  for (QAction* a : frame.Menus().actions()) menus.insert(a->text().toStdString());
  EXPECT_EQ(menus, (std::set<std::string>{"&File", "&Measure", "&View"}));
  for (const char* text : {"&Load Data...", "&Save", "Save &As...", "Export FRD Files...",
                           "Export CSV Table...", "Export SOFA File...",
                           "Save Directivity Pictures...", "&Print...", "Print &Report...", "&Quit",
                           "&Measurements...", "&RUN Test", "Raw Mode", "&Legend in dB"})
    EXPECT_NE(Action(text), nullptr) << text;
  // The narrow port lists name every port in full in its tooltip.
  auto* ports = Control<QListWidget>(3000);
  ASSERT_NE(ports, nullptr);
  ASSERT_GT(ports->count(), 0);
  for (int row = 0; row < ports->count(); ++row)
    EXPECT_EQ(ports->item(row)->toolTip(), ports->item(row)->text());
  // A menu entry runs the window's own command.
  Action("Coarse Mode")->trigger();
  EXPECT_EQ(station.display.displayMode, kCoarseMode);
  EXPECT_TRUE(Control<QRadioButton>(1052)->isChecked());
}

TEST_F(StationWindowTest, DragWheelAndKeysTurnTheBalloonThroughTheScrollBars) {
  FillBalloon();
  Mouse(QEvent::MouseButtonPress, {760, 360});
  Mouse(QEvent::MouseMove, {800, 340});  // 40 px right, 20 px up: 20 and -10 degrees
  Mouse(QEvent::MouseButtonRelease, {800, 340});
  EXPECT_EQ(station.display.viewAngles.horizontal, 379);
  EXPECT_EQ(station.display.viewAngles.vertical, 351);
  EXPECT_EQ(Control<QScrollBar>(1141)->value(), 379);
  EXPECT_EQ(Control<QScrollBar>(1140)->value(), 351);
  // A drag starting off the balloon turns nothing.
  Mouse(QEvent::MouseButtonPress, {100, 360});
  Mouse(QEvent::MouseMove, {300, 360});
  Mouse(QEvent::MouseButtonRelease, {300, 360});
  EXPECT_EQ(station.display.viewAngles.horizontal, 379);

  Wheel({760, 360}, 240);  // two notches: two bins up, as the Bin bar's right arrow
  EXPECT_EQ(station.display.bin, 462);
  EXPECT_EQ(Control<QScrollBar>(1048)->value(), 462);
  Wheel({760, 360}, -60);  // half a notch waits for the other half
  EXPECT_EQ(station.display.bin, 462);
  Wheel({760, 360}, -60);
  EXPECT_EQ(station.display.bin, 461);

  window.setFocus();
  QTest::keyClick(&window, Qt::Key_Left);
  QTest::keyClick(&window, Qt::Key_Down);
  QTest::keyClick(&window, Qt::Key_Plus);
  EXPECT_EQ(station.display.viewAngles.horizontal, 378);
  EXPECT_EQ(station.display.viewAngles.vertical, 352);
  EXPECT_EQ(station.display.bin, 462);
  QTest::keyClick(&window, Qt::Key_Home);
  EXPECT_EQ(Control<QScrollBar>(1141)->value(), 359);
  EXPECT_EQ(Control<QScrollBar>(1140)->value(), 361);
  EXPECT_EQ(Control<QScrollBar>(1142)->value(), 90);
}

TEST_F(StationWindowTest, ReadoutsNameTheirUnitsAndTheLevelUnderThePointer) {
  FillBalloon();
  EXPECT_TRUE(frame.Readouts().text().startsWith("Bin 460: ")) << frame.Readouts().text().toStdString();
  EXPECT_TRUE(frame.Readouts().text().contains(" Hz, ")) << frame.Readouts().text().toStdString();
  // The grid point at H 25, V 0: its angles and its level in the matrix.
  const ScreenRecord& side = station.views.screenGrid[18][5];
  Mouse(QEvent::MouseMove, {int(side.x), int(side.y)});
  const auto value = station.stores.matrix.Value(18, 5, 460);
  const QString expected = QString("H 25 deg, V 0 deg: %1 dB SPL")
                               .arg(ShownLevel(value.real(), value.imag()) + 90.0, 0, 'f', 1);
  EXPECT_TRUE(frame.Readouts().text().contains(expected))
      << frame.Readouts().text().toStdString() << " / " << expected.toStdString();
  // The colour range from the View menu: the legend's levels follow it.
  Action("0 to -40 dB below the maximum")->trigger();
  EXPECT_EQ(station.display.colourRangeDb, 40);
  EXPECT_NEAR(station.views.maxRadius, 40.0, 0.01);  // 90 dB SPL
}

TEST_F(StationWindowTest, MenuExportsWriteWhatTheCommandLineWrites) {
  test::FillPistonBalloon(station.stores.matrix, kStep5, station.axis, 0.1, 90.0);
  const std::string balloonPath = dir.File("piston.bal");
  ASSERT_TRUE(WriteBalloonFile(balloonPath, station.stores.matrix,
                               BalloonSettingsOf(station.mls, station.display)).ok);
  files.answers.push_back(balloonPath);
  Action("&Load Data...")->trigger();
  ASSERT_TRUE(messages.shown.empty()) << messages.Texts().front();
  // The read-out line names the loaded balloon's level, not the empty one's before it.
  QApplication::processEvents();
  const auto top = station.stores.matrix.Value(0, 0, station.display.bin);
  const QString level =
      QString(", %1 dB SPL at V 90").arg(ShownLevel(top.real(), top.imag()) + 90.0, 0, 'f', 1);
  EXPECT_TRUE(frame.Readouts().text().contains(level))
      << frame.Readouts().text().toStdString() << " / " << level.toStdString();

  const fs::path cliFolder = dir.path() / "cli";
  ASSERT_EQ(cli::RunCli({"export", balloonPath, "--out", cliFolder.string(), "--format", "frd,csv"}), 0);

  const fs::path menuFolder = dir.path() / "menu";
  fs::create_directories(menuFolder);
  files.answers.push_back((menuFolder / "piston").string());
  Action("Export FRD Files...")->trigger();
  // The chooser starts in the balloon's folder with the balloon's name.
  EXPECT_EQ(files.asked.back().initialPath, dir.path().string() + "/piston");
  files.answers.push_back((menuFolder / "piston.csv").string());
  Action("Export CSV Table...")->trigger();
  // The next export starts where the last one went (an FRD set beside its own folder).
  EXPECT_EQ(files.asked.back().initialPath, menuFolder.string() + "/piston");

  const auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  int frd = 0;
  for (const auto& entry : fs::directory_iterator(cliFolder)) {
    if (entry.path().extension() != ".frd") continue;
    ++frd;
    const fs::path mine = menuFolder / "piston-frd" / entry.path().filename();
    ASSERT_TRUE(fs::exists(mine)) << mine;
    EXPECT_EQ(read(mine), read(entry.path())) << mine;
  }
  EXPECT_EQ(frd, 144);  // both planes, each direction once: 0..180 and -5..-175
  EXPECT_EQ(read(menuFolder / "piston.csv"), read(cliFolder / "piston.csv"));
}

// File > "Spinorama...": the spin files of the balloon in memory, the same as the command
// line writes for its file, and the chart shown.
TEST_F(StationWindowTest, MenuSpinoramaWritesWhatTheCommandLineWritesAndShowsTheChart) {
  station.display.angleStep = kStep10;
  test::FillPistonBalloon(station.stores.matrix, kStep10, station.axis, 0.1, 90.0);
  const std::string balloonPath = dir.File("piston.bal");
  ASSERT_TRUE(WriteBalloonFile(balloonPath, station.stores.matrix,
                               BalloonSettingsOf(station.mls, station.display)).ok);
  files.answers.push_back(balloonPath);
  Action("&Load Data...")->trigger();
  ASSERT_TRUE(messages.shown.empty()) << messages.Texts().front();
  const fs::path cliFolder = dir.path() / "cli";
  ASSERT_EQ(cli::RunCli({"spin", balloonPath, "--out", cliFolder.string()}), 0);

  files.answers.push_back(dir.File("Box.png"));
  Action("Spin&orama...")->trigger();
  const auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  ASSERT_TRUE(fs::exists(dir.path() / "Box spin.txt"));
  EXPECT_EQ(read(dir.path() / "Box spin.txt"), read(cliFolder / "spin.txt"));
  EXPECT_EQ(read(dir.path() / "Box reflections.txt"), read(cliFolder / "reflections.txt"));
  auto* chart = frame.findChild<QLabel*>("spinoramaPicture");
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->isVisible());
  EXPECT_EQ(chart->pixmap().size(), QSize(1100, 650));
  chart->close();
}

TEST_F(StationWindowTest, SettingsSurviveARestart) {
  Control<QRadioButton>(1031)->click();  // 10deg Step
  Control<QScrollBar>(1048)->triggerAction(QAbstractSlider::SliderPageStepAdd);  // Bin 470
  Control<QScrollBar>(1049)->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // 61
  window.setFocus();
  QTest::keyClick(&window, Qt::Key_Right);
  QTest::keyClick(&window, Qt::Key_Up);
  Action("0 to -30 dB below the maximum")->trigger();
  Action("&Legend in dB")->trigger();  // off
  Action("&Fast sequence")->trigger();  // on
  EXPECT_TRUE(station.sequenceOptions.fast);
  Action("Fine Mode")->trigger();
  frame.Settings().exportFolder = "/somewhere/else";
  messages.answers = {MessageAnswer::kYes};
  ASSERT_TRUE(frame.close());
  const std::string preferences = station.PreferencesPath();
  ASSERT_EQ(fs::file_size(preferences), 6116u);  // the preferences record stays as it is
  ASSERT_TRUE(fs::exists(frame.SettingsPath()));

  Station second(MakeOutside(), dir.path().string());
  StationWindow again(second);
  again.show();
  again.Start();
  const DisplaySettings& d = second.display;
  EXPECT_EQ(d.angleStep, kStep10);
  EXPECT_EQ(d.bin, 470);
  EXPECT_EQ(d.colourMap, 61);
  EXPECT_EQ(d.viewAngles.horizontal, 360);
  EXPECT_EQ(d.viewAngles.vertical, 360);
  EXPECT_EQ(d.colourRangeDb, 30);
  EXPECT_FALSE(d.legendInDb);
  EXPECT_TRUE(second.sequenceOptions.fast);
  EXPECT_EQ(d.displayMode, kFineMode);
  EXPECT_TRUE(again.Main().findChild<QRadioButton*>("1053")->isChecked());
  bool fastChecked = false;
  for (QAction* a : again.Menus().findChildren<QAction*>())
    if (a->text() == "&Fast sequence") fastChecked = a->isChecked();
  EXPECT_TRUE(fastChecked);
  auto bar = [&](int id) { return again.Main().findChild<QScrollBar*>(QString::number(id)); };
  EXPECT_EQ(bar(1048)->value(), 470);
  EXPECT_EQ(bar(1049)->value(), 61);
  EXPECT_EQ(bar(1141)->value(), 360);
  EXPECT_TRUE(again.Main().findChild<QRadioButton*>("1031")->isChecked());
  EXPECT_EQ(again.Settings().exportFolder, "/somewhere/else");
  messages.answers = {MessageAnswer::kYes};
  again.close();
}

TEST_F(StationWindowTest, TheDialogOpensBesideTheWindowAndCanGoBehindIt) {
  frame.Placer().screenArea = [] { return QRect(0, 0, 2800, 1400); };
  frame.move(0, 0);
  window.Logic().OnCommand(1038);  // Measurements
  MlsDialog* dialog = window.findChild<MlsDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->frameGeometry().topLeft(), QPoint(frame.frameGeometry().right() + 1 + 8, 0));
  ASSERT_NE(dialog->windowHandle(), nullptr);
  EXPECT_EQ(dialog->windowHandle()->transientParent(), nullptr);
  // Put somewhere else by the operator: remembered for when there is no room beside.
  dialog->move(50, 200);
  EXPECT_EQ(frame.Settings().measurementDialog.x, 50);
  dialog->close();
  QApplication::processEvents();
  // Beside the window it would be less than half its size: where the operator put it.
  frame.Placer().screenArea = [this] { return QRect(0, 0, frame.frameGeometry().width() + 600, 1000); };
  window.Logic().OnCommand(1038);
  dialog = nullptr;
  for (MlsDialog* d : window.findChildren<MlsDialog*>())
    if (d->Logic()) dialog = d;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->frameGeometry().topLeft(), QPoint(50, 200));
  EXPECT_EQ(dialog->Scale(), 1.0);
  dialog->close();
}

// A window system that puts the dialog a pixel left of where it was asked (frame borders,
// rounding at a scale factor): the dialog still reopens where the operator left it.
TEST_F(StationWindowTest, TheDialogReopensWhereItWasWithoutCreeping) {
  frame.Placer().screenArea = [this] { return QRect(0, 0, frame.frameGeometry().width() + 600, 1000); };
  frame.move(0, 0);
  const auto open = [this] {
    window.Logic().OnCommand(1038);  // Measurements
    MlsDialog* dialog = nullptr;
    for (MlsDialog* d : window.findChildren<MlsDialog*>())
      if (d->Logic()) dialog = d;
    return dialog;
  };
  MlsDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  dialog->move(50, 200);  // by the operator
  for (int reopen = 0; reopen < 3; ++reopen) {
    SCOPED_TRACE(reopen);
    dialog->close();
    QApplication::processEvents();
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    dialog->move(dialog->pos() - QPoint(1, 0));  // the window system's offset
    if (reopen > 0) EXPECT_EQ(dialog->frameGeometry().topLeft(), QPoint(50, 200));
    EXPECT_EQ(frame.Settings().measurementDialog.x, 50);
    EXPECT_EQ(frame.Settings().measurementDialog.y, 200);
  }
  dialog->close();
}

TEST_F(StationWindowTest, OnASmallScreenTheWindowScrolls) {
  frame.FitTo(QRect(0, 0, 1366, 768));
  QApplication::processEvents();
  EXPECT_LE(frame.height(), 768);
  EXPECT_EQ(window.size(), QSize(1210, 790));  // the client area keeps its size
  EXPECT_GT(frame.Scroller().verticalScrollBar()->maximum(), 0);
  // 1600 × 1000 at a scale factor of 1.5.
  frame.FitTo(QRect(0, 0, 1066, 666));
  QApplication::processEvents();
  EXPECT_LE(frame.width(), 1066);
  EXPECT_GT(frame.Scroller().horizontalScrollBar()->maximum(), 0);
  frame.FitTo(QRect(0, 0, 2000, 1200));
  QApplication::processEvents();
  EXPECT_EQ(frame.Scroller().verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(frame.Scroller().horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(frame.Scroller().viewport()->size(), QSize(1210, 790));  // the whole client area
}

// A hot spot in the picture the window shows: the read-out at one of its pixels names it,
// seen from four directions set with the view bars.
TEST_F(StationWindowTest, TheReadOutNamesTheHotSpotThePictureShows) {
  for (int v = 0; v <= 36; ++v)
    for (int h = 0; h <= 72; ++h)
      for (int k = 0; k < kUsedValuesPerPoint; ++k)
        station.stores.matrix.SetValue(v, h, k, {v == 12 && h == 8 ? 1.0f : 0.01f, 0.0f});  // 90, 50 dB
  Action("0 to -40 dB below the maximum")->trigger();
  window.Logic().OnCommand(1053);  // Fine Mode
  struct View {
    int horizontal, vertical;
  } views[] = {{360, 360}, {330, 350}, {300, 330}, {350, 300}};
  for (const View& view : views) {
    SCOPED_TRACE(std::to_string(view.horizontal) + ", " + std::to_string(view.vertical));
    window.Logic().OnScroll(1141, ScrollCode::kThumbPosition, view.horizontal);
    window.Logic().OnScroll(1140, ScrollCode::kThumbPosition, view.vertical);
    const QImage& image = window.ClientImage();
    const QRgb hot = image.pixel(1131, 694 - 18 * 37 + 4);  // the legend's top colour
    const ScreenRecord& s = station.views.screenGrid[12][8];
    QPoint at(-1, -1);
    double best = 1e9;
    for (int y = 6; y < 710; ++y)
      for (int x = 421; x < 1100; ++x)
        if (image.pixel(x, y) == hot && (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y) < best)
          best = (x - s.x) * (x - s.x) + (y - s.y) * (y - s.y), at = {x, y};
    ASSERT_GE(at.x(), 0) << "hidden";
    Mouse(QEvent::MouseMove, at);
    EXPECT_TRUE(frame.Readouts().text().contains("H 40 deg, V 30 deg: 90.0 dB SPL"))
        << frame.Readouts().text().toStdString() << " at " << at.x() << ", " << at.y();
  }
}

// On a 1920 × 1080 screen the window and the whole measurement dialog stand side by side;
// on 1366 × 768 each lies wholly on the screen, the read-out line in sight.
TEST_F(StationWindowTest, TheWindowAndTheDialogFitTheScreen) {
  for (const QRect screen : {QRect(0, 0, 1920, 1080), QRect(0, 0, 1366, 768)}) {
    SCOPED_TRACE(std::to_string(screen.width()));
    frame.Placer().screenArea = [screen] { return screen; };
    frame.FitTo(screen);
    frame.move(screen.topLeft());
    window.Logic().OnCommand(1038);  // Measurements
    QApplication::processEvents();
    MlsDialog* dialog = nullptr;
    for (MlsDialog* d : window.findChildren<MlsDialog*>())
      if (d->Logic()) dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(screen.contains(frame.frameGeometry())) << frame.frameGeometry().width() << "x"
                                                        << frame.frameGeometry().height();
    EXPECT_TRUE(screen.contains(dialog->frameGeometry()))
        << dialog->frameGeometry().x() << ", " << dialog->frameGeometry().y() << ", "
        << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
    const QRect readouts(frame.Readouts().mapTo(&frame, QPoint(0, 0)), frame.Readouts().size());
    EXPECT_TRUE(frame.rect().contains(readouts));
    // The whole drawing, scaled: the SPL plot's image holds its pixels at the dialog's scale.
    EXPECT_NEAR(dialog->width(), 1302 * dialog->Scale(), 1.0);
    EXPECT_NEAR(dialog->PlotArea(mls::kSplPlot)->Image().width(),
                (752 + kPhaseScaleMargin) * std::max(1.0, dialog->Scale() * dialog->devicePixelRatioF()), 1.0);
    if (screen.width() == 1920) {
      EXPECT_FALSE(frame.frameGeometry().intersects(dialog->frameGeometry()));
      EXPECT_GE(dialog->Scale(), 0.5);
    }
    dialog->close();
    QApplication::processEvents();
  }
}

// File > Quit with the measurement dialog open, nothing to lose: the program's event loop
// ends and the dialog is gone.
TEST_F(StationWindowTest, QuitWithTheDialogOpenEndsTheEventLoop) {
  window.Logic().OnCommand(1038);  // Measurements
  QPointer<MlsDialog> dialog = window.findChild<MlsDialog*>();
  ASSERT_FALSE(dialog.isNull());
  ASSERT_TRUE(dialog->isVisible());
  QTimer::singleShot(0, &frame, [this] { Action("&Quit")->trigger(); });
  QTimer::singleShot(20'000, qApp, [] { QCoreApplication::exit(7); });  // the loop never ended
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(frame.isVisible());
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
  EXPECT_TRUE(messages.shown.empty()) << messages.Texts().front();
}

}  // namespace
}  // namespace balloon
