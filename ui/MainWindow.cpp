#include "ui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QThread>
#include <QTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <optional>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "app/MainWindowLayout.h"
#include "display/BalloonPointer.h"
#include "model/DrawingResources.h"
#include "platform/BalloonExports.h"
#include "platform/SpinoramaAction.h"
#include "ui/MainWindowPrinting.h"
#include "ui/MlsDialog.h"

namespace balloon {

MainWindow::MainWindow(Station& station, QWidget* parent)
    : QWidget(parent),
      station_(station),
      image_(kMainWindowWidth, kMainWindowHeight, QImage::Format_RGB32),
      // Told at a redraw's first drawing operation: once the redraw is over, the window
      // repaints the rectangle it drew, and the read-out line follows the new picture
      // (a loaded balloon, a new point, the Bin bar may change the levels it names).
      canvas_(image_,
              [this] {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                      update(canvas_.TakeDirty());
                      ShowReadingsAt(pointer_.x(), pointer_.y());
                    },
                    Qt::QueuedConnection);
              }),
      controls_(*this),
      logic_(std::make_unique<MainWindowLogic>(station_, controls_, canvas_)),
      gestures_(*logic_, station_.display) {
  setWindowTitle(kMainWindowTitle);
  setFixedSize(kMainWindowWidth, kMainWindowHeight);
  move(1, 1);
  image_.fill(QColor(kBackground.r, kBackground.g, kBackground.b));
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  title_ = kMainWindowTitle;
  logic_->onTitle = [this](const std::string& title) {
    title_ = QString::fromStdString(title);
    setWindowTitle(title_);
  };
  logic_->onProgress = [this](int measured, int total, std::int64_t) {
    ShowProgress(measured, total);
  };
  logic_->onOpenMeasurementDialog = [this] { MlsDialog::OpenOrRaise(station_, this); };
  logic_->onRedrawMeasurementPlot = [this] {
    if (station_.mlsDialog) station_.mlsDialog->RedrawSplPlot();
  };
  BuildControls();
  printing_ = new MainWindowPrinting(*this, station_.outside.messages);
  AddBalloonExportActions(*this, station_);  // beside "Print..." in the context menu
  AddSpinoramaAction(*this, station_);

  // Below the sequence status box (215..392, 65..88) and above "RUN Test" (y 100): it
  // covers no control.
  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName("sequenceProgress");
  progressBar_->setGeometry(215, 90, 178, 7);
  progressBar_->setTextVisible(false);
  progressBar_->setStyleSheet(
      "QProgressBar { border: 1px solid rgb(0, 0, 255); background: rgb(158, 194, 216); }"
      "QProgressBar::chunk { background: rgb(0, 0, 255); }");
  progressBar_->hide();
}

void MainWindow::ShowProgress(int measured, int total) {
  if (total <= 0 || measured >= total) {
    progressBar_->hide();
    setWindowTitle(title_);
    runClock_.invalidate();
    return;
  }
  // The time per point is measured over the points of this stretch of the run only: a
  // resumed run does not count the time it stood aborted.
  if (!runClock_.isValid() || measured < clockBase_) {
    runClock_.start();
    clockBase_ = measured;
  }
  progressBar_->setRange(0, total);
  progressBar_->setValue(measured);
  progressBar_->show();
  // The estimate follows the wall clock, so it also holds when the simulated station runs
  // faster than real time.
  QString left = "estimating time left";
  if (measured > clockBase_) {
    const qint64 ms = runClock_.elapsed() * (total - measured) / (measured - clockBase_);
    const qint64 seconds = (ms + 500) / 1000;
    left = QString("about %1:%2 left").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
  }
  setWindowTitle(QString("%1 - %2 / %3 points, %4").arg(title_).arg(measured).arg(total).arg(left));
}

MainWindow::~MainWindow() = default;

void MainWindow::Start(bool offerAutosave) {
  logic_->Start();
  logic_->Paint();
  logic_->ReadPreferences();
  if (onStarted) onStarted();
  if (offerAutosave) logic_->OfferAutosave();
}

const QImage& MainWindow::ClientImage() {
  canvas_.Flush();
  return image_;
}

void MainWindow::BuildControls() {
  for (const ControlPlacement& c : MainWindowControls()) {
    QWidget* widget = nullptr;
    const int id = c.id;
    switch (c.kind) {
      case ControlKind::kPush: {
        auto* button = new QPushButton(QString::fromUtf8(c.text.data(), int(c.text.size())), this);
        connect(button, &QPushButton::clicked, this, [this, id] { logic_->OnCommand(id); });
        widget = button;
        break;
      }
      case ControlKind::kRadio: {
        // Plain radio buttons: the station sets their checks itself.
        auto* radio = new QRadioButton(QString::fromUtf8(c.text.data(), int(c.text.size())), this);
        radio->setAutoExclusive(false);
        connect(radio, &QRadioButton::clicked, this, [this, id] { logic_->OnCommand(id); });
        widget = radio;
        break;
      }
      case ControlKind::kList: {
        auto* list = new QListWidget(this);
        // The port lists are narrow: a long device path (/dev/serial/by-id/...) keeps its
        // start and end, and its item's tooltip names it in full.
        list->setTextElideMode(Qt::ElideMiddle);
        connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                [list](const QModelIndex&, int first, int last) {
                  for (int row = first; row <= last; ++row)
                    if (QListWidgetItem* item = list->item(row)) item->setToolTip(item->text());
                });
        connect(list, &QListWidget::currentRowChanged, this, [this, id] { logic_->OnCommand(id); });
        connect(list, &QListWidget::itemClicked, this, [this, id] { logic_->OnCommand(id); });
        widget = list;
        break;
      }
      case ControlKind::kScroll:
      case ControlKind::kScrollVertical: {
        auto* bar = new QScrollBar(
            c.kind == ControlKind::kScroll ? Qt::Horizontal : Qt::Vertical, this);
        bar->setRange(c.minimum, c.maximum);
        bar->setPageStep(10);
        ForwardScrollBar(bar, this, [this, id](ScrollCode code, int thumb) {
          logic_->OnScroll(id, code, thumb);
        });
        widget = bar;
        break;
      }
    }
    widget->setObjectName(QString::number(id));
    widget->setGeometry(c.x, c.y, c.width, c.height);
  }
}

void MainWindow::paintEvent(QPaintEvent* event) {
  canvas_.Flush();
  QPainter painter(this);
  const QRect part = event->rect();
  painter.drawImage(part, image_, part);
}

void MainWindow::ShowReadingsAt(int x, int y) {
  if (!onReadings) return;
  QString pointer;
  if (const auto reading = ReadingAt(station_.views, station_.stores.matrix, station_.display, x, y))
    pointer = QString::fromStdString(PointerText(*reading));
  onReadings(pointer, QString::fromStdString(
                          BinText(station_.axis, station_.stores.matrix, station_.display.bin)));
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (event->button() == Qt::LeftButton && gestures_.Press(p.x(), p.y())) {
    setFocus(Qt::MouseFocusReason);
    setCursor(Qt::ClosedHandCursor);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
  pointer_ = event->position().toPoint();
  if (gestures_.Dragging()) gestures_.Drag(pointer_.x(), pointer_.y());
  ShowReadingsAt(pointer_.x(), pointer_.y());
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (gestures_.Dragging()) {
    gestures_.Release();
    unsetCursor();
  }
  QWidget::mouseReleaseEvent(event);
}

void MainWindow::wheelEvent(QWheelEvent* event) {
  const QPoint p = event->position().toPoint();
  if (!ViewGestures::InBalloonArea(p.x(), p.y())) {
    QWidget::wheelEvent(event);
    return;
  }
  // One notch is 120 eighths of a degree; fine-grained wheels add up to whole notches.
  wheelRemainder_ += event->angleDelta().y();
  const int steps = wheelRemainder_ / 120;
  wheelRemainder_ -= steps * 120;
  if (steps != 0) gestures_.Wheel(steps);
  ShowReadingsAt(p.x(), p.y());
  event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  std::optional<ViewKey> key;
  switch (event->key()) {
    case Qt::Key_Left: key = ViewKey::kLeft; break;
    case Qt::Key_Right: key = ViewKey::kRight; break;
    case Qt::Key_Up: key = ViewKey::kUp; break;
    case Qt::Key_Down: key = ViewKey::kDown; break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: key = ViewKey::kPlus; break;
    case Qt::Key_Minus: key = ViewKey::kMinus; break;
    case Qt::Key_Home: key = ViewKey::kHome; break;
    default: break;
  }
  if (!key || !gestures_.Key(*key)) {
    QWidget::keyPressEvent(event);
    return;
  }
  ShowReadingsAt(pointer_.x(), pointer_.y());
  event->accept();
}

void MainWindow::leaveEvent(QEvent* event) {
  pointer_ = {-1, -1};
  ShowReadingsAt(-1, -1);
  QWidget::leaveEvent(event);
}

void MainWindow::EndProgram() {
  MlsDialog::CloseAll(this);
  // Posted, so the closing window is gone first. Only a running event loop is ended: a
  // window closed outside one (a test) leaves the application as it is.
  QTimer::singleShot(0, qApp, [] {
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::quit();
  });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (logic_->HasShutDown() || logic_->RequestClose()) {
    event->accept();
    EndProgram();
  } else {
    event->ignore();
  }
}

}  // namespace balloon
