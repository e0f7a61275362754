// A stage for pictures of the windows that follow a finished game: the game's six windows as
// the program creates them, in a timed game of one minute laid one move from solved. One click
// on the bottom-right tile and the next tick of the clock open the name entry (or, against a
// table of faster champions, the too-slow result). A tool for tools/screenshots.sh; the game
// itself always starts from a locked board.
#include <QApplication>
#include <memory>

#include "forms/game_board.h"
#include "forms/start_up.h"
#include "puzzle/board.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::unique_ptr<fifteen::Forms> forms = fifteen::SetUpGame();
  fifteen::TForm1& form1 = forms->Form1();
  form1.show();

  // "Выбрать время игры", "1 минута", "OK"; then the board with the blank left of 15.
  form1.GameLogic().ApplySettings(true, 0);
  fifteen::BoardGrid board;
  for (int cell = 0; cell < fifteen::kCells; ++cell) {
    board.Cells[static_cast<std::size_t>(cell)] = cell + 1;
  }
  board(4, 3) = fifteen::kBlank;
  board(4, 4) = 15;
  form1.GameLogic().LayBoard(board);
  return QApplication::exec();
}
