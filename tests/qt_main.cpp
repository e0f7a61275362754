// The main of the window tests: one QApplication on the offscreen platform, the game's fonts.
#include <gtest/gtest.h>

#include <QApplication>

#include "forms/fonts.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  fifteen::InstallFontSubstitutes();
  return RUN_ALL_TESTS();
}
