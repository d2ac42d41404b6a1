/*
 * Builds a fixed-size calibration dialog from a stack of filter rows and a bottom row of buttons,
 * then hands every operator action to the logic object. Each row has a title label and a group box
 * holding two combo boxes, three line edits and their labels. Each active control gets its numeric
 * id as its object name, and its signal is connected to Command with that id. Command forwards the
 * id to the logic and closes the dialog when the logic says so. The logic is opened only after all
 * controls exist.
 */
#include "ui/CalibrationDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace balloon {

namespace {

// Geometry is in the parent's coordinates. An id of 0 leaves the object name unset, so plain
// labels carry no number.
template <typename T>
T* Place(QWidget* parent, T* widget, int id, int x, int y, int w, int h) {
  widget->setParent(parent);
  if (id != 0) widget->setObjectName(QString::number(id));
  widget->setGeometry(x, y, w, h);
  return widget;
}

QLabel* Label(QWidget* parent, const char* text, int x, int y, int w, int h) {
  return Place(parent, new QLabel(text), 0, x, y, w, h);
}

constexpr const char* kRowTitles[kFilterRows] = {"High-Pass Section", "Low-Pass Section 1",
                                                 "Low-Pass Section 2", "Low-Pass Section 3",
                                                 "Low-Pass Section 4"};
constexpr int kRowHeight = 104;
constexpr int kWidth = 380;

// Bundles references to the Station's calibration state and two curve slots, with the redraw
// callback moved in.
CalibrationDialogParts PartsOf(Station& station, Controls& controls,
                               std::function<void()> redrawSplPlot) {
  return {controls,
          station.outside.messages,
          station.outside.files,
          station.axis,
          station.calibration,
          station.stores.calibrationCurve.span(),
          station.stores.curves.Slot(kCalibrationLevelSlot),
          station.stores.curves.Slot(kCalibrationPhaseSlot),
          std::move(redrawSplPlot)};
}

}  // namespace

// controls_ is declared before logic_, so it is built first and the logic receives a finished
// reference.
CalibrationDialog::CalibrationDialog(Station& station, std::function<void()> redrawSplPlot,
                                     QWidget* owner)
    : QDialog(owner),
      controls_(*this),
      logic_(PartsOf(station, controls_, std::move(redrawSplPlot))) {
  setObjectName("EnterCreateCalibration");
  setWindowTitle(kCalibrationDialogCaption);
  // Each row takes 104 pixels, plus 50 for the bottom row of buttons.
  setFixedSize(kWidth, kFilterRows * kRowHeight + 50);

  for (int row = 0; row < kFilterRows; ++row) {
    const FilterRowControls& ids = kFilterRowControls[static_cast<std::size_t>(row)];
    // Row 2 starts at 6 + 2*104 = 214. Its group box sits 16 below that and is 84 high.
    const int top = 6 + row * kRowHeight;
    Label(this, kRowTitles[row], 10, top, 200, 16);
    auto* box = Place(this, new QGroupBox("Filter Configuration --------------------- Filter Type"),
                      0, 5, top + 16, kWidth - 10, kRowHeight - 20);
    auto* configuration = Place(box, new QComboBox, ids.configurationList, 8, 22, 160, 24);
    auto* type = Place(box, new QComboBox, ids.typeList, kWidth - 178, 22, 160, 24);
    Label(box, "Cut-off frequency", 8, 54, 106, 20);
    auto* cutOff = Place(box, new QLineEdit, ids.cutOffEdit, 114, 54, 58, 20);
    Label(box, "Hz", 175, 54, 18, 20);
    Label(box, "Gain", 198, 48, 34, 14);
    Label(box, "Slope", 198, 62, 34, 14);
    auto* gainSlope = Place(box, new QLineEdit, ids.gainSlopeEdit, 234, 54, 52, 20);
    Label(box, "Q", 294, 54, 12, 20);
    auto* q = Place(box, new QLineEdit, ids.qEdit, 308, 54, 52, 20);

    for (QComboBox* list : {configuration, type}) {
      // The id is read back from the object name that Place set.
      const int id = list->objectName().toInt();
      connect(list, &QComboBox::activated, this, [this, id] { Command(id); });
    }
    for (QLineEdit* edit : {cutOff, gainSlope, q}) {
      const int id = edit->objectName().toInt();
      connect(edit, &QLineEdit::textEdited, this, [this, id] { Command(id); });
    }
  }

  // The last group box ends at rows*104 + 2, so the bottom row starts 12 pixels below it.
  const int bottom = kFilterRows * kRowHeight + 14;
  auto* invert = Place(this, new QCheckBox("Invert Response"), kInvertResponseCheck, 8, bottom, 120, 24);
  connect(invert, &QCheckBox::clicked, this, [this] { Command(kInvertResponseCheck); });
  const struct {
    int id;
    const char* text;
  } buttons[] = {{kSaveTargetButton, "Save"},
                 {kLoadTargetButton, "Load"},
                 {kDoneButton, "Done"},
                 {kShowButton, "Show"},
                 {kClearCalibrationButton, "Clear"}};
  // Buttons are 46 wide at a 49 step: x = 130, 179, 228, 277 and 326. The last one ends at 372,
  // inside the 380 width.
  int x = 130;
  for (const auto& b : buttons) {
    auto* button = Place(this, new QPushButton(b.text), b.id, x, bottom, 46, 26);
    // Focus must not make a button the default, so only Show answers Enter.
    button->setAutoDefault(false);
    if (b.id == kShowButton) button->setDefault(true);  // Enter shows the curve
    const int id = b.id;
    connect(button, &QPushButton::clicked, this, [this, id] { Command(id); });
    x += 49;
  }

  // Open runs once every control exists and is named.
  logic_.Open();
}

// When the logic returns true, accept() ends exec() with the Accepted result.
void CalibrationDialog::Command(int id) {
  if (logic_.OnCommand(id)) accept();
}

}  // namespace balloon
