// The print settings dialog driven through its widgets, and how the main window reaches
// printing and the screen copy.

#include "ui/PrintSettingsDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "support/StationFixture.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowPrinting.h"

namespace balloon {
namespace {

class PrintSettingsDialogTest : public ::testing::Test {
 protected:
  // Each test gets a fresh fixture, so fields set here in one test never reach the dialog in
  // another.
  PrintSettings settings;
  template <typename T>
  static T* Control(QWidget& dialog, int id) {
    // Controls are found by object name, which is their numeric id as text; an id with no such
    // widget gives null.
    return dialog.findChild<T*>(QString::number(id));
  }
};

TEST_F(PrintSettingsDialogTest, OperatorChoicesReachTheSettingsOnOk) {
  settings.printer = {"Office", "PCL6", "USB001"};
  settings.colourCountText = "1";
  PrintSettingsDialog dialog(settings);
  dialog.show();
  EXPECT_EQ(Control<QLabel>(dialog, 7001)->text(), "Office");
  EXPECT_EQ(Control<QLineEdit>(dialog, 812)->text(), "1");
  EXPECT_TRUE(Control<QRadioButton>(dialog, 808)->isChecked());

  auto* list = Control<QListWidget>(dialog, 809);
  ASSERT_EQ(list->count(), 4);
  // With four entries, row 3 is the last one, and the dialog selects it before the operator
  // chooses.
  EXPECT_EQ(list->currentRow(), 3);
  list->setCurrentRow(0);
  // Choosing row 0 updates this label at once, before OK, to the same 100 that scalePercent holds
  // after OK.
  EXPECT_EQ(Control<QLabel>(dialog, 7005)->text(), "100 %");
  QTest::mouseClick(Control<QRadioButton>(dialog, 807), Qt::LeftButton);
  EXPECT_FALSE(Control<QRadioButton>(dialog, 808)->isChecked());
  auto* left = Control<QLineEdit>(dialog, 810);
  left->clear();
  QTest::keyClicks(left, "12345678");  // the edit holds six characters
  // Button 1 accepts the dialog, which writes the controls back into settings; before this click
  // the fields keep their old values.
  QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton);

  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(settings.scalePercent, 100);
  // The click on radio button 807 above is what leaves fullHeight at 1 here.
  EXPECT_EQ(settings.fullHeight, 1);
  EXPECT_EQ(settings.leftText, "123456");
}

TEST_F(PrintSettingsDialogTest, CancelRejectsAndRightClickCopiesTheScreen) {
  PrintSettingsDialog dialog(settings);
  int copies = 0;
  // A counter stands in for the copy, so the right click is seen without touching the clipboard.
  dialog.onScreenCopy = [&] { ++copies; };
  dialog.show();
  // A right click on the dialog's own surface, away from its buttons, calls onScreenCopy and does
  // not close the dialog.
  QTest::mouseClick(&dialog, Qt::RightButton, {}, QPoint(5, 290));
  EXPECT_EQ(copies, 1);
  EXPECT_TRUE(dialog.isVisible());
  // Button 2 closes the dialog as rejected.
  QTest::mouseClick(Control<QPushButton>(dialog, 2), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

class MainWindowPrintingTest : public ::testing::Test, protected test::TestStation {
 protected:
  // Bases are built before members, so the station from TestStation exists when the window takes
  // it.
  MainWindow window{station};
  void SetUp() override {
    window.show();
    window.Start();
  }
};

TEST_F(MainWindowPrintingTest, CtrlPAndTheContextMenuSendCommand103) {
  int prints = 0;
  window.Logic().onPrint = [&] { ++prints; };
  // Key events reach the window only once it is exposed and active, so the shortcut test waits for
  // both.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(prints, 1);
  EXPECT_EQ(window.contextMenuPolicy(), Qt::ActionsContextMenu);
  QAction* print = nullptr;
  for (QAction* action : window.actions())
    if (action->text() == "Print...") print = action;
  ASSERT_NE(print, nullptr);
  print->trigger();
  EXPECT_EQ(prints, 2);
}

TEST_F(MainWindowPrintingTest, ScreenCopyPutsTheClientAreaWithoutItsBottom40RowsOnTheClipboard) {
  window.Printing().ScreenCopy();
  const QImage copy = QGuiApplication::clipboard()->image();
  // The 1210 × 790 client area less its bottom 40 rows gives 750 rows.
  EXPECT_EQ(copy.size(), QSize(1210, 750));
  const QImage& client = window.ClientImage();
  // The pixel at (385, 37) matches at the same coordinates, so the copy starts at the client
  // area's top-left corner and is not shifted.
  EXPECT_EQ(copy.pixelColor(385, 37), client.pixelColor(385, 37));
  EXPECT_EQ(messages.Texts().back(), "Screen Copied");
}

}  // namespace
}  // namespace balloon
