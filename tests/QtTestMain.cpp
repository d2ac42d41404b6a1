// The main of the Qt-side test programs: widgets run offscreen, whoever starts the program
// (CTest lists the tests by running it, without the test environment).

#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // Typed numbers and files always use a decimal point, whatever the desktop language.
  std::setlocale(LC_NUMERIC, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
