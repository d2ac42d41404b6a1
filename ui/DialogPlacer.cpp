#include "ui/DialogPlacer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QComboBox>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "app/DialogPlacement.h"
#include "ui/CalibrationDialog.h"
#include "ui/MlsDialog.h"

namespace balloon {

QSize FrameAllowance(const QWidget& window) {
  const QSize measured = window.frameGeometry().size() - window.size();
  if (measured.width() > 0 || measured.height() > 0 || QGuiApplication::platformName() == "offscreen") return measured;
  // Not framed yet (before its first showing): a window manager's usual borders and title.
  return {10, 40};
}

bool IsMeasurementDialog(const QWidget& widget) {
  return widget.isWindow() && widget.objectName() == "TAB_MLS_Turntable";
}

bool IsCalibrationDialog(const QWidget& widget) {
  return widget.isWindow() && qobject_cast<const CalibrationDialog*>(&widget) != nullptr;
}

namespace {

ScreenRect ToScreenRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

constexpr int kMlsDialogWidth = 1302, kMlsDialogHeight = 752;
// How far off the asked place the window system may put a window (in each direction
// together); an operator's drag goes further.
constexpr int kSettleSlack = 3;


}  // namespace

DialogPlacer::DialogPlacer(QWidget& mainFrame, ViewSettings& places)
    : QObject(&mainFrame), mainFrame_(mainFrame), places_(places) {
  screenArea = [this] {
    const QScreen* screen = mainFrame_.screen();
    if (!screen) screen = QApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
  };
  qApp->installEventFilter(this);
}

DialogPlacer::~DialogPlacer() {
  if (qApp) qApp->removeEventFilter(this);
}

WindowPlace* DialogPlacer::PlaceOf(QWidget& dialog) {
  if (IsMeasurementDialog(dialog)) return &places_.measurementDialog;
  if (IsCalibrationDialog(dialog)) return &places_.calibrationDialog;
  return nullptr;
}

void DialogPlacer::Place(QWidget& dialog) {
  WindowPlace* place = PlaceOf(dialog);
  if (!place) return;
  const QRect frame = mainFrame_.frameGeometry();
  if (auto* measurement = qobject_cast<MlsDialog*>(&dialog)) {
    // Its drawing shrinks to the room beside the main window, or to the screen.
    const QSize edge = FrameAllowance(dialog);
    measurement->ShowAtScale(DialogScale(ToScreenRect(frame), kMlsDialogWidth, kMlsDialogHeight,
                                         edge.width(), edge.height(), ToScreenRect(screenArea())));
  }
  const QSize size = dialog.size() + FrameAllowance(dialog);
  const ScreenPoint at = PlaceDialog(ToScreenRect(frame), size.width(), size.height(),
                                     ToScreenRect(screenArea()), *place);
  placing_ = true;
  dialog.move(QPoint(at.x, at.y) - drift_);
  placing_ = false;
  *place = {true, at.x, at.y};
  settling_ = place;
  settleAt_ = {at.x, at.y};
  settleDrift_ = drift_;
}

// Device names in full: the lists' pop-ups as wide as their longest name, and the chosen
// name as the list's tooltip.
void DialogPlacer::Readable(QWidget& dialog) {
  for (QComboBox* combo : dialog.findChildren<QComboBox*>()) {
    combo->setToolTip(combo->currentText());
    connect(combo, &QComboBox::currentTextChanged, combo, &QComboBox::setToolTip,
            Qt::UniqueConnection);
    combo->view()->setTextElideMode(Qt::ElideNone);
    combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 24);
    for (int i = 0; i < combo->count(); ++i)
      combo->setItemData(i, combo->itemText(i), Qt::ToolTipRole);
  }
}

bool DialogPlacer::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || !widget->isWindow()) return false;
  WindowPlace* place = nullptr;
  switch (event->type()) {
    case QEvent::Show:
      if (!PlaceOf(*widget)) break;
      Place(*widget);
      Readable(*widget);
      // Not kept above the main window: the operator brings either to the front.
      if (IsMeasurementDialog(*widget) && widget->windowHandle())
        widget->windowHandle()->setTransientParent(nullptr);
      break;
    case QEvent::Move:
      place = PlaceOf(*widget);
      if (place && !placing_ && widget->isVisible()) {
        const QPoint at = widget->frameGeometry().topLeft();
        if (settling_ == place) {
          const QPoint off = at - settleAt_;
          if (off.manhattanLength() <= kSettleSlack) {
            drift_ = settleDrift_ + off;
            break;
          }
          settling_ = nullptr;
        }
        *place = {true, at.x(), at.y()};
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace balloon
