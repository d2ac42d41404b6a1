#pragma once
// The main window: 1210 × 790, every control placed by hand from the layout table and
// named by its number. It forwards every event to MainWindowLogic and shows the persistent
// image of its client area, which the logic paints into at any moment.

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/MainWindowLogic.h"
#include "app/ViewGestures.h"
#include "app/Station.h"
#include "platform/QtCanvas.h"
#include "platform/QtControls.h"

class QProgressBar;

namespace balloon {

class MainWindowPrinting;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(Station& station, QWidget* parent = nullptr);
  ~MainWindow() override;

  MainWindowLogic& Logic() { return *logic_; }
  Station& StationOf() { return station_; }
  QtControls& ControlsOf() { return controls_; }
  Canvas& ClientCanvas() { return canvas_; }
  /// Printing and the screen copy of this window (command 103, Ctrl+P, context menu).
  MainWindowPrinting& Printing() { return *printing_; }
  /// The client area as drawn so far.
  const QImage& ClientImage();

  /// Start-up after construction: control state, preferences, first paint, and the offer
  /// of an autosave left by an earlier run (skipped when nobody is there to answer it).
  void Start(bool offerAutosave = true);
  /// Called during Start after the preferences and before the autosave's offer.
  std::function<void()> onStarted;

  /// Drag, wheel and keys on the balloon, through the scroll bars' operations.
  ViewGestures& Gestures() { return gestures_; }
  /// What lies under the pointer ("H 30 deg, V -10 deg: 85.3 dB SPL"), empty off the
  /// balloon; and the frequency point's read-out with its units, after every change.
  std::function<void(const QString& pointer, const QString& bin)> onReadings;
  /// The program ends: the measurement dialog closes without asking again, and the event
  /// loop the program runs in (if any) ends.
  void EndProgram();
  /// Tells onReadings what lies at (x, y) of the client area now.
  void ShowReadingsAt(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void BuildControls();
  /// The sequence's progress in the title and the thin bar below its status box; hidden
  /// again when the sequence stops (total 0) or has finished.
  void ShowProgress(int measured, int total);

  Station& station_;
  QImage image_;
  QtCanvas canvas_;
  QtControls controls_;
  std::unique_ptr<MainWindowLogic> logic_;
  ViewGestures gestures_;
  int wheelRemainder_ = 0;  // eighths of a degree not yet a whole notch
  QPoint pointer_{-1, -1};
  MainWindowPrinting* printing_ = nullptr;  // a child of the window
  QProgressBar* progressBar_ = nullptr;     // a child of the window
  QString title_;                           // the title without the progress
  QElapsedTimer runClock_;                  // wall time since the sequence (re)started
  int clockBase_ = 0;                       // points measured when runClock_ started
};

}  // namespace balloon
