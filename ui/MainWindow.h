#pragma once
// The main window: 1210 × 790, every control placed by hand from the layout table and
// named by its number. It forwards every event to MainWindowLogic and shows the persistent
// image of its client area, which the logic paints into at any moment.

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QWidget>
#include <memory>

#include "app/MainWindowLogic.h"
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
  QtControls& ControlsOf() { return controls_; }
  Canvas& ClientCanvas() { return canvas_; }
  /// Printing and the screen copy of this window (command 103, Ctrl+P, context menu).
  MainWindowPrinting& Printing() { return *printing_; }
  /// The client area as drawn so far.
  const QImage& ClientImage();

  /// Start-up after construction: control state, preferences, first paint, and the offer
  /// of an autosave left by an earlier run (skipped when nobody is there to answer it).
  void Start(bool offerAutosave = true);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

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
  MainWindowPrinting* printing_ = nullptr;  // a child of the window
  QProgressBar* progressBar_ = nullptr;     // a child of the window
  QString title_;                           // the title without the progress
  QElapsedTimer runClock_;                  // wall time since the sequence started
};

}  // namespace balloon
