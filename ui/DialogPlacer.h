#pragma once
// Puts the measurement and calibration dialogs where they hide none of the main window's
// work: beside it where the screen allows, else where the operator last put them. It
// watches the application's windows, so the dialogs themselves know nothing of it. The
// measurement dialog is not kept above the main window: either can be in front.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <functional>

#include "app/ViewSettingsFile.h"

class QWidget;

namespace balloon {

class DialogPlacer : public QObject {
  Q_OBJECT

 public:
  /// `mainFrame` is the window the dialogs open beside; `places` keeps their places and
  /// must outlive the placer.
  DialogPlacer(QWidget& mainFrame, ViewSettings& places);
  ~DialogPlacer() override;

  /// The screen area the dialogs must stay in; by default the main window's screen's
  /// available area (tests give a screen of their own).
  std::function<QRect()> screenArea;

  /// Places `dialog` now (also called when a dialog shows).
  void Place(QWidget& dialog);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  WindowPlace* PlaceOf(QWidget& dialog);
  void Readable(QWidget& dialog);

  QWidget& mainFrame_;
  ViewSettings& places_;
  bool placing_ = false;
  // The window system may put a window a pixel or two off the place asked for (frame
  // borders, rounding at a scale factor). Moves that small after a placing show that
  // offset: they are not the operator's, they are not remembered, and later placings ask
  // for the place less that offset, so a dialog reopens exactly where it was.
  WindowPlace* settling_ = nullptr;
  QPoint settleAt_;     // where the dialog was meant to be
  QPoint settleDrift_;  // the offset taken off when it was asked for
  QPoint drift_;
};

/// What the window manager's frame adds to a window's size; before the window has a frame,
/// the usual borders and title bar (nothing on the offscreen platform, which draws none).
QSize FrameAllowance(const QWidget& window);

/// True for the measurement dialog's and the calibration dialog's windows.
bool IsMeasurementDialog(const QWidget& widget);
bool IsCalibrationDialog(const QWidget& widget);

}  // namespace balloon
