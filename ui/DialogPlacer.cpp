#include "ui/DialogPlacer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "app/DialogPlacement.h"
#include "ui/CalibrationDialog.h"

namespace balloon {

bool IsMeasurementDialog(const QWidget& widget) {
  return widget.isWindow() && widget.objectName() == "TAB_MLS_Turntable";
}

bool IsCalibrationDialog(const QWidget& widget) {
  return widget.isWindow() && qobject_cast<const CalibrationDialog*>(&widget) != nullptr;
}

namespace {

ScreenRect ToScreenRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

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
  const QSize size = dialog.frameGeometry().size().expandedTo(dialog.size());
  const ScreenPoint at = PlaceDialog(ToScreenRect(frame), size.width(), size.height(),
                                     ToScreenRect(screenArea()), *place);
  placing_ = true;
  dialog.move(at.x, at.y);
  placing_ = false;
  *place = {true, at.x, at.y};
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
        *place = {true, at.x(), at.y()};
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace balloon
