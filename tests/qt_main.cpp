// The main of the window tests: one QApplication on the offscreen platform, set up as the game
// sets up its own; each test builds the windows it needs.
#include <gtest/gtest.h>

#include <QApplication>

#include "forms/start_up.h"

int main(int argc, char** argv) {
  // The window tests never need a screen: CTest also lists them (before their environment
  // applies), and a run by hand on a desktop should not flash windows.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  fifteen::SetUpGame();
  return RUN_ALL_TESTS();
}
