// The game's entry: creates the six windows once, in their order, and runs the message loop
// until the main window is closed or "Выход" is chosen.
#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include "forms/error.h"
#include "forms/fonts.h"
#include "forms/game_board.h"
#include "forms/lose_dialog.h"
#include "forms/set_up.h"
#include "forms/top.h"
#include "forms/win_dialog.h"

namespace {
#include "app/icons/fifteen.xpm"
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The game ends with its main window only, never because the last window was closed (the
  // main window is hidden while a champion's name is asked for).
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(QIcon(QPixmap(kFifteenIcon)));
  fifteen::InstallFontSubstitutes();

  fifteen::TForm1 form1;
  fifteen::TForm4 form4;
  // --- The result windows, in the order Form2, Form6, Form5, Form3 ---
  fifteen::TForm2 form2(form1.ChampionTable());
  fifteen::TForm6 form6(form1.ChampionTable(), form1);
  fifteen::TForm5 form5;
  fifteen::TForm3 form3(form1.ChampionTable());
  // --- end of the result windows ---

  form1.show();
  return QApplication::exec();
}
