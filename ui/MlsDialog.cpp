/*
 * Builds the fixed-size MLS measurement dialog from a static table of controls and six plot areas,
 * and hands every control event, keyed by the control's number, to an MlsDialogLogic. The plot
 * widgets must exist before the logic is created, because PartsOf reads their canvases and sizes.
 * The logic is created over the station's shared stores, settings, sequence and engine and
 * registered in station.mlsDialog. Start must follow construction. Closing the dialog, or
 * destroying it, releases the logic at once through Shutdown, after which events and Start do
 * nothing. OpenOrRaise keeps at most one live dialog among the owner's direct children.
 */
#include "ui/MlsDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include "mls/AudioDevices.h"
#include "mls/MlsDialogControls.h"
#include "ui/CalibrationDialog.h"
#include "ui/PlotAreaWidget.h"

namespace balloon {

namespace {

enum class Kind { kGroup, kLabel, kButton, kCheck, kEdit, kCombo, kList, kScroll };

// One table row: the control's number, its kind, its caption and its geometry in dialog pixels.
struct Item {
  int id;  // 0: a label the dialog never changes
  Kind kind;
  const char* text;
  int x, y, width, height;
};

// The dialog's fixed client size. Every table position is absolute within it.
constexpr int kWidth = 1302, kHeight = 752;

// The sound card of a station without one: no devices, and every step fails with a reason.
class NoSoundCard : public SoundCard {
 public:
  // Each step returns the same result 1, and ErrorText gives the same text whatever the direction
  // or result, so the logic reports every failure through its ordinary error path.
  void SetListener(SoundCardListener*) override {}
  int DeviceCount(AudioDirection) const override { return 0; }
  AudioResult GetCaps(AudioDirection, int, AudioDeviceCaps&) override { return 1; }
  AudioResult Open(AudioDirection, int, const AudioFormat&) override { return 1; }
  AudioResult Prepare(AudioDirection, std::span<std::uint8_t>) override { return 1; }
  AudioResult AddBuffer(AudioDirection) override { return 1; }
  AudioResult Start(AudioDirection) override { return 1; }
  AudioResult Stop(AudioDirection) override { return 1; }
  AudioResult Reset(AudioDirection) override { return 1; }
  AudioResult Unprepare(AudioDirection) override { return 1; }
  AudioResult Close(AudioDirection) override { return 1; }
  std::string ErrorText(AudioDirection, AudioResult) const override {
    return "No sound card is available";
  }
};

// Group boxes come first, so every control lies on top of its frame.
constexpr Item kItems[] = {
    {mls::kSignalGeneratorGroup, Kind::kGroup, "MLS Signal Generator", 6, 4, 226, 420},
    {mls::kFrequencyScaleGroup, Kind::kGroup, "SPL Frequency Scale [Double-Click]", 238, 4, 232, 200},
    {mls::kAudioDevicesGroup, Kind::kGroup, "Audio Devices", 238, 210, 232, 124},
    {mls::kMatchedFilterGroup, Kind::kGroup, "Optional Matched Filter", 238, 340, 232, 100},
    {mls::kCalibrationGroup, Kind::kGroup, "Calibration File", 238, 446, 232, 60},
    {mls::kStimulusGroup, Kind::kGroup, "Stimulus", 238, 512, 232, 142},
    {mls::kTimingGroup, Kind::kGroup, "Timing Reference", 238, 660, 232, 84},

    {0, Kind::kLabel, "MLS Length", 14, 24, 90, 16},
    {0, Kind::kLabel, "Sampling Rate", 112, 24, 100, 16},
    {mls::kMlsLengthList, Kind::kCombo, "", 14, 42, 90, 24},
    {mls::kRateList, Kind::kCombo, "", 112, 42, 98, 24},
    {mls::kVolumeLabel, Kind::kLabel, "", 14, 74, 196, 16},
    {mls::kVolumeBar, Kind::kScroll, "", 14, 92, 196, 16},
    {mls::kShowWindowCheck, Kind::kCheck, "Show window", 14, 116, 150, 20},
    {mls::kWindowTypeList, Kind::kCombo, "", 14, 138, 196, 24},
    {0, Kind::kLabel, "Window Width    Front Window", 14, 170, 196, 16},
    {mls::kWindowWidthEdit, Kind::kEdit, "", 14, 188, 80, 22},
    {mls::kFrontWindowEdit, Kind::kEdit, "", 100, 188, 40, 22},
    {mls::kFrontWindowCheck, Kind::kCheck, "Front Wnd", 14, 214, 120, 20},
    {0, Kind::kLabel, "Time[ms]", 14, 242, 60, 20},
    {mls::kWindowTimeEdit, Kind::kEdit, "", 76, 240, 80, 22},
    {mls::kFftWindowLabel, Kind::kLabel, "", 14, 270, 196, 16},
    {mls::kFftWindowBar, Kind::kScroll, "", 14, 288, 196, 16},
    {0, Kind::kLabel, "Add", 14, 314, 28, 20},
    {mls::kAddDbEdit, Kind::kEdit, "", 44, 312, 60, 22},
    {0, Kind::kLabel, "dB", 108, 314, 24, 20},
    {0, Kind::kLabel, "Smoothing", 14, 342, 70, 20},
    {mls::kSmoothingList, Kind::kCombo, "", 86, 340, 124, 24},
    {mls::kPreEmphasisEdit, Kind::kEdit, "", 14, 370, 50, 22},
    {0, Kind::kLabel, "[Hz]", 68, 372, 28, 20},
    {mls::kPreEmphasisLabel, Kind::kLabel, "", 98, 372, 128, 20},
    {mls::kTwoChannelsCheck, Kind::kCheck, "2 Channels", 14, 396, 120, 20},

    {mls::kInvertInCheck, Kind::kCheck, "Invert IN", 14, 430, 96, 20},
    {mls::kInvertRefCheck, Kind::kCheck, "Invert REF", 114, 430, 100, 20},
    {mls::kRunMlsButton, Kind::kButton, "Run MLS", 14, 458, 96, 28},
    {mls::kIrToSplButton, Kind::kButton, "IR -> SPL", 114, 458, 96, 28},
    {mls::kClearSplButton, Kind::kButton, "Clear SPL", 14, 492, 96, 28},
    {mls::kSavedIrCheck, Kind::kCheck, "Saved IR", 114, 496, 100, 20},
    {mls::kShowPhaseCheck, Kind::kCheck, "Show Phase", 114, 524, 100, 20},
    {mls::kRefMeterLabel, Kind::kLabel, "Ref", 21, 732, 21, 14},
    {mls::kInMeterLabel, Kind::kLabel, "In", 44, 732, 16, 14},

    {0, Kind::kLabel, "From:", 246, 24, 90, 16},
    {mls::kFromList, Kind::kList, "", 246, 42, 100, 154},
    {0, Kind::kLabel, "To:", 354, 24, 90, 16},
    {mls::kToList, Kind::kList, "", 354, 42, 108, 154},

    {kInputDeviceLabel, Kind::kLabel, "Input", 246, 228, 216, 16},
    {kInputDeviceList, Kind::kCombo, "", 246, 246, 216, 24},
    {kOutputDeviceLabel, Kind::kLabel, "Output", 246, 278, 216, 16},
    {kOutputDeviceList, Kind::kCombo, "", 246, 296, 216, 24},

    {mls::kMatchedFilterCheck, Kind::kCheck, "Use Matched Filter", 246, 358, 200, 20},
    {0, Kind::kLabel, "F3dB=", 246, 384, 44, 20},
    {mls::kF3dbEdit, Kind::kEdit, "", 292, 382, 60, 22},
    {0, Kind::kLabel, "Q= ", 360, 384, 26, 20},
    {mls::kQEdit, Kind::kEdit, "", 388, 382, 60, 22},
    {0, Kind::kLabel, "Slope=", 246, 412, 44, 20},
    {mls::kSlopeEdit, Kind::kEdit, "", 292, 410, 60, 22},
    {0, Kind::kLabel, "x 6dB/Oct", 360, 412, 100, 20},

    {mls::kUseCalibrationCheck, Kind::kCheck, "Use It", 246, 470, 90, 20},
    {mls::kCreateCalibrationButton, Kind::kButton, "Create", 354, 466, 100, 28},

    {0, Kind::kLabel, "Signal", 246, 532, 70, 20},
    {mls::kStimulusList, Kind::kCombo, "", 320, 530, 142, 24},
    {0, Kind::kLabel, "Sweep [Hz]", 246, 562, 70, 20},
    {mls::kSweepStartEdit, Kind::kEdit, "", 320, 560, 60, 22},
    {0, Kind::kLabel, "to", 384, 562, 16, 20},
    {mls::kSweepStopEdit, Kind::kEdit, "", 402, 560, 60, 22},
    {0, Kind::kLabel, "Length", 246, 592, 70, 20},
    {mls::kSweepLengthEdit, Kind::kEdit, "", 320, 590, 80, 22},
    {0, Kind::kLabel, "samples", 404, 592, 60, 20},
    {0, Kind::kLabel, "Fade in/out", 246, 622, 72, 20},
    {mls::kSweepFadeInEdit, Kind::kEdit, "", 320, 620, 60, 22},
    {mls::kSweepFadeOutEdit, Kind::kEdit, "", 384, 620, 60, 22},
    {0, Kind::kLabel, "Delay [ms]", 246, 682, 70, 20},
    {mls::kTimingEdit, Kind::kEdit, "", 320, 680, 80, 22},
    {0, Kind::kLabel, "auto/none", 404, 682, 62, 20},
    {mls::kTimingLabel, Kind::kLabel, "", 246, 712, 216, 20},
};

}  // namespace

MlsDialog::MlsDialog(Station& station, QWidget* owner)
    : QWidget(owner, Qt::Dialog), station_(station), controls_(*this) {
  // After closing, Qt deletes the widget later. Until then OpenOrRaise can still find it and must
  // skip it.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("TAB_MLS_Turntable");
  setWindowTitle(kMlsDialogTitle);
  setFixedSize(kWidth, kHeight);
  QPalette face = palette();
  face.setColor(QPalette::Window, QColor(kDialogFace.r, kDialogFace.g, kDialogFace.b));
  setPalette(face);
  setAutoFillBackground(true);

  // All six plot areas are created here, ahead of BuildControls and the logic, because PartsOf
  // reads their canvases and sizes.
  meter_ = new PlotAreaWidget(this, mls::kLevelMeter, 20, 530, 40, 200, 0, kMeterLineOverhang);
  impulse_ = new PlotAreaWidget(this, mls::kImpulsePlot, 514, 28, 752, 200, kImpulseLabelMargin);
  timeScale_ = new PlotAreaWidget(this, mls::kTimeScale, 514, 230, 780, 18);
  dbScale_ = new PlotAreaWidget(this, mls::kDbScale, 478, 262, 30, 378);
  spl_ = new PlotAreaWidget(this, mls::kSplPlot, 514, 262, 752, 352);
  frequencyScale_ = new PlotAreaWidget(this, mls::kFrequencyScale, 514, 616, 780, 18);
  BuildControls();

  // The engine may have no card. The NoSoundCard is kept in noCard_ so the reference the logic
  // holds stays valid while the dialog exists.
  SoundCard* card = station_.engine.Card();
  if (!card) noCard_ = std::make_unique<NoSoundCard>();
  logic_ = std::make_unique<MlsDialogLogic>(PartsOf(card ? *card : *noCard_));
  // Qt stacks override cursors, so the logic must pair each busy true with a busy false, or the
  // wait cursor stays.
  logic_->onBusy = [](bool on) {
    if (on)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  logic_->onCaption = [this](const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
  };
  logic_->onOpenCalibration = [this] {
    // The redraw callback checks logic_, because the dialog may have shut down by the time the
    // calibration dialog calls it.
    CalibrationDialog calibration(station_, [this] { if (logic_) logic_->RedrawSplPlot(); }, this);
    calibration.exec();
  };
  // Other parts of the program reach the measurement logic through the station. Shutdown removes
  // the registration again.
  station_.mlsDialog = logic_.get();
}

MlsDialog::~MlsDialog() { Shutdown(); }

MlsDialog* MlsDialog::OpenOrRaise(Station& station, QWidget* owner) {
  // Only the owner's direct children are searched, so at most one live dialog exists per owner.
  // The first live one is shown, raised and focused.
  for (MlsDialog* open : owner->findChildren<MlsDialog*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!open->logic_) continue;  // closed, waiting to be deleted
    open->show();
    open->raise();
    open->activateWindow();
    return open;
  }
  // A new dialog is initialised and painted before it is first shown.
  auto* dialog = new MlsDialog(station, owner);
  dialog->Start();
  dialog->show();
  return dialog;
}

void MlsDialog::closeEvent(QCloseEvent* event) {
  // The engine measures on without the dialog, but the operator should not lose sight of
  // a run by accident.
  if (logic_ && station_.sequence.running) {
    const MessageAnswer answer = station_.outside.messages.Show(
        "A balloon is being measured.\n\nClose the measurement dialog anyway? The "
        "measurement goes on; \"Measurements\" shows it again.",
        kMlsCaption, MessageIcon::kQuestion, MessageButtons::kYesNo);
    if (answer != MessageAnswer::kYes) {
      event->ignore();
      return;
    }
  }
  Shutdown();
  event->accept();
}

void MlsDialog::Shutdown() {
  // Released at once, not when the widget is deleted later: a dialog opened meanwhile
  // must not find the old one listening to the sound card.
  if (!logic_) return;
  // The registration is cleared only when it still points to this logic, so a newer dialog's
  // registration survives. Returning early on a null logic lets the destructor call Shutdown again
  // without effect.
  if (station_.mlsDialog == logic_.get()) station_.mlsDialog = nullptr;
  logic_.reset();
}

void MlsDialog::Command(int id, CommandNotice notice) {
  // Events that arrive after Shutdown are dropped.
  if (logic_) logic_->OnCommand(id, notice);
}

void MlsDialog::Scroll(int id, ScrollCode code, int thumb) {
  if (logic_) logic_->OnScroll(id, code, thumb);
}

MlsDialogParts MlsDialog::PartsOf(SoundCard& card) {
  const auto area = [](PlotAreaWidget* w) {
    return balloon::PlotArea{w->AreaCanvas(), w->AreaWidth(), w->AreaHeight()};
  };
  // The plot areas are listed as meter, impulse, time scale, SPL, dB scale, frequency scale. This
  // differs from the order they were created in, and the logic receives them by position.
  return MlsDialogParts{controls_,
                        {area(meter_), area(impulse_), area(timeScale_), area(spl_),
                         area(dbScale_), area(frequencyScale_)},
                        station_.outside.messages,
                        station_.outside.files,
                        station_.outside.timers,
                        card,
                        station_.stores,
                        station_.axis,
                        station_.mls,
                        station_.measurement,
                        station_.sequence,
                        station_.display,
                        &station_.engine,
                        [this] { return station_.PlaceNow(); }};
}

void MlsDialog::Start() {
  // Start does nothing after Shutdown. Initialise must come before the first Paint.
  if (!logic_) return;
  logic_->Initialise();
  logic_->Paint();
}

PlotAreaWidget* MlsDialog::PlotArea(int id) const {
  // A plot widget matches when its object name, read as a number, equals id. It returns null when
  // none does.
  for (PlotAreaWidget* w : {meter_, impulse_, timeScale_, spl_, dbScale_, frequencyScale_})
    if (w->objectName().toInt() == id) return w;
  return nullptr;
}

void MlsDialog::BuildControls() {
  // Widgets are created in table order. Later siblings are drawn over earlier ones, so the group
  // boxes listed first stay behind their controls.
  for (const Item& item : kItems) {
    const int id = item.id;
    const QString text = QString::fromUtf8(item.text);
    QWidget* widget = nullptr;
    switch (item.kind) {
      case Kind::kGroup: widget = new QGroupBox(text, this); break;
      case Kind::kLabel: widget = new QLabel(text, this); break;
      case Kind::kButton: {
        auto* button = new QPushButton(text, this);
        // Each control's lambda captures its own number, so the logic gets that number with every
        // event.
        connect(button, &QPushButton::clicked, this, [this, id] { Command(id); });
        widget = button;
        break;
      }
      case Kind::kCheck: {
        auto* check = new QCheckBox(text, this);
        connect(check, &QCheckBox::clicked, this, [this, id] { Command(id); });
        widget = check;
        break;
      }
      case Kind::kEdit: {
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(64);
        // textEdited fires only for the operator's typing, not for text the program sets, so
        // filling an edit sends no command.
        connect(edit, &QLineEdit::textEdited, this, [this, id] { Command(id); });
        widget = edit;
        break;
      }
      case Kind::kCombo: {
        auto* combo = new QComboBox(this);
        // activated fires only for the operator's choice, not when the program changes the
        // selection.
        connect(combo, &QComboBox::activated, this, [this, id] { Command(id); });
        widget = combo;
        break;
      }
      case Kind::kList: {
        // The frequency limits change on a double-click only; a click just moves the caret.
        auto* list = new QListWidget(this);
        connect(list, &QListWidget::currentRowChanged, this, [this, id] { Command(id); });
        // A double-click sends the same number with the kDoubleClick notice, so the logic can tell
        // it from a row change.
        connect(list, &QListWidget::itemDoubleClicked, this,
                [this, id] { Command(id, CommandNotice::kDoubleClick); });
        widget = list;
        break;
      }
      case Kind::kScroll: {
        auto* bar = new QScrollBar(Qt::Horizontal, this);
        // With a page step of 10, a click in the trough moves the bar 10 units.
        bar->setPageStep(10);
        ForwardScrollBar(bar, this, [this, id](ScrollCode code, int thumb) { Scroll(id, code, thumb); });
        widget = bar;
        break;
      }
    }
    // Only numbered items get an object name, their number in decimal, so id 0 labels stay
    // unnamed. For example, id 1234 becomes "1234".
    if (id != 0) widget->setObjectName(QString::number(id));
    widget->setGeometry(item.x, item.y, item.width, item.height);
  }
}

}  // namespace balloon
