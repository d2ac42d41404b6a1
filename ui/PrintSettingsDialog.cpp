/*
 * Builds the print settings dialog at a fixed 360 × 300 size, naming each control by its number so
 * `controls_`, and through it `logic_`, can find it. Every button, radio and list event is passed
 * to `Command`, which hands the number to the logic and closes the dialog with accept or reject,
 * or leaves it open, as the logic answers. The logic is opened only after every control exists. A
 * right click on the dialog calls `onScreenCopy` when one is set.
 */
#include "ui/PrintSettingsDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

namespace balloon {

namespace {
// Gives the widget its parent, its number as object name and its place, and returns it with its
// own type, so the caller can still connect that type's signals.
template <typename T>
T* Place(QWidget* parent, T* widget, int id, int x, int y, int w, int h) {
  widget->setParent(parent);
  widget->setObjectName(QString::number(id));
  widget->setGeometry(x, y, w, h);
  return widget;
}
}  // namespace

PrintSettingsDialog::PrintSettingsDialog(PrintSettings& settings, QWidget* parent)
    : QDialog(parent), controls_(*this), logic_(settings, controls_) {
  setWindowTitle("Print Settings");
  setFixedSize(360, 300);

  auto* printer = new QLabel("Printer", this);
  printer->setGeometry(10, 10, 60, 20);
  Place(this, new QLabel, printctl::kName, 80, 10, 270, 20);
  Place(this, new QLabel, printctl::kDriver, 80, 30, 270, 20);
  Place(this, new QLabel, printctl::kPort, 80, 50, 270, 20);

  auto* scaleLabel = new QLabel("Scale", this);
  scaleLabel->setGeometry(10, 80, 60, 20);
  auto* list = Place(this, new QListWidget, printctl::kScaleList, 10, 100, 100, 90);
  Place(this, new QLabel, printctl::kScaleText, 10, 195, 100, 20);
  // Both signals send the same command: clicking the row already selected changes no row, so only
  // `itemClicked` reports it, and a click that changes the row may send the command twice.
  connect(list, &QListWidget::currentRowChanged, this, [this] { Command(printctl::kScaleList); });
  connect(list, &QListWidget::itemClicked, this, [this] { Command(printctl::kScaleList); });

  for (const auto& [id, text, y] : {std::tuple{printctl::kFullHeight, "Full height", 100},
                                    std::tuple{printctl::kHalfHeight, "Half height", 125}}) {
    auto* radio = Place(this, new QRadioButton(text), id, 130, y, 120, 20);
    // The two buttons share a parent, so Qt would otherwise uncheck one when the other is clicked;
    // with this off, their checked states are left to whatever the logic sets.
    radio->setAutoExclusive(false);
    // A plain copy of the number for the lambda to capture.
    const int command = id;
    connect(radio, &QRadioButton::clicked, this, [this, command] { Command(command); });
  }

  struct Edit {
    int id;
    const char* label;
    int y, maxLength;
  };
  for (const Edit& e : {Edit{printctl::kLeft, "Left", 160, 6}, Edit{printctl::kTop, "Top", 185, 6},
                        Edit{printctl::kColourCount, "Colours", 210, 9}}) {
    auto* label = new QLabel(e.label, this);
    label->setGeometry(130, e.y, 60, 20);
    auto* edit = Place(this, new QLineEdit, e.id, 200, e.y, 100, 20);
    edit->setMaxLength(e.maxLength);
  }

  auto* ok = Place(this, new QPushButton("OK"), printctl::kOk, 170, 260, 80, 28);
  auto* cancel = Place(this, new QPushButton("Cancel"), printctl::kCancel, 260, 260, 80, 28);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, [this] { Command(printctl::kOk); });
  connect(cancel, &QPushButton::clicked, this, [this] { Command(printctl::kCancel); });

  // Runs once every control exists, since the logic reaches the controls through `controls_` by
  // their numbers.
  logic_.Open();
  ok->setFocus();
}

void PrintSettingsDialog::Command(int id) {
  switch (logic_.OnCommand(id)) {
    case DialogOutcome::kOk: accept(); break;
    case DialogOutcome::kCancel: reject(); break;
    case DialogOutcome::kStayOpen: break;
  }
}

void PrintSettingsDialog::mousePressEvent(QMouseEvent* event) {
  // A right click is used up only when a handler is set; otherwise the dialog handles the press as
  // usual.
  if (event->button() == Qt::RightButton && onScreenCopy) {
    onScreenCopy();
    return;
  }
  QDialog::mousePressEvent(event);
}

}  // namespace balloon
