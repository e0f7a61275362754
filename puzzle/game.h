// One game of fifteen: the board, the moves and the finish rule, the game state, the new game and
// what a tick of the game clock (clock/game_clock.h) means for them. It holds everything the rules
// read and writes what the player sees through GameWindow; the forms only turn clicks and ticks
// into calls of the handlers below.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "clock/game_clock.h"
#include "clock/time_of_day.h"
#include "puzzle/board.h"
#include "puzzle/game_window.h"
#include "puzzle/result_table.h"

namespace fifteen {

// The texts the game writes.
inline constexpr std::string_view kCannotMove = "Переставить нельзя !!!";
inline constexpr std::string_view kGameOverText = "Игра закончена !!!";
inline constexpr std::string_view kTimeIsUp = "Ваше время истекло";
inline constexpr std::string_view kGameTimePrefix = "Время игры ";
inline constexpr std::string_view kMovesCaption = "Количество ходов :";
inline constexpr std::string_view kInPlaceCaption = "Количество фишек на своих местах :";

struct GameState {
  BoardGrid Board;
  std::int32_t EmptyRow = 0;  // where the blank (16) lies; 0 before the first shuffle
  std::int32_t EmptyCol = 0;
  std::int32_t ClickRow = 0;  // the cell of the button clicked last
  std::int32_t ClickCol = 0;
  std::int32_t MoveCount = 0;
  std::int32_t InPlaceCount = 0;
  bool GameOver = true;  // the board is locked: tile clicks are ignored
  bool TimeUp = false;   // the limit ran out; the clock no longer counts
  bool Timed = false;    // timed mode, chosen in the settings window
  GameClock Clock;       // the time of the current timed game, its limit and Timer2
};

class Game {
 public:
  // Starts as the main window is created: the board locked, untimed, every counter 0.
  Game(GameWindow& window, ResultTable& results, SeedClock seedClock);

  const GameState& State() const { return s_; }

  // --- Board and shuffle ---
  // Writes cell (row, column) into its button: caption the value, hidden when it is the blank.
  void ShowCell(int row, int column);
  // Fills the board at random, re-seeding from the clock every time; any arrangement can come
  // out, the solved one included (the finish rule is applied only after a move).
  void Shuffle();

  // --- Moves and the finish rule ---
  // The click handler of tile button `number` (1 to 16). Does nothing at all while the board is
  // locked.
  void ButtonClick(int number);
  void TryMove();
  // True when the clicked cell is a horizontal or vertical neighbour of the blank.
  bool CanMove() const;
  void MoveTile();
  // Recounts the tiles at home and locks the board once rows 1 to 3 and 13 are home with the
  // blank in the corner, whichever order 14 and 15 stand in.
  void CountTilesInPlace();

  // --- Game state and new game ---
  void NewGame();
  // "Перемешать": a new game; in timed mode the clock restarts from zero.
  void N2Click();
  // "Время игры": locks the board, stops the clock and opens the settings window. The
  // interrupted game cannot be resumed.
  void N8Click();
  // "OK" of the settings window: switches the mode (a limit of (selectedIndex + 1) minutes, or
  // 0 seconds when no entry is selected), hides the settings window and starts a new game.
  void ApplySettings(bool timed, int selectedIndex);
  // The application ends: the clock stops.
  void StopClock();

  // --- Game clock ---
  // A tick of Timer2: the clock counts a second, the game stops at the limit, and on the first
  // tick after a solved board the clock stops and the time goes to the champions table.
  void Timer2Timer();

  // Lays a given board, as if a shuffle had produced it: lets tests and the soak start from a
  // known position. The board must hold each of 1 to 16 once.
  void LayBoard(const BoardGrid& board);

 private:
  void SetTimerEnabled(bool enabled);
  void ShowProgressBar() { window_.ProgressBarChanged(s_.Clock.ProgressBar1); }

  GameWindow& window_;
  ResultTable& results_;
  SeedClock seedClock_;
  std::mt19937 random_;
  GameState s_;
};

}  // namespace fifteen
