// The calibration dialog driven through its widgets: every control reaches the logic under
// its number, and the result lands in the Station.

#include "ui/CalibrationDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/StationFixture.h"

namespace balloon {
namespace {

// Finds a control by its number as object name; a missing one fails the check and the null pointer
// is still returned.
template <typename T>
T* Control(QWidget& dialog, int id) {
  T* widget = dialog.findChild<T*>(QString::number(id));
  EXPECT_NE(widget, nullptr) << id;
  return widget;
}

// setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so the
// test emits it by hand.
void Choose(QComboBox* list, int index) {
  list->setCurrentIndex(index);
  emit list->activated(index);  // what a click on the entry sends
}

// Selecting all first makes the typed text replace the old value instead of being inserted into
// it.
void Retype(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

TEST(CalibrationDialogWidgets, OperatorBuildsTheCurveAndTheRowsAreKept) {
  test::TestStation t;
  int redraws = 0;
  {
    // The callback counts the redraws the dialog asks for; Show and Clear each add one.
    CalibrationDialog dialog(t.station, [&] { ++redraws; });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Calibration File Data");
    EXPECT_EQ(Control<QComboBox>(dialog, 10604)->count(), 11);
    EXPECT_EQ(Control<QComboBox>(dialog, 10603)->currentText(), "HP +6dB/oct");
    EXPECT_EQ(Control<QComboBox>(dialog, 10623)->currentText(), "Butterworth");
    EXPECT_EQ(Control<QLineEdit>(dialog, 10625)->text(), "22000.0");

    // Row 3 becomes a Q-parametric band at 1000 Hz, and the curve built on Show then peaks at
    // about +6 dB.
    Choose(Control<QComboBox>(dialog, 10618), kQParametric);  // row 3's type list
    Retype(Control<QLineEdit>(dialog, 10620), "1000");
    Retype(Control<QLineEdit>(dialog, 10621), "2");
    Retype(Control<QLineEdit>(dialog, 10622), "6");
    Retype(Control<QLineEdit>(dialog, 10605), "0.5");
    QTest::mouseClick(Control<QPushButton>(dialog, kShowButton), Qt::LeftButton);

    EXPECT_EQ(Control<QLineEdit>(dialog, 10605)->text(), "1.0");
    EXPECT_EQ(redraws, 1);
    EXPECT_TRUE(t.station.stores.curves.Slot(kCalibrationLevelSlot).look.shown);
    // The +6 dB peak at 1 kHz is in the curve and in slot 25.
    float peak = -1000;
    // Starting at -1000 lets any level in the curve become the peak.
    for (const LevelPhase& p : t.station.stores.calibrationCurve) peak = std::max(peak, p.level);
    EXPECT_NEAR(peak, 6.0f, 0.1f);
    EXPECT_EQ(t.station.stores.curves.Slot(kCalibrationLevelSlot).values[300],
              t.station.stores.calibrationCurve[300].level);

    QTest::mouseClick(Control<QCheckBox>(dialog, kInvertResponseCheck), Qt::LeftButton);
    EXPECT_TRUE(t.station.calibration.invert);
    QTest::mouseClick(Control<QPushButton>(dialog, kClearCalibrationButton), Qt::LeftButton);
    EXPECT_FALSE(t.station.stores.curves.Slot(kCalibrationPhaseSlot).look.shown);
    EXPECT_EQ(redraws, 2);

    QTest::mouseClick(Control<QPushButton>(dialog, kDoneButton), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
  }
  EXPECT_TRUE(t.messages.shown.empty());

  // The first dialog was destroyed at the end of its scope; a new one reads the kept row and the
  // invert flag back from the Station.
  CalibrationDialog reopened(t.station, {});
  EXPECT_EQ(Control<QComboBox>(reopened, 10618)->currentText(), "Q-Parametric");
  EXPECT_EQ(Control<QLineEdit>(reopened, 10620)->text(), "1000.0");
  EXPECT_TRUE(Control<QCheckBox>(reopened, kInvertResponseCheck)->isChecked());
}

// The dialog speaks in the window's one UI font, and every label still holds its text.
TEST(CalibrationDialogWidgets, TheDialogUsesTheApplicationsFont) {
  test::TestStation t;
  CalibrationDialog dialog(t.station, {});
  dialog.show();
  EXPECT_EQ(dialog.font().family(), QApplication::font().family());
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    EXPECT_EQ(label->font().family(), QApplication::font().family()) << label->text().toStdString();
    // Each label's text must fit its width in that font.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
        << label->text().toStdString();
  }
}

TEST(CalibrationDialogWidgets, LoadCancelledShowsTheKeptCurve) {
  test::TestStation t;
  // Row 10 of the kept curve holds level -2.5 and phase 12. With no path queued, the load is
  // cancelled after one question, and both slots still show the kept values.
  t.station.stores.calibrationCurve[10] = {-2.5f, 12.0f};
  CalibrationDialog dialog(t.station, {});
  QTest::mouseClick(Control<QPushButton>(dialog, kLoadTargetButton), Qt::LeftButton);
  ASSERT_EQ(t.files.asked.size(), 1u);
  EXPECT_EQ(t.station.stores.curves.Slot(kCalibrationLevelSlot).values[10], -2.5f);
  EXPECT_EQ(t.station.stores.curves.Slot(kCalibrationPhaseSlot).values[10], 12.0f);
}

}  // namespace
}  // namespace balloon
