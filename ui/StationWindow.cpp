/*
 * Lays out the station's window as a menu bar, a scroll area holding the fixed-size main window,
 * and a read-out line, then sizes the window to the screen. `Start` reads the window's settings
 * file and starts the main window, whose `onStarted` callback replays the restored settings
 * through the main window logic's own commands, and then moves the window back to where it was.
 * The menus either send command numbers to that logic or call the export, save, spinorama and
 * print methods here. Those methods remember their folders in `view_`, which `SaveSettings` writes
 * out on every close request before the logic is asked whether the program may end.
 */
#include "ui/StationWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QKeySequence>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/DialogPlacement.h"
#include "app/MainWindowLayout.h"
#include "display/LevelLegend.h"
#include "platform/SpinoramaAction.h"
#include "ui/MainWindowPrinting.h"

namespace balloon {

namespace {

// The parent folder of `path`: "data/b.bal" gives "data", while "b.bal" and "" both give "".
std::string FolderOf(const std::string& path) {
  if (path.empty()) return {};
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string();
}

// An empty folder stays empty, so appending a name to it yields a bare relative name.
std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The Colour Range menu's items in dB; 0 stands for the item "By the Colour Map factor".
constexpr int kColourRanges[] = {0, 20, 30, 40, 60};

// The action is owned by the menu, and `context` ties the connection to the receiver's lifetime;
// an empty shortcut is not set.
template <typename Functor>
QAction* Add(QMenu* menu, const QString& text, QObject* context, Functor functor,
             const QKeySequence& shortcut = {}) {
  auto* action = new QAction(text, menu);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  QObject::connect(action, &QAction::triggered, context, functor);
  menu->addAction(action);
  return action;
}

}  // namespace

StationWindow::StationWindow(Station& station, QWidget* parent)
    : QWidget(parent), station_(station) {
  setObjectName("stationWindow");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  menus_ = new QMenuBar(this);
  layout->setMenuBar(menus_);
  scroller_ = new QScrollArea(this);
  scroller_->setFrameShape(QFrame::NoFrame);
  // The main window keeps its own size inside the scroll area; a small window gets scroll bars,
  // and the client area is never stretched.
  scroller_->setWidgetResizable(false);
  scroller_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  main_ = new MainWindow(station_);
  scroller_->setWidget(main_);
  layout->addWidget(scroller_, 1);
  readouts_ = new QLabel(this);
  readouts_->setObjectName("readouts");
  readouts_->setContentsMargins(6, 2, 6, 2);
  readouts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(readouts_);

  setWindowTitle(main_->windowTitle());
  connect(main_, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
  main_->onReadings = [this](const QString& pointer, const QString& bin) {
    // Only the bin read-out is shown while the pointer text is empty.
    readouts_->setText(pointer.isEmpty() ? bin : bin + "    |    " + pointer);
  };
  placer_ = new DialogPlacer(*this, view_);
  BuildMenus();
  FitTo(screen() ? screen()->availableGeometry() : QRect(0, 0, 1920, 1080));
}

std::string StationWindow::SettingsPath() const {
  // Beside the preferences file, wherever that lives (the start-up folder or the
  // configuration folder).
  const std::string preferences = station_.PreferencesPath();
  // "cfg/prefs.ini" gives "cfg/" plus the file name; with no slash, the start-up folder is used
  // instead.
  const std::size_t slash = preferences.rfind('/');
  if (slash == std::string::npos) return WithSlash(station_.startupDirectory) + kViewSettingsFileName;
  return preferences.substr(0, slash + 1) + kViewSettingsFileName;
}

void StationWindow::FitTo(const QRect& area) {
  // The window that shows the whole client area: measured with the scroll bars off, as
  // the menu bar's and the read-out line's heights are only known once laid out.
  scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Cleared first, or the resize just below would be held to the limit set by an earlier call.
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  QSize natural(kMainWindowWidth,
                menus_->sizeHint().height() + kMainWindowHeight + readouts_->sizeHint().height());
  resize(natural);
  layout()->activate();
  const QSize viewport = scroller_->viewport()->size();
  // Adds back whatever the viewport lacks: a 1200 × 780 viewport for the 1210 × 790 client area
  // grows the window by 10 × 10.
  natural += QSize(kMainWindowWidth - viewport.width(), kMainWindowHeight - viewport.height());
  // The window can never be made larger than it needs to be to show the whole client area.
  setMaximumSize(natural);
  // The window's frame (title bar and borders) must fit on the screen too.
  const QSize room = area.size() - FrameAllowance(*this);
  if (!MustScroll(natural.width(), natural.height(), {area.x(), area.y(), room.width(), room.height()})) {
    resize(natural);
    return;
  }
  // Too big for the screen: as much as fits, and the client area scrolls; the read-out
  // line below it stays in sight.
  scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // On a 1920 × 1080 screen whose frame takes 16 × 40, the room is 1904 × 1040, so a window whose
  // natural height is 1200 stops at 1040 and scrolls.
  resize(std::min(natural.width(), room.width()), std::min(natural.height(), room.height()));
}

void StationWindow::Start(bool offerAutosave) {
  ReadViewSettings(SettingsPath(), {station_.display, station_.mls, view_});
  main_->onStarted = [this] { ApplyRestoredSettings(); };
  main_->Start(offerAutosave);
  if (view_.mainWindow.known) {
    // Where it was, but wholly on today's screen.
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QSize outer = size() + FrameAllowance(*this);
    // The `std::max` keeps the upper bound from falling below the lower one when the window is
    // wider or taller than the screen. With an area 1920 wide, an outer width of 1222 and a saved
    // x of 1500, the upper bound is 698, so x becomes 698.
    move(std::clamp(view_.mainWindow.x, area.x(), std::max(area.x(), area.right() + 1 - outer.width())),
         std::clamp(view_.mainWindow.y, area.y(), std::max(area.y(), area.bottom() + 1 - outer.height())));
  }
  main_->ShowReadingsAt(-1, -1);
}

// Called through `onStarted`, after the main window has started.
void StationWindow::ApplyRestoredSettings() {
  MainWindowLogic& logic = main_->Logic();
  DisplaySettings& d = station_.display;
  // Through the controls' own operations, so bars, radios and read-outs follow.
  logic.OnCommand(d.angleStep == kStep10 ? cmd::kStep10 : cmd::kStep5);
  // A saved mode of 0, or one outside 1 to 3, sends no mode command.
  if (view_.displayMode >= 1 && view_.displayMode <= 3)
    logic.OnCommand(cmd::kMeasurementMode + view_.displayMode);
  // Copied before the first scroll, so a bar's operation that writes to `station_.display` cannot
  // change the values still to be applied.
  const int bin = d.bin, colourMap = d.colourMap;
  const ViewAngleSettings angles = d.viewAngles;
  logic.OnScroll(bar::kBin, ScrollCode::kThumbPosition, bin);
  logic.OnScroll(bar::kColourMap, ScrollCode::kThumbPosition, colourMap);
  logic.OnScroll(bar::kViewHorizontal, ScrollCode::kThumbPosition, angles.horizontal);
  logic.OnScroll(bar::kViewVertical, ScrollCode::kThumbPosition, angles.vertical);
  logic.OnScroll(bar::kViewSide, ScrollCode::kThumbPosition, angles.side);
  if (!view_.balloonFolder.empty()) logic.BalloonFiles().SetPath(WithSlash(view_.balloonFolder));
  // If `colourRangeDb` matches none of `kColourRanges`, no range item is left checked.
  for (QAction* a : rangeGroup_->actions()) a->setChecked(a->data().toInt() == d.colourRangeDb);
  legendAction_->setChecked(d.legendInDb);
  axisAction_->setChecked(station_.mls.splAxisFollows);
  fastAction_->setChecked(view_.fastSequence);
  // Set directly as well, since `setChecked` emits `toggled` only when the checked state actually
  // changes.
  station_.sequenceOptions.fast = view_.fastSequence;
}

bool StationWindow::SaveSettings() {
  // The remembered folder is kept when no balloon file is named.
  if (const std::string folder = FolderOf(main_->Logic().BalloonFiles().Path()); !folder.empty())
    view_.balloonFolder = folder;
  const QPoint at = frameGeometry().topLeft();
  // The frame's corner is saved, matching the `move` in `Start`, which also places the frame.
  view_.mainWindow = {true, at.x(), at.y()};
  // The balloon's mode comes back at the next start; the Test mode's preview does not.
  const int mode = static_cast<int>(station_.display.displayMode);
  // Any other mode is saved as 0.
  view_.displayMode = mode >= 0 && mode <= 3 ? mode : 0;
  const WriteResult written = WriteViewSettings(SettingsPath(), station_.display, station_.mls, view_);
  if (!written.ok) {
    station_.outside.messages.Show("Unable To SAVE Window Settings\n\n" + written.error, kStationCaption,
                                   MessageIcon::kWarning);
  }
  // `closeEvent` ignores this result, so a failed write does not stop the program from closing.
  return written.ok;
}

void StationWindow::closeEvent(QCloseEvent* event) {
  MainWindowLogic& logic = main_->Logic();
  // Once the program has shut down, a second close is accepted without saving again.
  if (logic.HasShutDown()) {
    event->accept();
    return;
  }
  // Kept like the preferences: on every close request, before the question.
  SaveSettings();
  if (logic.RequestClose()) {
    event->accept();
    main_->EndProgram();
  } else {
    event->ignore();
  }
}

std::string StationWindow::BalloonStem() const {
  const std::string& path = main_->Logic().BalloonFiles().Path();
  const std::string stem = std::filesystem::path(path).stem().string();
  // "dir/speaker.bal" gives "speaker"; with no file named, exports are called "balloon".
  return stem.empty() ? "balloon" : stem;
}

void StationWindow::Export(BalloonExportKind kind) {
  std::string folder = view_.exportFolder;
  // Falls back from the last export folder to the balloon file's folder, and then to the start-up
  // folder.
  if (folder.empty()) folder = FolderOf(main_->Logic().BalloonFiles().Path());
  if (folder.empty()) folder = station_.startupDirectory;
  const ExportOutcome outcome = ExportBalloon(station_, kind, WithSlash(folder) + BalloonStem());
  if (!outcome.written) return;
  // An FRD set lies in a folder of its own: the next export starts beside it.
  view_.exportFolder = kind == BalloonExportKind::kFrdFiles ? FolderOf(outcome.folder) : outcome.folder;
}

void StationWindow::ShowSpinorama() {
  const std::string chart = SaveSpinorama(station_);
  if (chart.empty()) return;
  // The chart just written, in a window of its own; it closes with the main window.
  auto* picture = new QLabel(this, Qt::Window);
  picture->setObjectName("spinoramaPicture");
  picture->setAttribute(Qt::WA_DeleteOnClose);
  picture->setWindowTitle(QString::fromStdString(std::filesystem::path(chart).filename().string()));
  picture->setPixmap(QPixmap(QString::fromStdString(chart)));
  picture->show();
}

void StationWindow::Save() {
  BalloonFileCommands& files = main_->Logic().BalloonFiles();
  const std::string& path = files.Path();
  // A path ending in '/' names a folder, and a path that is not an existing file cannot be
  // overwritten in place; both go to "Save Data" instead.
  const bool namesAFile = !path.empty() && path.back() != '/' &&
                          std::filesystem::is_regular_file(std::filesystem::path(path));
  if (namesAFile) {
    files.SaveDataTo(path);
  } else {
    main_->Logic().OnCommand(cmd::kSaveData);
  }
}

void StationWindow::SetColourRange(int db) {
  station_.display.colourRangeDb = db;
  // Redrawn at once, since the range changes the colours of every view.
  main_->Logic().RedrawViewsByMode();
}

void StationWindow::BuildMenus() {
  MainWindowLogic& logic = main_->Logic();
  // Each menu item's handler looks the logic up again every time it is triggered.
  const auto command = [this](int id) { return [this, id] { main_->Logic().OnCommand(id); }; };

  QMenu* file = menus_->addMenu("&File");
  Add(file, "&Load Data...", this, command(cmd::kLoadData), QKeySequence::Open);
  Add(file, "&Save", this, [this] { Save(); }, QKeySequence::Save);
  Add(file, "Save &As...", this, command(cmd::kSaveData), QKeySequence::SaveAs);
  file->addSeparator();
  for (BalloonExportKind kind : {BalloonExportKind::kFrdFiles, BalloonExportKind::kCsvTable,
                                 BalloonExportKind::kSofaFile, BalloonExportKind::kPictures}) {
    QAction* action = Add(file, QString(ExportActionText(kind)), this, [this, kind] { Export(kind); });
    // Each export action carries its kind as data.
    action->setData(static_cast<int>(kind));
  }
  Add(file, "Spin&orama...", this, [this] { ShowSpinorama(); });
  file->addSeparator();
  // Command 103 as the window has always printed it; the shortcut stays on the window.
  Add(file, "&Print...", this, command(cmd::kPrint));
  Add(file, "Print &Report...", this, [this] {
    // The folder is remembered only when a non-empty report path comes back.
    if (const auto pdf = main_->Printing().PrintReport({}, view_.printFolder); pdf && !pdf->empty())
      view_.printFolder = FolderOf(*pdf);
  });
  file->addSeparator();
  // Quitting goes through `closeEvent`, so it saves the settings and asks before the program ends.
  Add(file, "&Quit", this, [this] { close(); }, QKeySequence::Quit);

  QMenu* measure = menus_->addMenu("&Measure");
  Add(measure, "&Measurements...", this, command(cmd::kMeasurements));
  measure->addSeparator();
  Add(measure, "&RUN Test", this, command(cmd::kRunTest));
  Add(measure, "&ABORT Test", this, command(cmd::kAbortTest));
  Add(measure, "&Test Balloon", this, command(cmd::kTestBalloon));
  measure->addSeparator();
  // The sequence records what the order needs and waits for the motors' own travel plus a
  // settle time instead of its fixed waits; it reads the setting at each stop.
  fastAction_ = measure->addAction("&Fast sequence");
  fastAction_->setCheckable(true);
  fastAction_->setChecked(station_.sequenceOptions.fast);
  connect(fastAction_, &QAction::toggled, this, [this](bool on) {
    station_.sequenceOptions.fast = on;
    view_.fastSequence = on;
  });

  QMenu* view = menus_->addMenu("&View");
  const std::pair<const char*, int> modes[] = {{"Measurement Mode", cmd::kMeasurementMode},
                                               {"Raw Mode", cmd::kRawMode},
                                               {"Coarse Mode", cmd::kCoarseMode},
                                               {"Fine Mode", cmd::kFineMode},
                                               {"Test Mode", cmd::kTestModeRadio}};
  for (const auto& [text, id] : modes) Add(view, QString(text), this, command(id));
  view->addSeparator();
  QMenu* range = view->addMenu("Colour &Range");
  rangeGroup_ = new QActionGroup(this);
  for (int db : kColourRanges) {
    QAction* a = range->addAction(db == 0 ? QString("By the Colour Map factor")
                                          : QString("0 to -%1 dB below the maximum").arg(db));
    a->setCheckable(true);
    a->setData(db);
    a->setChecked(db == station_.display.colourRangeDb);
    rangeGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, db] { SetColourRange(db); });
  }
  legendAction_ = view->addAction("&Legend in dB");
  legendAction_->setCheckable(true);
  legendAction_->setChecked(station_.display.legendInDb);
  connect(legendAction_, &QAction::toggled, this, [this](bool on) {
    station_.display.legendInDb = on;
    // The legend is redrawn at once in the chosen units.
    DrawLegendLevels(main_->ClientCanvas(), station_.display, station_.views);
  });
  axisAction_ = view->addAction("SPL Plot dB Axis &Follows the Curves");
  axisAction_->setCheckable(true);
  axisAction_->setChecked(station_.mls.splAxisFollows);
  // `logic` refers to the main window's logic, which exists for as long as `main_` does; the
  // redraw hook may be unset, so it is checked first.
  connect(axisAction_, &QAction::toggled, this, [this, &logic](bool on) {
    station_.mls.splAxisFollows = on;
    if (logic.onRedrawMeasurementPlot) logic.onRedrawMeasurementPlot();
  });
  view->addSeparator();
  // Home itself is the client area's key: on a view-angle bar Home changes nothing.
  Add(view, "&Front View\tHome", this, [this] { main_->Gestures().Key(ViewKey::kHome); });
}

}  // namespace balloon
