// The game's entry: creates the main window, which builds the other five in their order, and
// runs the message loop until the main window is closed or "Выход" is chosen.
#include <QApplication>

#include "forms/fonts.h"
#include "forms/game_board.h"
#include "forms/qt_texts.h"
#include "forms/start_up.h"
#include "forms/window_icons.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The game ends with its main window only, never because the last window was closed (the
  // main window is hidden while a champion's name is asked for).
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(fifteen::ApplicationIcon());
  fifteen::InstallFontSubstitutes();
  fifteen::InstallRussianQtTexts();

  fifteen::Forms forms;
  forms.Form1().show();
  return QApplication::exec();
}
