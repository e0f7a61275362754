// The game's entry: sets the game up, shows its main window and runs the message loop until the
// main window is closed or "Выход" is chosen.
#include <QApplication>
#include <memory>

#include "forms/game_board.h"
#include "forms/start_up.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::unique_ptr<fifteen::Forms> forms = fifteen::SetUpGame();
  forms->Form1().show();
  return QApplication::exec();
}
